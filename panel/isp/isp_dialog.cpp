#include "panel/isp/isp_dialog.h"

#include <algorithm>

#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"

namespace wlumora::isp {
namespace {

bool printable(char c) { return c >= 0x20 && c <= 0x7E; }
bool phoneChar(char c) {
    return (c >= '0' && c <= '9') || c == '#' || c == '(' || c == ')' || c == '*' || c == ',' || c == '-';
}

std::string cut(const std::string& text, size_t limit) { return text.substr(0, limit); }

}  // namespace

IspDialog::IspDialog(CISPListFrm& list, bool isNew, int position, const IspTexts& texts)
    : list_(list), panel_(list.panel()), isNew_(isNew), entryIndex_(position) {
    if (isNew_) return;
    fields_ = {texts.name, texts.user, texts.password, texts.phone1, texts.phone2};
}

size_t IspDialog::limit(IspField field) { return field == IspField::kName ? kNameLimit : kTextLimit; }

int IspDialog::position() const { return isNew_ ? entryIndex_ : list_.selectedRegion - kRegionFirstRow; }

void IspDialog::initialize() {
    // The fields show the entry as it is stored: the input filter is for what the user types,
    // and a stored text it would refuse must neither be lost nor replaced by another field's.
    const std::string password = fields_[index(IspField::kPassword)];
    fields_[index(IspField::kPassword)].clear();
    const int at = position();
    if (!isNew_ && at >= 0 && at < kIspCount) keptPasswordField_ = list_.keptPasswordFields[static_cast<size_t>(at)];
    // A password that did not open is still stored: it stands masked as any stored one.
    if (!password.empty() || !keptPasswordField_.empty()) {
        savePassword_ = true;
        if (!isNew_) {
            fields_[index(IspField::kPassword)] = list_.messages().strings().text(text::kStoredPassword);
            storedPassword_ = cut(password, kTextLimit);
            passwordChanged_ = false;
        }
    } else {
        passwordChanged_ = true;
    }
    // A new entry's fields are empty, so CONNECT starts disabled with SAVE.
    refreshButtons();
    saveEnabled_ = false;
    focused(IspField::kName);
}

IspDialog::Caption IspDialog::caption() const {
    if (isNew_) return {{}, text::kNewConnection};
    return {text(IspField::kName), text::kEditCaptionSuffix};
}

std::optional<std::string> IspDialog::edited(IspField field, const std::string& text) {
    const bool phone = field == IspField::kPhone1 || field == IspField::kPhone2;
    const bool accepted = std::all_of(text.begin(), text.end(), phone ? phoneChar : printable);
    std::optional<std::string> restore;
    if (accepted) {
        fields_[index(field)] = text;
        lastGoodText_ = text;
    } else {
        fields_[index(field)] = lastGoodText_;
        restore = lastGoodText_;
        list_.messages().beep();
    }
    refreshButtons();
    if (field == IspField::kPassword) passwordChanged_ = true;
    return restore;
}

void IspDialog::focused(IspField field) { lastGoodText_ = fields_[index(field)]; }

void IspDialog::refreshButtons() {
    saveEnabled_ = !text(IspField::kName).empty() && !text(IspField::kPhone1).empty();
    connectEnabled_ = saveEnabled_ && panel_.dialState == DialState::kIdle;
}

std::string IspDialog::typedOrStoredPassword() const {
    return passwordChanged_ ? cut(text(IspField::kPassword), kTextLimit) : storedPassword_;
}

IspDialog::Outcome IspDialog::save() {
    const int count = std::min(list_.list.count + (isNew_ ? 1 : 0), kIspCount);
    const int at = position();
    IspEntry entries[kIspCount] = {};
    KeptPasswordFields kept;
    for (int p = 0; p < count; ++p) {
        if (p != at) {
            entries[p] = list_.list.entries[p];
            kept[static_cast<size_t>(p)] = list_.keptPasswordFields[static_cast<size_t>(p)];
            continue;
        }
        entries[p] = entryOf({text(IspField::kName), text(IspField::kUser),
                              savePassword_ ? typedOrStoredPassword() : std::string(), text(IspField::kPhone1),
                              text(IspField::kPhone2)});
        if (savePassword_ && !passwordChanged_) kept[static_cast<size_t>(p)] = keptPasswordField_;
    }
    const std::optional<bool> written = list_.writeList(entries, count, kept);
    if (!written.value_or(false)) return Outcome::kStayOpen;
    if (panel_.ispListOpen) {
        list_.loadIspList();
        list_.redisplay();
    }
    return Outcome::kClose;
}

IspDialog::Outcome IspDialog::connect() {
    char address[16] = {};
    int32_t error = 0;
    const int32_t status = SearchAccessPointStatus(address, &error);
    searching_ = status == PELLIN_STATUS_RUNNING;
    if (searching_) return Outcome::kSearching;
    // Without an access point there is nothing to dial through: the entry is left as it was
    // and the user can try again once the panel has found it.
    if (status != PELLIN_STATUS_DONE || address[0] == '\0') {
        list_.messages().show(text::kNoAccessPoint, text::kCaption, ulvo::ui::Icon::kError);
        return Outcome::kStayOpen;
    }
    ForcedModemConnectWithParams(address, cut(text(IspField::kUser), kTextLimit).c_str(),
                                 typedOrStoredPassword().c_str(), cut(text(IspField::kPhone1), kTextLimit).c_str(),
                                 cut(text(IspField::kPhone2), kTextLimit).c_str());
    const int at = position();
    if (at >= 0 && at < kIspCount) list_.entryState[at] = IspInUse;
    // A refresh that runs meanwhile and is applied after this keeps the entry in use.
    panel_.changePoll([name = cut(text(IspField::kName), kNameLimit), at](PollState& poll) {
        poll.connectedIspName = name;
        poll.currentIsp = at;
    });
    list_.inUseIndex = at;
    save();
    return Outcome::kClose;
}

}  // namespace wlumora::isp
