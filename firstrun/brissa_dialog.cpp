/*
 * Builds and runs the registration window. build() creates the labelled nickname, network-name and
 * key fields, a help panel, the version text and the OK and SKIP buttons, then wires each
 * control's signals to the Registration core held in registration_. Edits go through
 * registration_.edited(), which may hand back text to restore, and changes that can affect OK end
 * in refreshOk(), so the button follows registration_.okEnabled(). initialize() must run after
 * construction and before exec(): it sets the off-thread runner, runs the core's start(), and only
 * then copies the core's field texts into the controls. The event filter swaps the help text as
 * focus moves between fields, and accept and reject ask the core before closing.
 */
#include "firstrun/brissa_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/dialog_support.h"
#include "ui/drop_down_combo.h"
#include "ui/off_window_thread.h"
#include "ui/qt_text.h"
#include "ui/text_box.h"

namespace brissa {
namespace {

using ulvo::ui::named;

// Dialog 102 is 271 dialog units wide; the help text below the fields has room for the
// longest help (five lines at that width).
constexpr int kDialogWidthUnits = 271;
constexpr int kHelpHeightUnits = 48;

}  // namespace

// registration_ is built on the same Messages object the text boxes get, so the core's beeps and
// boxes go through one path. build() runs here, so every control exists once the constructor
// returns, but the fields stay empty until initialize().
BrissaDialog::BrissaDialog(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, QWidget* parent)
    : QDialog(parent), strings_(strings), messages_(messages), registration_(messages) {
    setObjectName(ulvo::ui::controlName(control::kDialog));
    build();
}

// Looks a string number up in the table passed to the constructor; strings_ is a reference, so
// that table must outlive the dialog.
QString BrissaDialog::qtext(int number) const { return ulvo::ui::qtext(strings_, number); }

void BrissaDialog::build() {
    setWindowTitle(qtext(text::kDialogTitle));

    auto* introduction = named(new QLabel(qtext(text::kIntroduction)), control::kIntroduction);
    introduction->setWordWrap(true);

    // The typing limits come from registration.h: 16 characters for the nickname, 32 for the
    // network name and 12 for the key.
    nickname_ = named(new ulvo::ui::TextBox(messages_), control::kNickname);
    nickname_->setMaxLength(static_cast<int>(kNicknameLimit));
    networkName_ = named(new ulvo::ui::DropDownComboBox(messages_), control::kNetworkName);
    networkName_->lineEdit()->setMaxLength(static_cast<int>(kNetworkNameLimit));
    key_ = named(new ulvo::ui::TextBox(messages_), control::kKey);
    key_->setMaxLength(static_cast<int>(kKeyLimit));

    // Each label gets its field as buddy, so the label's mnemonic moves focus to that field.
    auto label = [this](int number, int id, QWidget* buddy) {
        auto* widget = named(new QLabel(qtext(number)), id);
        widget->setBuddy(buddy);
        return widget;
    };
    // Labels sit in column 0 and fields in column 1; the stretch on column 1 gives all extra width
    // to the fields.
    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(label(text::kNicknameLabel, control::kNicknameLabel, nickname_), 0, 0);
    fields->addWidget(nickname_, 0, 1);
    fields->addWidget(label(text::kNetworkNameLabel, control::kNetworkNameLabel, networkName_), 1, 0);
    fields->addWidget(networkName_, 1, 1);
    fields->addWidget(label(text::kKeyLabel, control::kKeyLabel, key_), 2, 0);
    fields->addWidget(key_, 2, 1);

    // The help panel starts empty; eventFilter fills it when a field gains focus.
    help_ = named(new QLabel, control::kHelp);
    help_->setWordWrap(true);
    help_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help_->setFrameShape(QFrame::StyledPanel);
    help_->setMargin(dialogUnitsX(4));
    // 48 vertical dialog units are converted to pixels for the minimum height, and the stretch
    // factor 1 given when the panel is added lets it also take any extra height.
    help_->setMinimumHeight(ulvo::ui::dialogUnits(this, 0, kHelpHeightUnits).height());

    ok_ = named(new QPushButton(qtext(text::kOk)), control::kOk);
    ok_->setDefault(true);
    skip_ = named(new QPushButton(qtext(text::kSkip)), control::kSkip);
    // The version label sits at the left of the button row, and the stretch pushes OK and SKIP to
    // the right.
    auto* version = named(new QLabel(QString::fromLatin1(kVersionText)), control::kVersion);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(version);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(skip_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introduction);
    layout->addSpacing(dialogUnitsX(4));
    layout->addLayout(fields);
    layout->addWidget(help_, 1);
    layout->addLayout(buttons);
    // Set after the layout is built: 271 horizontal dialog units converted to pixels.
    setMinimumWidth(ulvo::ui::dialogUnits(this, kDialogWidthUnits, 0).width());

    // rule(field) makes the handler an input rule calls with a field's changed text: the core
    // judges it, OK is refreshed from the core's new state, and the core's optional restore text
    // is handed back so the control can show the last accepted text again.
    auto rule = [this](Field field) {
        return [this, field](const std::string& changed) {
            auto restore = registration_.edited(field, changed);
            refreshOk();
            return restore;
        };
    };
    ulvo::ui::bindInputRule(nickname_, rule(Field::kNickname));
    ulvo::ui::bindInputRule(key_, rule(Field::kKey));
    // Only the user's edits of the network name reach the rule, and the caret is kept; text set
    // otherwise reaches the core through editTextChanged below.
    ulvo::ui::bindInputRule(networkName_->lineEdit(), rule(Field::kNetworkName),
                            {.userEditsOnly = true, .keepCaret = true});
    connect(networkName_, &QComboBox::editTextChanged, this,
            [this] { registration_.networkNameShown(ulvo::ui::ansiText(networkName_->lineEdit())); });
    // Each drop-down rescans through the core and replaces the list's items with the fresh names.
    connect(networkName_, &ulvo::ui::DropDownComboBox::droppingDown, this,
            [this] { networkName_->setItems(registration_.droppingDown()); });
    // A pick or a cancel can change OK's state in the core, so OK is refreshed after each.
    connect(networkName_, &ulvo::ui::DropDownComboBox::selectionChanged, this, [this] {
        registration_.selectionChanged();
        refreshOk();
    });
    connect(networkName_, &ulvo::ui::DropDownComboBox::selectionCancelled, this, [this] {
        registration_.selectionCancelled();
        refreshOk();
    });
    connect(ok_, &QPushButton::clicked, this, &BrissaDialog::accept);
    connect(skip_, &QPushButton::clicked, this, &BrissaDialog::reject);

    // The filter goes on the combo box and on its line edit, since focus can land on either;
    // eventFilter maps both to the network-name help.
    for (QWidget* field : {static_cast<QWidget*>(nickname_), static_cast<QWidget*>(networkName_),
                           static_cast<QWidget*>(networkName_->lineEdit()), static_cast<QWidget*>(key_)}) {
        field->installEventFilter(this);
    }
    ulvo::ui::addSystemMenuItem(this, control::kAboutCommand, qtext(text::kAboutItem), [this] { showAbout(); });
}

int BrissaDialog::dialogUnitsX(int units) const { return ulvo::ui::dialogUnits(this, units, 0).width(); }

// The runner must be set before start(), which does the card reads through it. The field texts are
// copied in only after start() has filled them, and the returned Start value tells the caller
// whether the dialog should show.
Registration::Start BrissaDialog::initialize() {
    registration_.setOffWindowThread(ulvo::ui::runOffWindowThread);
    const Registration::Start start = registration_.start();
    showFieldTexts();
    refreshOk();
    nickname_->setFocus();
    return start;
}

void BrissaDialog::showFieldTexts() {
    ulvo::ui::setAnsiText(nickname_, registration_.text(Field::kNickname));
    ulvo::ui::setAnsiText(networkName_->lineEdit(), registration_.text(Field::kNetworkName));
    ulvo::ui::setAnsiText(key_, registration_.text(Field::kKey));
}

void BrissaDialog::refreshOk() { ok_->setEnabled(registration_.okEnabled()); }

// Any watched object other than the nickname or the key box is the combo box or its line edit, so
// the last branch covers both. The event is always passed on, so focus handling continues as
// normal.
bool BrissaDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Field field = watched == nickname_ ? Field::kNickname : watched == key_ ? Field::kKey : Field::kNetworkName;
        help_->setText(qtext(registration_.helpText(field)));
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog closes only when the core's ok() returns true; with a bad key or an empty field it
// stays open.
void BrissaDialog::accept() {
    if (registration_.ok()) QDialog::accept();
}

// Escape and the close box arrive here too; the dialog closes only on a yes to the core's
// question.
void BrissaDialog::reject() {
    if (registration_.skip()) QDialog::reject();
}

// A stack-local modal box; the layout set on it parents the icon, text and buttons to it, so they
// go with it when exec() returns.
void BrissaDialog::showAbout() {
    QDialog about(this);
    about.setObjectName(ulvo::ui::controlName(control::kAboutBox));
    about.setWindowTitle(QStringLiteral("Brissa"));
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(new QLabel(QString::fromLatin1(kAboutText)), 1);
    auto* layout = new QVBoxLayout(&about);
    layout->addLayout(row);
    layout->addWidget(buttons);
    about.exec();
}

}  // namespace brissa
