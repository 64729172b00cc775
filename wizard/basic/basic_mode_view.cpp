/*
 * Builds the mode page's widgets and ties them to the BasicModePage core. Mode clicks and channel
 * choices go straight to the core, and the key box is bound to the core's key field. render copies
 * the core's controls and the data's ConnectionMode back into the widgets. The core calls render
 * through controlsChanged, so every change to NEXT's state and every load result redraws the page.
 * The network name and setup password are shown read-only from the data.
 */
#include "wizard/basic/basic_mode_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/qt_text.h"
#include "ui/dialog_support.h"
#include "ui/text_box.h"
#include "wizard/custom/mode_view.h"
#include "wizard/custom/qt_field_binding.h"

namespace quenby {
namespace {

constexpr int kVersionBoxTitle = 6001;  // the version box's title names its button

using ostrel::namedLabel;
using ostrel::rgb;

// Builds a read-only text box painted in the given 0xRRGGBB colour.
QLineEdit* lockedBox(const QString& text, const QString& name, int limit, uint32_t fill) {
    auto* box = new ulvo::ui::TextBox;
    box->setText(text);
    box->setObjectName(name);
    box->setMaxLength(limit);
    box->setReadOnly(true);
    // The colour's name() gives the #rrggbb form that the style sheet reads.
    box->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(fill).name()));
    return box;
}

}  // namespace

BasicModeView::BasicModeView(const ostrel::PageContext& context, ostrel::WizardServices& services, QWidget* parent)
    : WizardPage(parent), context_(context), services_(services), core_(services) {
    // build must come first: it adds the key box that bindFields attaches the rules to.
    build();
    core_.bindFields();
    core_.controlsChanged = [this] { render(); };
    applyFont(this, context_.font());
    // A close goes through the core, which asks the exit question unless NEXT has already moved
    // on.
    closing = [this] { return core_.closeRequested(); };
}

void BasicModeView::build() {
    const auto& data = context_.data;
    startPage(this, QStringLiteral("SelectMode"), data);
    QHBoxLayout* top = ostrel::titleRow(context_.text(4), context_.text(kVersionBoxTitle), this,
                                        [this] { ostrel::showVersionBoxOver(this, context_, services_); });

    auto* outer = ostrel::panel(data.PanelBorderColor, data.PanelFillColor);
    auto* outerLayout = new QHBoxLayout(outer);
    // The PPPoE note is the same in both languages and not a text of the table here.
    ostrel::ModeColumn modes = ostrel::modeColumn(context_, this, {context_.text(1009), context_.text(1010), QStringLiteral("(PPPoE)")},
                                                  QStringLiteral("Label7(%1)"));
    options_ = modes.options;
    notes_ = modes.notes;
    // A click sets ConnectionMode in the data at once; key and channel wait for NEXT.
    connect(modes.group, &QButtonGroup::idClicked, this, [this](int mode) { core_.optionClicked(mode); });
    outerLayout->addLayout(modes.layout);

    auto* common = new QFrame;
    common->setObjectName(QStringLiteral("Shape2"));
    common->setStyleSheet(QStringLiteral("QFrame#Shape2 { background: %1; }").arg(rgb(data.PanelShadeColor).name()));
    auto* grid = new QGridLayout(common);
    int row = 0;
    grid->addWidget(namedLabel(context_.text(1012), QStringLiteral("Label6")), row++, 0, 1, 3);
    channel_ = new QComboBox;
    channel_->setObjectName(QStringLiteral("Combo1"));
    // The list holds exactly kBasicChannels in order, so a list index is a position in that
    // vector.
    for (int channel : kBasicChannels) channel_->addItem(QString::number(channel));
    // activated fires only on the user's choice, not on setCurrentIndex, so render's redraw does
    // not feed back into the core.
    connect(channel_, &QComboBox::activated, this, [this](int position) { core_.channelSelected(position); });
    grid->addWidget(ostrel::labelled(context_.text(1013), QStringLiteral("Label2"), channel_), row, 0);
    grid->addWidget(namedLabel(QStringLiteral(" : "), QStringLiteral("Label4(0)")), row, 1);
    grid->addWidget(channel_, row++, 2, Qt::AlignLeft);
    auto* key = new ulvo::ui::TextBox;
    key_ = key;
    key_->setObjectName(QStringLiteral("Text1"));
    // The box's own limit is the full download length, so a downloaded key shows whole; typing is
    // capped separately below.
    key_->setMaxLength(kKeyBoxLimit);
    // A pasted key of 6 to 12 characters would pass NEXT and upload a key of a length the
    // card cannot use.
    key->setTypedLengthLimit(kTypedKeyLimit);
    // This puts the box at index 0 of the core's key field, where every rule from bindFields looks
    // for it.
    ostrel::bindTextBox(core_.keyField(), 0, key_);
    grid->addWidget(ostrel::labelled(context_.text(1014), QStringLiteral("Label3"), key_), row, 0);
    grid->addWidget(namedLabel(QStringLiteral(" : "), QStringLiteral("Label4(1)")), row, 1);
    grid->addWidget(key_, row++, 2);
    // An empty row the height of the key box separates the editable rows from the fixed ones.
    grid->setRowMinimumHeight(row++, key_->sizeHint().height());
    auto* networkName = lockedBox(ulvo::ui::fromAnsi(data.NetworkName), QStringLiteral("Text2(0)"), 32, data.PanelFillColor);
    grid->addWidget(ostrel::labelled(context_.text(1032), QStringLiteral("Label8(0)"), networkName), row++, 0, 1, 3);
    grid->addWidget(networkName, row++, 0, 1, 3);
    auto* password = lockedBox(ulvo::ui::fromAnsi(data.SetupPassword), QStringLiteral("Text2(1)"), 31, data.PanelFillColor);
    grid->addWidget(ostrel::labelled(context_.text(1003), QStringLiteral("Label8(1)"), password), row++, 0, 1, 3);
    // The setup password is masked even though it cannot be edited.
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(password, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    outerLayout->addWidget(common, 1);

    auto* back = ostrel::pageButton(context_.text(3002), QStringLiteral("BackButton"));
    back->hide();  // this page is the first after the scan: there is nothing to go back to
    auto* cancel = ostrel::pageButton(context_.text(3004), QStringLiteral("CancelButton"));
    next_ = ostrel::pageButton(context_.text(3001), QStringLiteral("NextButton"));
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    // Escape presses Cancel, so both take the same close path.
    ulvo::ui::pressOnEscape(this, cancel);
    // The result is not used: on success the core has already shown the next page, and on failure
    // the page simply stays.
    connect(next_, &QPushButton::clicked, this, [this] { core_.next(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {back, cancel, next_}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(outer, 1);
    layout->addWidget(ostrel::separator());
    layout->addLayout(buttons);
}

void BasicModeView::render() {
    const BasicModeControls& c = core_.controls();
    const auto& data = context_.data;
    // selectedChannel is a list position, kept in range by basicChannelPosition at load.
    channel_->setCurrentIndex(c.selectedChannel);
    // ConnectionMode is clamped to 0..4 before it indexes the five options; a stored 7 would check
    // option 4.
    options_[static_cast<size_t>(std::clamp<int>(data.ConnectionMode, 0, 4))]->setChecked(true);
    options_[0]->setVisible(c.phoneShown);
    options_[4]->setEnabled(c.dslEnabled);
    // The DSL option and its note are enabled and disabled together.
    notes_[2]->setEnabled(c.dslEnabled);
    next_->setEnabled(c.nextEnabled);
}

}  // namespace quenby
