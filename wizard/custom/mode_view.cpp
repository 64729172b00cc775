/*
 * Builds the Qt face of the connection-mode page over its ModePage core, along with the helpers
 * the mode pages share: the title row with its version button, the five-option mode column with
 * its notes, and the version box. SelectModePage::build lays out the widgets and routes each
 * click, combo choice and button to a core_ method. The text boxes are bound to the core's field
 * groups, so their text reaches the core without the page copying it. After each core change,
 * controlsChanged calls render, which copies ModeControls onto the widgets, so the widgets follow
 * the core and not the reverse. The version box disables its page until the dialog's finished
 * signal enables it again.
 */
#include "wizard/custom/mode_view.h"

#include <QApplication>

#include <algorithm>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/dialog_support.h"
#include "ui/text_box.h"
#include "wizard/core/qt_wizard.h"
#include "wizard/custom/closing_pages.h"
#include "wizard/custom/qt_field_binding.h"

namespace ostrel {
namespace {

constexpr int kVersionBoxTitle = 6001;
constexpr int kModeItems[] = {1004, 1005, 1006, 1007, 1008};
constexpr int kNoteItems[] = {1009, 1010, 1011};
// kNoteUnder[n] is the index of the mode option that note n sits under, so notes 0, 1 and 2 follow
// options 1, 2 and 4; modeColumn matches each option index against this table.
constexpr int kNoteUnder[] = {1, 2, 4};

// Makes a text box named name, capped at limit characters, and binds it to entry index of group so
// the core's field behaviours see its edits; it has no parent until a layout takes it.
ulvo::ui::TextBox* edit(FieldGroup& group, int index, const QString& name, int limit) {
    auto* box = new ulvo::ui::TextBox;
    box->setObjectName(name);
    box->setMaxLength(limit);
    bindTextBox(group, index, box);
    return box;
}

}  // namespace

// Order matters here: build creates every widget first, and controlsChanged is set only after
// that, because render dereferences channel_, options_ and the other widget pointers. applyFont
// runs after build because it reaches only children that already exist.
SelectModePage::SelectModePage(const PageContext& context, WizardServices& services, QWidget* parent)
    : WizardPage(parent), context_(context), services_(services), core_(services) {
    build();
    core_.bindFields();
    core_.controlsChanged = [this] { render(); };
    applyFont(this, context_.font());
    // A close asks the core first; WizardPage::closeEvent ignores the close when this returns
    // false.
    closing = [this] { return core_.closeRequested(); };
}

void SelectModePage::build() {
    const auto& data = context_.data;
    startPage(this, QStringLiteral("SelectMode"), data);
    QHBoxLayout* top = titleRow(context_.text(4), context_.text(kVersionBoxTitle), this, [this] { showVersionBox(); });

    auto* outer = panel(data.PanelBorderColor, data.PanelFillColor);
    auto* outerLayout = new QHBoxLayout(outer);
    // The three notes take their texts from the items in kNoteItems, in order, and their object
    // names become Label12(0) to Label12(2).
    ModeColumn modes = modeColumn(context_, this,
                                  {context_.text(kNoteItems[0]), context_.text(kNoteItems[1]), context_.text(kNoteItems[2])},
                                  QStringLiteral("Label12(%1)"));
    options_ = modes.options;
    notes_ = modes.notes;
    // The button group's ids are the option indexes 0 to 4, so the clicked id goes to the core
    // unchanged as the mode.
    connect(modes.group, &QButtonGroup::idClicked, this, [this](int mode) { core_.optionClicked(mode); });
    outerLayout->addLayout(modes.layout);

    auto* common = new QFrame;
    common->setObjectName(QStringLiteral("common"));
    // Selecting by object name keeps the shade on this frame alone; a bare QFrame selector would
    // also match the QLabel children, which derive from QFrame.
    common->setStyleSheet(QStringLiteral("QFrame#common { background: %1; }").arg(rgb(data.PanelShadeColor).name()));
    auto* grid = new QGridLayout(common);
    ModeFields& f = core_.fields();
    // row advances after each completed row; a label paired with a control shares that control's
    // row in column 0, and the other rows span both columns.
    int row = 0;
    grid->addWidget(namedLabel(context_.text(1012), QStringLiteral("Label6")), row++, 0, 1, 2);
    grid->addWidget(namedLabel(context_.text(4008), QStringLiteral("Label7")), row++, 0, 1, 2);
    channel_ = new QComboBox;
    channel_->setObjectName(QStringLiteral("Combo1"));
    // activated fires only on a user's choice, not when render refills the list and sets its
    // index, so rebuilding the combo does not call back into the core.
    connect(channel_, &QComboBox::activated, this, [this](int position) { core_.channelSelected(position); });
    grid->addWidget(labelled(context_.text(1013), QStringLiteral("Label2"), channel_), row, 0);
    grid->addWidget(channel_, row++, 1, Qt::AlignRight);
    ulvo::ui::TextBox* key = edit(f.key, 0, QStringLiteral("Text1"), mode_box::kKeyBoxLimit);
    grid->addWidget(labelled(context_.text(1014), QStringLiteral("Label3"), key), row, 0);
    // The box takes at most the key's length from the user, pasted keys too, but keeps the
    // longer text the program shows; typed keys go through TypedLengthRule first.
    key->setTypedLengthLimit(mode_box::kKeyLimit);
    grid->addWidget(key, row++, 1);
    closed_ = new QCheckBox(context_.text(4009));
    closed_->setObjectName(QStringLiteral("Check1"));
    // RightToLeft puts the check mark after the caption.
    closed_->setLayoutDirection(Qt::RightToLeft);
    closed_->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(data.PanelShadeColor).name()));
    // clicked, unlike toggled, is not raised by render's setChecked, so copying the core's state
    // back does not loop into the core.
    connect(closed_, &QCheckBox::clicked, this, [this](bool checked) { core_.closedSystemClicked(checked); });
    grid->addWidget(closed_, row++, 0, 1, 2);
    networkName_ = edit(f.networkName, 0, QStringLiteral("Text4"), mode_box::kNetworkNameLimit);
    grid->addWidget(labelled(context_.text(1032), QStringLiteral("Label11(0)"), networkName_), row++, 0, 1, 2);
    grid->addWidget(networkName_, row++, 0, 1, 2);
    grid->addWidget(namedLabel(context_.text(4010), QStringLiteral("Label8")), row++, 0, 1, 2);
    // Both system boxes bind to the one group f.system, at indexes 0 and 1.
    QLineEdit* administrator = edit(f.system, 0, QStringLiteral("Text2(0)"), mode_box::kAdministratorLimit);
    grid->addWidget(labelled(context_.text(4011), QStringLiteral("Label9(0)"), administrator), row++, 0, 1, 2);
    grid->addWidget(administrator, row++, 0, 1, 2);
    QLineEdit* location = edit(f.system, 1, QStringLiteral("Text2(1)"), mode_box::kLocationLimit);
    grid->addWidget(labelled(context_.text(4012), QStringLiteral("Label9(1)"), location), row++, 0, 1, 2);
    grid->addWidget(location, row++, 0, 1, 2);
    password_ = edit(f.password, 0, QStringLiteral("Text3"), mode_box::kPasswordLimit);
    grid->addWidget(labelled(context_.text(1003), QStringLiteral("Label9(2)"), password_), row++, 0, 1, 2);
    password_->setEchoMode(QLineEdit::Password);
    grid->addWidget(password_, row++, 0, 1, 2);
    outerLayout->addWidget(common, 1);

    auto* help = pageButton(context_.text(3008), QStringLiteral("HelpButton"));
    auto* load = pageButton(context_.text(4001), QStringLiteral("LoadButton"));
    auto* cancel = pageButton(context_.text(3004), QStringLiteral("CancelButton"));
    next_ = pageButton(context_.text(3001), QStringLiteral("NextButton"));
    connect(help, &QPushButton::clicked, this,
            [this] { ulvo::wizard::openHelp(services_.data, kModePageHelpContext, services_.messages); });
    connect(load, &QPushButton::clicked, this, [this] { core_.loadFile(); });
    // Cancel goes through close, so the closing hook, and through it the core, decides whether the
    // page really closes.
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    // Escape presses Cancel and takes the same path; the dialog's own Escape would only reach
    // WizardPage::reject, which does nothing.
    ulvo::ui::pressOnEscape(this, cancel);
    connect(next_, &QPushButton::clicked, this, [this] { core_.next(); });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {help, load, cancel, next_}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(outer, 1);
    layout->addWidget(separator());
    layout->addLayout(buttons);
}

// Copies the core's ModeControls onto the widgets. It runs after every change, so each call
// rebuilds the channel list from scratch. selectedChannel is a position in c.channels, not a
// channel number: with channels 1 to 11 and selectedChannel 5, the combo shows 6. Index -1 leaves
// the combo blank when no channels are offered.
void SelectModePage::render() {
    const ModeControls& c = core_.controls();
    channel_->clear();
    for (int channel : c.channels) channel_->addItem(QString::number(channel));
    channel_->setCurrentIndex(c.channels.empty() ? -1 : c.selectedChannel);
    // chosenMode is clamped to 0..4 so that any value checks an existing option; a mode of 7
    // checks option 4 and a mode of -1 checks option 0.
    options_[static_cast<size_t>(std::clamp(c.chosenMode, 0, 4))]->setChecked(true);
    options_[0]->setVisible(c.phoneShown);
    options_[4]->setEnabled(c.dslEnabled);
    // Note 2 sits under option 4, so it is dimmed along with that option.
    notes_[2]->setEnabled(c.dslEnabled);
    closed_->setChecked(c.closedSystem);
    const QString shade = QStringLiteral("background: %1;").arg(rgb(context_.data.PanelShadeColor).name());
    // While the core locks the name and password boxes, they take the panel shade as a visible
    // cue; an empty style sheet gives back the default look.
    password_->setStyleSheet(c.nameAndPasswordLocked ? shade : QString());
    networkName_->setStyleSheet(c.nameAndPasswordLocked ? shade : QString());
    next_->setEnabled(c.nextEnabled);
}

void SelectModePage::showVersionBox() { showVersionBoxOver(this, context_, services_); }

// The title takes all the stretch, so the icon-only version button stays at the right edge and
// stays at the top when the title wraps to several lines.
QHBoxLayout* titleRow(const QString& text, const QString& versionName, QWidget* page,
                      const std::function<void()>& openVersionBox) {
    auto* title = namedLabel(text, QStringLiteral("Label1"));
    title->setWordWrap(true);
    auto* version = new QPushButton;
    version->setObjectName(QStringLiteral("VerInfo"));
    version->setAccessibleName(versionName);
    version->setToolTip(versionName);
    version->setIcon(page->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    version->setFocusPolicy(Qt::TabFocus);
    // Not the page's default: the mode page draws none, and Enter in its boxes opens nothing.
    version->setAutoDefault(false);
    QObject::connect(version, &QPushButton::clicked, page, openVersionBox);
    auto* top = new QHBoxLayout;
    top->addWidget(title, 1);
    top->addWidget(version, 0, Qt::AlignTop);
    return top;
}

// Adds the five options in order and puts each note directly after the option kNoteUnder names:
// option 0 gets no note, option 1 gets note 0, option 2 gets note 1, option 3 gets none and option
// 4 gets note 2. Only the button group is parented, to page; the layout's widgets go to whatever
// takes the layout. Notes are indented with leading spaces rather than margins.
ModeColumn modeColumn(const PageContext& context, QWidget* page, const std::array<QString, 3>& notes,
                      const QString& noteName) {
    ModeColumn column;
    column.layout = new QVBoxLayout;
    column.layout->addWidget(namedLabel(context.text(1002), QStringLiteral("Label5")));
    column.group = new QButtonGroup(page);
    for (int i = 0; i < 5; ++i) {
        auto* option = new QRadioButton(context.text(kModeItems[i]));
        option->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        option->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(context.data.PanelFillColor).name()));
        column.group->addButton(option, i);
        column.layout->addWidget(option);
        for (int n = 0; n < 3; ++n) {
            if (kNoteUnder[n] != i) continue;
            auto* note = namedLabel(QStringLiteral("      ") + notes[static_cast<size_t>(n)], noteName.arg(n));
            column.notes[static_cast<size_t>(n)] = note;
            column.layout->addWidget(note);
        }
        column.options[static_cast<size_t>(i)] = option;
    }
    column.layout->addStretch(1);
    ulvo::ui::tabToChosenOption(column.group);
    return column;
}

// The box is modeless and deletes itself when closed. The page stays disabled until the box's
// finished signal enables it again. The box is enabled last because it is a child of the page that
// was just disabled.
void showVersionBoxOver(QWidget* page, const PageContext& context, WizardServices& services) {
    auto* box = new VersionBox(context, services, page);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, page, [page] { page->setEnabled(true); });
    box->show();
    page->setEnabled(false);
    box->setEnabled(true);
}

// openVersionBox fetches the firmware version and MAC through services before any widget is built.
// Both values appear in read-only, frameless boxes, so they can still be selected and copied.
VersionBox::VersionBox(const PageContext& context, WizardServices& services, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OstrelAbout"));
    const VersionInfo info = openVersionBox(services);
    setWindowTitle(context.text(6001));
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* grid = new QGridLayout;
    auto* title = namedLabel(QString::fromStdString(context.data.WizardTitle), QStringLiteral("lblTitle"));
    grid->addWidget(icon, 0, 0);
    grid->addWidget(title, 0, 1, 1, 3);
    grid->addWidget(namedLabel(context.text(6004), QStringLiteral("lblAPinfo")), 1, 0, 1, 4);
    auto value = [](const std::string& text, const QString& name) {
        auto* box = new ulvo::ui::TextBox;
        box->setText(QString::fromStdString(text));
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setFrame(false);
        // Each value box is at least one and a half times the width of a MAC-shaped sample string
        // in the box's font, so both rows line up at one width.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00-00-00-00-00-00")) * 3 / 2);
        return box;
    };
    grid->addWidget(namedLabel(context.text(6002), QStringLiteral("lblVersion")), 2, 1);
    grid->addWidget(namedLabel(context.text(40), QStringLiteral("Label1(0)")), 2, 2);
    grid->addWidget(value(info.firmware, QStringLiteral("Text1(0)")), 2, 3);
    grid->addWidget(namedLabel(context.text(6003), QStringLiteral("lblMACaddr")), 3, 1);
    grid->addWidget(namedLabel(context.text(40), QStringLiteral("Label1(1)")), 3, 2);
    grid->addWidget(value(info.mac, QStringLiteral("Text1(1)")), 3, 3);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    // OK is the default button, so Enter accepts and closes the box.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(separator());
    layout->addWidget(ok, 0, Qt::AlignRight);
    applyFont(this, context.font());
}

}  // namespace ostrel
