/*
 * Builds the profile dialog's controls and binds each of them to a ProfileEditor that holds the
 * rules: every control event goes to the editor, and refresh() then copies the editor's button
 * states and channel choice back into the controls. SAVE and CONNECT both go through the editor's
 * store, whose answer may come later. A stored SAVE closes the dialog. A stored CONNECT opens the
 * wait dialog and runs a ProfileSwitch step by step on timers. While a switch runs or a store is
 * pending, SAVE, CONNECT and CANCEL do nothing.
 */
#include "panel/window/profile_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "panel/window/images.h"
#include "panel/window/texts.h"
#include "panel/window/tool_box.h"
#include "ui/clock_timer.h"
#include "ui/dialog_support.h"
#include "ui/drop_down_combo.h"
#include "ui/qt_text.h"
#include "ui/text_box.h"

namespace wlumora {
namespace {

using ulvo::ui::named;

// Minimum widths in dialog units, which dialogUnits turns into pixels for the dialog it is given:
// this one for the profile dialog and the next for the wait dialog.
constexpr int kDialogWidthUnits = 147;
constexpr int kWaitWidthUnits = 158;

// Event filter that calls its callback on each FocusIn and returns false, so the widget still
// receives the event; its parent is the watched widget, so it goes when the widget goes.
class FocusWatcher : public QObject {
public:
    FocusWatcher(QObject* parent, std::function<void()> focused) : QObject(parent), focused_(std::move(focused)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) focused_();
        return false;
    }

private:
    std::function<void()> focused_;
};

}  // namespace

ProfileDialog::ProfileDialog(ProfileOwner& owner, ulvo::ui::Messages& messages, const ProfileRequest& request,
                             QWidget* parent)
    : QDialog(parent), strings_(messages.strings()), messages_(messages), owner_(owner),
      editor_(owner, messages, request) {
    setObjectName(ulvo::ui::controlName(profilectl::kDialog));
    build();
    // The editor must start before its texts are copied into the controls, because start() is what
    // sets them.
    editor_.start();
    // While showing_ is set, the input rules and the editTextChanged handler return at once, so
    // the constructor's own texts do not reach the editor as user edits.
    showing_ = true;
    ulvo::ui::setAnsiText(nickname_, editor_.text(ProfileField::kNickname));
    ulvo::ui::setAnsiText(networkName_->lineEdit(), editor_.text(ProfileField::kNetworkName));
    ulvo::ui::setAnsiText(key_, editor_.text(ProfileField::kKey));
    peerToPeer_->setChecked(editor_.peerToPeer());
    showing_ = false;
    // Nothing called refresh while showing_ was set, so the buttons and the channel list take the
    // editor's starting state here.
    refresh();
    nickname_->setFocus();
}

ProfileDialog::~ProfileDialog() = default;

QString ProfileDialog::qtext(int number) const { return ulvo::ui::qtext(strings_, number); }

void ProfileDialog::build() {
    setWindowTitle(qtext(text::kProfileDialogTitle));
    nickname_ = named(new ulvo::ui::TextBox(messages_), profilectl::kNickname);
    nickname_->setMaxLength(static_cast<int>(kNicknameLimit));
    networkName_ = named(new ulvo::ui::DropDownComboBox(messages_), profilectl::kNetworkName);
    networkName_->lineEdit()->setObjectName(ulvo::ui::controlName(profilectl::kNetworkNameEdit));
    networkName_->lineEdit()->setMaxLength(static_cast<int>(kNetworkNameLimit));
    key_ = named(new ulvo::ui::TextBox(messages_), profilectl::kKey);
    key_->setMaxLength(static_cast<int>(kKeyLimit));
    peerToPeer_ = named(new QCheckBox, profilectl::kPeerToPeer);
    channel_ = named(new QComboBox, profilectl::kChannel);
    // Items hold channels 1 to kChannels, so an item index is the channel minus one: channel 3 is
    // item 2, matching the editor's channelSelection.
    for (int c = 1; c <= kChannels; ++c) channel_->addItem(QString::number(c));

    // Makes a label whose buddy is the given control, so the label's mnemonic moves the focus to
    // that control.
    auto label = [this](int number, int id, QWidget* buddy) {
        auto* widget = named(new QLabel(qtext(number)), id);
        widget->setBuddy(buddy);
        return widget;
    };
    auto* fields = new QGridLayout;
    fields->setColumnStretch(0, 1);
    fields->addWidget(label(text::kNicknameLabel, profilectl::kNicknameLabel, nickname_), 0, 0, 1, 2);
    fields->addWidget(nickname_, 1, 0, 1, 2);
    fields->addWidget(label(text::kNetworkNameLabel, profilectl::kNetworkNameLabel, networkName_), 2, 0, 1, 2);
    fields->addWidget(networkName_, 3, 0, 1, 2);
    fields->addWidget(label(text::kKeyLabel, profilectl::kKeyLabel, key_), 4, 0, 1, 2);
    fields->addWidget(key_, 5, 0, 1, 2);
    auto* peerRow = new QHBoxLayout;
    peerRow->addWidget(peerToPeer_);
    peerRow->addWidget(label(text::kPeerToPeerLabel, profilectl::kPeerToPeerLabel, peerToPeer_), 1);
    // Row 6 holds the peer-to-peer box in column 0 and the channel list in column 1; only column 0
    // stretches.
    fields->addLayout(peerRow, 6, 0);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(label(text::kChannelLabel, profilectl::kChannelLabel, channel_));
    channelRow->addWidget(channel_);
    fields->addLayout(channelRow, 6, 1);

    connect_ = named(new QPushButton(qtext(text::kConnectButton)), profilectl::kConnect);
    // As the default button, CONNECT is what Enter presses, so Enter runs accept() and its store.
    connect_->setDefault(true);
    save_ = named(new QPushButton(qtext(text::kSaveButton)), profilectl::kSave);
    cancel_ = named(new QPushButton(qtext(text::kCancelButton)), profilectl::kCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(connect_);
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(ulvo::ui::dialogUnits(this, kDialogWidthUnits, 0).width());

    // Builds an input rule for one field: nullopt accepts the change, and a string is the text the
    // field must show again; refresh follows, so the buttons track each edit.
    auto rule = [this](ProfileField field) {
        return [this, field](const std::string& changed) -> std::optional<std::string> {
            if (showing_) return std::nullopt;
            auto restore = editor_.edited(field, changed);
            refresh();
            return restore;
        };
    };
    ulvo::ui::bindInputRule(nickname_, rule(ProfileField::kNickname));
    ulvo::ui::bindInputRule(key_, rule(ProfileField::kKey));
    ulvo::ui::bindInputRule(networkName_->lineEdit(), rule(ProfileField::kNetworkName),
                            {.userEditsOnly = true, .keepCaret = true});
    // Every change of the shown network name, including a pick from the list, reaches the editor
    // here through networkNameShown.
    QObject::connect(networkName_, &QComboBox::editTextChanged, this, [this] {
        if (showing_) return;
        editor_.networkNameShown(ulvo::ui::ansiText(networkName_->lineEdit()));
        refresh();
    });
    QObject::connect(networkName_, &ulvo::ui::DropDownComboBox::droppingDown, this, [this] {
        // The list shows the fresh names once the scan has them; meanwhile the dialog shows
        // that it is busy and keeps answering.
        editor_.droppingDown([this](const std::vector<std::string>& names) {
            networkName_->setItems(names);
            showBusy();
        });
        // Called right after the scan is asked for, so the cursor turns busy at once. The callback
        // above runs after the editor has cleared scanning, so its showBusy restores the cursor
        // unless a store is still running.
        showBusy();
    });
    QObject::connect(networkName_, &ulvo::ui::DropDownComboBox::selectionChanged, this, [this] {
        editor_.selectionChanged();
        refresh();
    });
    QObject::connect(networkName_, &ulvo::ui::DropDownComboBox::selectionCancelled, this, [this] {
        editor_.selectionCancelled();
        refresh();
    });
    QObject::connect(peerToPeer_, &QCheckBox::clicked, this, [this](bool ticked) {
        editor_.peerToPeerClicked(ticked);
        refresh();
    });
    QObject::connect(channel_, &QComboBox::activated, this, [this](int item) {
        editor_.channelChosen(item);
        refresh();
    });
    const std::pair<QWidget*, ProfileField> watched[] = {{nickname_, ProfileField::kNickname},
                                                         {networkName_->lineEdit(), ProfileField::kNetworkName},
                                                         {key_, ProfileField::kKey}};
    for (const auto& [widget, field] : watched) {
        widget->installEventFilter(new FocusWatcher(widget, [this, field = field] { editor_.focused(field); }));
    }
    QObject::connect(connect_, &QPushButton::clicked, this, &ProfileDialog::accept);
    QObject::connect(save_, &QPushButton::clicked, this, &ProfileDialog::save);
    QObject::connect(cancel_, &QPushButton::clicked, this, &ProfileDialog::reject);
}

// A channel selection of -1 leaves the list with no current item; the list is enabled only while
// peer-to-peer is ticked.
void ProfileDialog::refresh() {
    connect_->setEnabled(editor_.connectEnabled());
    save_->setEnabled(editor_.saveEnabled());
    channel_->setEnabled(editor_.channelEnabled());
    channel_->setCurrentIndex(editor_.channelSelection());
}

void ProfileDialog::showBusy() {
    // The cursor stays busy while either job runs, so a store that ends during a scan keeps it
    // busy.
    if (editor_.scanning() || editor_.storing()) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void ProfileDialog::save() {
    // Refused while a switch runs or a store is pending, so a second click cannot start another
    // store.
    if (switch_ != nullptr || editor_.storing()) return;
    editor_.store([this](bool stored) {
        showBusy();
        // QDialog::accept is called directly, because this class's accept() would store again and
        // start a switch.
        if (stored) QDialog::accept();
    });
    showBusy();
}

void ProfileDialog::reject() {
    // A store under way ends first: the panel's copy of the profile follows the card's.
    if (switch_ == nullptr && !editor_.storing()) QDialog::reject();
}

void ProfileDialog::accept() {
    // CONNECT first stores the profile; the switch starts only on stored(true), so a refused or
    // failed store leaves the dialog open.
    if (switch_ != nullptr || editor_.storing()) return;
    editor_.store([this](bool stored) {
        showBusy();
        if (stored) startSwitch();
    });
    showBusy();
}

void ProfileDialog::startSwitch() {
    wait_ = new QDialog(this, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    wait_->setObjectName(ulvo::ui::controlName(profilectl::kWaitDialog));
    wait_->setWindowTitle(qtext(text::kWaitTitle));
    // The wait dialog is a child that stays on top and shows without taking the activation from
    // the profile dialog.
    wait_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* icon = new QLabel;
    icon->setPixmap(programIcon().pixmap(32, 32));
    auto* row = new QHBoxLayout(wait_);
    row->addWidget(icon);
    row->addWidget(named(new QLabel(qtext(text::kSwitching)), profilectl::kWaitText), 1);
    wait_->setMinimumWidth(ulvo::ui::dialogUnits(wait_, kWaitWidthUnits, 0).width());
    wait_->show();
    // The dialog's own controls stay still while the switch runs.
    for (QWidget* control : std::initializer_list<QWidget*>{nickname_, networkName_, key_, peerToPeer_, channel_,
                                                             connect_, save_, cancel_}) {
        control->setEnabled(false);
    }
    // The switch gets the profile's slot, and closeWait as its callback. Each step reports an
    // optional wait: a value runs the next step after that delay, and none means the switch is
    // over.
    switch_ = std::make_unique<ProfileSwitch>(owner_, messages_, editor_.request().slot, [this] { closeWait(); });
    switch_->start([this](std::optional<std::chrono::milliseconds> wait) { switchStepDone(wait); });
}

void ProfileDialog::switchStepDone(std::optional<std::chrono::milliseconds> wait) {
    if (wait) {
        ulvo::ui::ClockTimer::singleShot(*wait, this, [this] {
            switch_->step([this](std::optional<std::chrono::milliseconds> next) { switchStepDone(next); });
        });
    } else if (result() != kEndedFromOutside) {
        // The switch's end may have closed the program (an Exit that waited for it).
        QDialog::accept();
    }
}

void ProfileDialog::done(int result) {
    // Ended from outside while it switches (the program closing): the lease it released is
    // asked for again before the dialog goes.
    if (result == kEndedFromOutside && switch_ != nullptr) switch_->abandon();
    QDialog::done(result);
}

void ProfileDialog::closeWait() {
    // The null check makes repeated calls harmless; after the first call, waitDialog() returns
    // null.
    if (wait_ == nullptr) return;
    wait_->hide();
    // deleteLater leaves the deletion to the event loop instead of destroying the dialog inside
    // the call that closes it.
    wait_->deleteLater();
    wait_ = nullptr;
}

}  // namespace wlumora
