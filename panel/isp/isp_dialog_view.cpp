/*
 * Shows one ISP entry as Qt controls and leaves every rule to the IspDialog core. The constructor
 * builds the controls, has the core fill its fields, then copies the core's texts and
 * save-password state into them. Each edit's input rule hands the new text to the core and puts
 * back whatever it refuses, and focus changes tell the core which field's text is the last good
 * one. SAVE and CONNECT call the core and end with kResultOk on kClose; CONNECT reruns itself on a
 * timer while the core reports the access point search as still running.
 */
#include "panel/isp/isp_dialog_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/clock_timer.h"
#include "ui/dialog_support.h"
#include "ui/qt_text.h"
#include "ui/text_box.h"

namespace wlumora::isp {
namespace {

using ulvo::ui::fromAnsi;
using ulvo::ui::named;

// Ties a field to its edit's and label's control numbers and its label's string number; edits_ is
// indexed by the field, not by the table row.
struct FieldControl {
    IspField field;
    int edit;
    int label;
    int labelText;
};
constexpr FieldControl kFieldControls[kFieldCount] = {
    {IspField::kName, control::kName, control::kNameLabel, text::kNameLabel},
    {IspField::kUser, control::kUser, control::kUserLabel, text::kUserLabel},
    {IspField::kPassword, control::kPassword, control::kPasswordLabel, text::kPasswordLabel},
    {IspField::kPhone1, control::kPhone1, control::kPhone1Label, text::kPhone1Label},
    {IspField::kPhone2, control::kPhone2, control::kPhone2Label, text::kPhone2Label},
};
// Edit width in dialog units, turned into pixels by dialogUnits for this dialog.
constexpr int kEditWidthUnits = 110;

}  // namespace

IspDialogView::IspDialogView(IspDialog& dialog, const ulvo::ui::StringTable& strings, QWidget* parent)
    : QDialog(parent), dialog_(dialog), strings_(strings) {
    setObjectName(ulvo::ui::controlName(control::kDialog));
    build();
    // Must run before showFields(): it puts the masked text in the password field and sets
    // savePassword, which showFields() copies into the controls.
    dialog_.initialize();
    const IspDialog::Caption caption = dialog_.caption();
    setWindowTitle(fromAnsi(caption.name) + ulvo::ui::qtext(strings_, caption.textNumber));
    showFields();
    refreshButtons();
    // Index 0 is the name edit, as IspField::kName is 0.
    edits_[0]->setFocus();
}

void IspDialogView::build() {
    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    int row = 0;
    for (const FieldControl& c : kFieldControls) {
        QLineEdit* edit = named(new ulvo::ui::TextBox(dialog_.messages()), c.edit);
        // The name takes at most 8 characters and the other fields 31, each IspEntry array less
        // its NUL.
        edit->setMaxLength(static_cast<int>(IspDialog::limit(c.field)));
        edit->setMinimumWidth(ulvo::ui::dialogUnits(this, kEditWidthUnits, 0).width());
        edits_[static_cast<size_t>(c.field)] = edit;
        auto* label = named(new QLabel(ulvo::ui::qtext(strings_, c.labelText)), c.label);
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
        // The save-password box takes the row under the password, in the edit column, so the phone
        // rows move down by one.
        if (c.field == IspField::kPassword) {
            edits_[static_cast<size_t>(c.field)]->setEchoMode(QLineEdit::Password);
            savePassword_ = named(new QCheckBox(ulvo::ui::qtext(strings_, text::kSavePasswordLabel)),
                                  control::kSavePassword);
            fields->addWidget(savePassword_, row++, 1);
        }
        // The core checks the whole new text; a returned text is what the edit gets back, and the
        // buttons follow the core's enabled state either way.
        ulvo::ui::bindInputRule(edit, [this, field = c.field](const std::string& changed) {
            std::optional<std::string> restore = dialog_.edited(field, changed);
            refreshButtons();
            return restore;
        });
        // Watched for FocusIn so the core resets its last good text to this field's.
        edit->installEventFilter(this);
    }
    connect_ = named(new QPushButton(ulvo::ui::qtext(strings_, text::kConnectButton)), control::kConnect);
    connect_->setDefault(true);
    save_ = named(new QPushButton(ulvo::ui::qtext(strings_, text::kSaveButton)), control::kSave);
    cancel_ = named(new QPushButton(ulvo::ui::qtext(strings_, text::kCancelButton)), control::kCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {connect_, save_, cancel_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QObject::connect(savePassword_, &QCheckBox::toggled, this, [this](bool on) { dialog_.setSavePassword(on); });
    QObject::connect(save_, &QPushButton::clicked, this, &IspDialogView::save);
    QObject::connect(connect_, &QPushButton::clicked, this, &IspDialogView::connectStep);
    QObject::connect(cancel_, &QPushButton::clicked, this, &IspDialogView::reject);
}

// The core filled its fields as the dialog's start; the controls only show them.
void IspDialogView::showFields() {
    for (const FieldControl& c : kFieldControls) {
        QLineEdit* edit = edits_[static_cast<size_t>(c.field)];
        // Signals stay blocked while the core's text is put in, so filling the edit is not
        // reported as a change.
        const QSignalBlocker quiet(edit);
        ulvo::ui::setAnsiText(edit, dialog_.text(c.field));
    }
    const QSignalBlocker quiet(savePassword_);
    savePassword_->setChecked(dialog_.savePassword());
}

void IspDialogView::refreshButtons() {
    save_->setEnabled(dialog_.saveEnabled());
    connect_->setEnabled(dialog_.connectEnabled());
}

bool IspDialogView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (const FieldControl& c : kFieldControls) {
            if (watched == edits_[static_cast<size_t>(c.field)]) dialog_.focused(c.field);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void IspDialogView::save() {
    if (dialog_.save() == IspDialog::Outcome::kClose) done(kResultOk);
}

void IspDialogView::connectStep() {
    switch (dialog_.connect()) {
        case IspDialog::Outcome::kSearching:
            // Made once and reused; being single-shot, a next step is scheduled only while the
            // search still runs.
            if (searchTimer_ == nullptr) {
                searchTimer_ = new ulvo::ui::ClockTimer(this);
                searchTimer_->setSingleShot(true);
                QObject::connect(searchTimer_, &ulvo::ui::ClockTimer::timeout, this, &IspDialogView::connectStep);
            }
            searchTimer_->start(std::chrono::milliseconds(IspDialog::kSearchPollMs));
            break;
        case IspDialog::Outcome::kClose:
            done(kResultOk);
            return;
        case IspDialog::Outcome::kStayOpen:
            break;
    }
    // While searching, the core reports both buttons disabled; after kStayOpen they return as its
    // state allows.
    refreshButtons();
}

void IspDialogView::reject() {
    // Stopping the timer keeps a pending step from calling connect() after CANCEL.
    if (searchTimer_ != nullptr) searchTimer_->stop();
    done(kResultCancel);
}

}  // namespace wlumora::isp
