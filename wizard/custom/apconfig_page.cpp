/*
 * Builds the `APConfig` page as four tabs (address, DHCP, dial-up, PPPoE) whose text boxes are
 * bound into the field groups of a ParameterPage core. The widgets hold no decisions of their own.
 * User clicks and list choices go to the core, and render() copies the core's controls() state
 * back into visibility, enabled state, texts, check marks and list indices. All octet boxes of
 * every tab live in one octets_ array by octet index, so building, binding and rendering agree on
 * which box is which.
 */
#include "wizard/custom/apconfig_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/text_box.h"
#include "wizard/core/qt_wizard.h"
#include "wizard/custom/qt_field_binding.h"

namespace ostrel {
namespace {

// Makes a named check box with no text. Callers set its caption and background afterwards, because
// each box's text comes from a different place.
QCheckBox* checkBox(const QString& name) {
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft);  // caption at the left, box at the right
    return box;
}

// Adds the two item texts in array order, so combo index 0 is items[0] and index 1 is items[1].
// render() relies on that when it sets the current index straight from the core's numbers.
QComboBox* list(const QString& name, const PageContext& context, const int (&items)[2]) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    for (int item : items) combo->addItem(context.text(item));
    return combo;
}

}  // namespace

// build() runs first, so every widget render() touches exists before load() can fire
// controlsChanged. render() is then called once more on its own, so the widgets match the core
// even if load reported no change.
ApConfigPage::ApConfigPage(const PageContext& context, WizardServices& services, QWidget* parent)
    : WizardPage(parent), context_(context), services_(services), core_(services) {
    build();
    core_.bindFields();
    core_.controlsChanged = [this] { render(); };
    core_.load();
    applyFont(this, context_.font());
    render();
    tabs_->setCurrentIndex(core_.controls().selectedTab);  // once: the user moves freely after
    // Whether closing the window goes ahead is left to the core.
    closing = [this] { return core_.closeRequested(); };
}

// Creates the text box with its length limit, gives it password echo when masked, and binds it to
// slot index of group. The box is returned so the caller can place it and, for some fields, keep
// it.
QLineEdit* ApConfigPage::box(FieldGroup& group, int index, const QString& name, int limit, bool masked) {
    auto* edit = new ulvo::ui::TextBox;
    edit->setObjectName(name);
    edit->setMaxLength(limit);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    bindTextBox(group, index, edit);
    return edit;
}

// Lays out the heading, the tabs and a row of four buttons. Every button forwards to the core;
// none of them changes widgets itself.
void ApConfigPage::build() {
    const auto& data = context_.data;
    startPage(this, QStringLiteral("APConfig"), data);
    heading_ = namedLabel(QString(), QStringLiteral("Label1"));
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // The order fixes the tab index: t here is also kTabCaptions[t], c.tabShown[t] in render() and
    // the core's selectedTab.
    tabPages_ = {ipTab(), dhcpTab(), dialTab(), pppoeTab()};
    for (int t = 0; t < kTabCount; ++t) tabs_->addTab(tabPages_[static_cast<size_t>(t)], context_.text(kTabCaptions[t]));

    // Octet boxes after the address rows of tab 0 belong to tabs 2 and 3, bound there.
    for (int i = 0; i < box::kOctetBoxes; ++i) bindTextBox(core_.fields().text1, i, octets_[static_cast<size_t>(i)]);

    auto* help = pageButton(context_.text(caption::kButtons[0]), QStringLiteral("HelpButton"));
    save_ = pageButton(context_.text(caption::kButtons[1]), QStringLiteral("SaveButton"));
    auto* back = pageButton(context_.text(caption::kButtons[2]), QStringLiteral("CancelButton"));
    next_ = pageButton(context_.text(caption::kButtons[3]), QStringLiteral("NextButton"));
    connect(save_, &QPushButton::clicked, this, [this] { core_.save(); });
    // The back button's press, release and click are each passed on, so the core sees the press
    // and the release as events apart from the click.
    connect(back, &QPushButton::pressed, this, [this] { core_.backPressed(); });
    connect(back, &QPushButton::released, this, [this] { core_.backReleased(); });
    connect(back, &QPushButton::clicked, this, [this] { core_.back(); });
    connect(next_, &QPushButton::clicked, this, [this] { core_.next(); });
    // helpContext is read at each click, so help follows the core's current state rather than the
    // state at build time.
    connect(help, &QPushButton::clicked, this,
            [this] { ulvo::wizard::openHelp(services_.data, core_.controls().helpContext, services_.messages); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {help, save_, back, next_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(tabs_, 1);
    layout->addWidget(separator());
    layout->addLayout(buttons);
}

// The address tab has the static check box, then kAddressRows rows of caption, colon and a
// four-box octet frame, then the client-ID row at grid rows 8 and 9.
QWidget* ApConfigPage::ipTab() {
    const auto& data = context_.data;
    auto* page = new QWidget;
    auto* shape = panel(data.PanelBorderColor, data.PanelFillColor);
    shape->setObjectName(QStringLiteral("panel"));
    auto* grid = new QGridLayout(shape);
    check1_ = checkBox(QStringLiteral("Check1"));
    // The background is set to the panel fill so the check box blends into the panel shape.
    check1_->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(data.PanelFillColor).name()));
    // render() is called right after the core sees the static choice, because that choice feeds
    // the row and client-ID state render() reads.
    connect(check1_, &QCheckBox::clicked, this, [this](bool checked) {
        core_.staticClicked(checked);
        render();
    });
    grid->addWidget(check1_, 0, 0, 1, 3, Qt::AlignLeft);
    for (int r = 0; r < kAddressRows; ++r) {
        rowCaptions_[static_cast<size_t>(r)] = namedLabel(QString(), QStringLiteral("Label2(%1)").arg(r));
        rowColons_[static_cast<size_t>(r)] = namedLabel(QStringLiteral(":"), QStringLiteral("Label3(%1)").arg(r));
        // Row r holds octets 4r to 4r+3; row 2, for example, gets octets 8 to 11. The same indices
        // are used in build()'s binding loop and in render().
        OctetRow row = octetRow(4 * r);
        row.frame->setObjectName(QStringLiteral("Label3(%1)").arg(r + 7));
        rowFrames_[static_cast<size_t>(r)] = row.frame;
        for (int i = 0; i < 4; ++i) octets_[static_cast<size_t>(4 * r + i)] = row.boxes[static_cast<size_t>(i)];
        grid->addWidget(rowCaptions_[static_cast<size_t>(r)], r + 1, 0);
        grid->addWidget(rowColons_[static_cast<size_t>(r)], r + 1, 1);
        grid->addWidget(row.frame, r + 1, 2, Qt::AlignLeft);
    }
    clientIdCaption_ = namedLabel(context_.text(caption::kClientId), QStringLiteral("Label2(7)"));
    clientIdNote_ = namedLabel(context_.text(caption::kClientIdNote), QStringLiteral("Label2(8)"));
    clientIdColon_ = namedLabel(QStringLiteral(":"), QStringLiteral("Label3(27)"));
    clientId_ = box(core_.fields().text4, 0, QStringLiteral("Text4"), box::kClientIdLimit);
    grid->addWidget(clientIdCaption_, 8, 0);
    grid->addWidget(clientIdColon_, 8, 1);
    grid->addWidget(clientId_, 8, 2);
    grid->addWidget(clientIdNote_, 9, 0);
    grid->setRowStretch(10, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(shape);
    return page;
}

// DHCP tab: the pool size and the lease (in minutes) go into slots kPoolSize and kLease of text2,
// and there is the DHCP server check box.
QWidget* ApConfigPage::dhcpTab() {
    const auto& data = context_.data;
    auto* page = new QWidget;
    auto* shape = panel(data.PanelBorderColor, data.PanelFillColor);
    auto* grid = new QGridLayout(shape);
    grid->addWidget(namedLabel(context_.text(caption::kPoolSize), QStringLiteral("Label5(0)")), 0, 0);
    grid->addWidget(box(core_.fields().text2, box::kPoolSize, QStringLiteral("Text2(0)"), box::kPoolLimit), 0, 1);
    grid->addWidget(namedLabel(context_.text(caption::kLease), QStringLiteral("Label5(1)")), 1, 0);
    grid->addWidget(box(core_.fields().text2, box::kLease, QStringLiteral("Text2(1)"), box::kLeaseLimit), 1, 1);
    grid->addWidget(namedLabel(context_.text(caption::kMinutes), QStringLiteral("Label5(2)")), 1, 2);
    check3_ = checkBox(QStringLiteral("Check3"));
    check3_->setText(context_.text(caption::kDhcpServer));
    check3_->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(data.PanelFillColor).name()));
    connect(check3_, &QCheckBox::clicked, this, [this](bool checked) { core_.dhcpServerClicked(checked); });
    grid->addWidget(check3_, 2, 0, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(shape);
    return page;
}

// Dial-up tab. Five text boxes fill text3 slots 0 to 4, and only the password and confirm slots
// are masked. Two DNS octet rows follow, then the dialing mode list, the hang-up time,
// auto-connect and the tone-detect list, placed on rows 7 to 10.
QWidget* ApConfigPage::dialTab() {
    const auto& data = context_.data;
    FieldGroup& g = core_.fields().text3;
    auto* page = new QWidget;
    auto* shape = panel(data.PanelBorderColor, data.PanelFillColor);
    auto* grid = new QGridLayout(shape);
    const QString names[] = {QStringLiteral("Text3(0)"), QStringLiteral("Text3(1)"), QStringLiteral("Text3(2)"),
                             QStringLiteral("Text3(3)"), QStringLiteral("Text3(4)")};
    int row = 0;
    for (int i = 0; i < 5; ++i, ++row) {
        grid->addWidget(namedLabel(context_.text(caption::kDialCaptions[i]), QStringLiteral("Label6(%1)").arg(i)), row, 0);
        grid->addWidget(box(g, i, names[i], box::kDialLimits[i], i == box::kDialPassword || i == box::kDialConfirm),
                        row, 1, 1, 2);
    }
    for (int dns = 0; dns < 2; ++dns, ++row) {
        // The second DNS row starts four octets after the first, at kDialDnsFirst + 4.
        OctetRow octets = octetRow(box::kDialDnsFirst + 4 * dns);
        for (int i = 0; i < 4; ++i) octets_[static_cast<size_t>(box::kDialDnsFirst + 4 * dns + i)] = octets.boxes[static_cast<size_t>(i)];
        grid->addWidget(namedLabel(context_.text(caption::kDialCaptions[5 + dns]), QStringLiteral("Label6(%1)").arg(5 + dns)), row, 0);
        grid->addWidget(octets.frame, row, 1, 1, 2, Qt::AlignLeft);
    }
    combo1_ = list(QStringLiteral("Combo1"), context_, caption::kDialingModeItems);
    // activated fires only on a user choice, not on setCurrentIndex, so render() setting the index
    // does not feed back into the core.
    connect(combo1_, &QComboBox::activated, this, [this](int item) { core_.dialingModeSelected(item); });
    grid->addWidget(namedLabel(context_.text(caption::kDialCaptions[7]), QStringLiteral("Label6(7)")), row, 0);
    grid->addWidget(combo1_, row++, 1);
    grid->addWidget(namedLabel(context_.text(caption::kDialCaptions[8]), QStringLiteral("Label6(8)")), row, 0);
    // The hang-up box goes into slot kDialHangup, while its name and limit use the sixth entries.
    grid->addWidget(box(g, box::kDialHangup, QStringLiteral("Text3(5)"), box::kDialLimits[5]), row, 1);
    grid->addWidget(namedLabel(context_.text(caption::kSeconds), QStringLiteral("Label5(3)")), row++, 2);
    check2_ = checkBox(QStringLiteral("Check2"));
    check2_->setText(context_.text(caption::kAutoConnect));
    check2_->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(data.PanelFillColor).name()));
    connect(check2_, &QCheckBox::clicked, this, [this](bool checked) { core_.autoConnectClicked(checked); });
    grid->addWidget(check2_, row++, 0, 1, 3, Qt::AlignLeft);
    combo2_ = list(QStringLiteral("Combo2"), context_, caption::kToneDetectItems);
    connect(combo2_, &QComboBox::activated, this, [this](int item) { core_.toneDetectSelected(item); });
    grid->addWidget(namedLabel(context_.text(caption::kDialCaptions[10]), QStringLiteral("Label6(10)")), row, 0);
    grid->addWidget(combo2_, row++, 1);
    grid->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(shape);
    return page;
}

// PPPoE tab. Three boxes fill text5 slots 0 to 2, and slots 1 and 2 are masked. Two DNS rows
// follow, then the connect-mode list, the hang-up time and the service name.
QWidget* ApConfigPage::pppoeTab() {
    const auto& data = context_.data;
    FieldGroup& g = core_.fields().text5;
    auto* page = new QWidget;
    auto* shape = panel(data.PanelBorderColor, data.PanelFillColor);
    auto* grid = new QGridLayout(shape);
    int row = 0;
    for (int i = 0; i < 3; ++i, ++row) {
        grid->addWidget(namedLabel(context_.text(caption::kPppoeCaptions[i]), QStringLiteral("Label7(%1)").arg(i)), row, 0);
        grid->addWidget(box(g, i, QStringLiteral("Text5(%1)").arg(i), box::kPppoeLimits[i], i > 0), row, 1, 1, 2);
    }
    for (int dns = 0; dns < 2; ++dns, ++row) {
        OctetRow octets = octetRow(box::kPppoeDnsFirst + 4 * dns);
        for (int i = 0; i < 4; ++i) octets_[static_cast<size_t>(box::kPppoeDnsFirst + 4 * dns + i)] = octets.boxes[static_cast<size_t>(i)];
        grid->addWidget(namedLabel(context_.text(caption::kPppoeCaptions[3 + dns]), QStringLiteral("Label7(%1)").arg(3 + dns)), row, 0);
        grid->addWidget(octets.frame, row, 1, 1, 2, Qt::AlignLeft);
    }
    combo3_ = list(QStringLiteral("Combo3"), context_, caption::kConnectModeItems);
    // Unlike the dial-up lists, this one re-renders, since the connect mode decides
    // pppoeHangupEnabled.
    connect(combo3_, &QComboBox::activated, this, [this](int item) {
        core_.connectModeSelected(item);
        render();
    });
    grid->addWidget(namedLabel(context_.text(caption::kPppoeCaptions[5]), QStringLiteral("Label7(5)")), row, 0);
    grid->addWidget(combo3_, row++, 1);
    // The hang-up caption, box and unit are kept as members so render() can enable or disable all
    // three together.
    pppoeHangupCaption_ = namedLabel(context_.text(caption::kPppoeCaptions[6]), QStringLiteral("Label7(6)"));
    pppoeHangup_ = box(g, box::kPppoeHangup, QStringLiteral("Text5(3)"), box::kPppoeLimits[3]);
    pppoeHangupUnit_ = namedLabel(context_.text(caption::kSeconds), QStringLiteral("Label7(8)"));
    grid->addWidget(pppoeHangupCaption_, row, 0);
    grid->addWidget(pppoeHangup_, row, 1);
    grid->addWidget(pppoeHangupUnit_, row++, 2);
    grid->addWidget(namedLabel(context_.text(caption::kPppoeCaptions[7]), QStringLiteral("Label7(7)")), row, 0);
    grid->addWidget(box(g, box::kServiceName, QStringLiteral("Text5(4)"), box::kPppoeLimits[4]), row++, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    // Stretching the row after the last one keeps the fields packed at the top of the panel.
    grid->setRowStretch(row, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(shape);
    return page;
}

// Copies every field of the core's controls into the widgets. setChecked and setCurrentIndex emit
// neither clicked nor activated, so calling this never sends events back to the core.
void ApConfigPage::render() {
    const ParameterControls& c = core_.controls();
    heading_->setText(context_.text(c.heading));
    for (int t = 0; t < kTabCount; ++t) tabs_->setTabVisible(t, c.tabShown[static_cast<size_t>(t)]);
    for (int r = 0; r < kAddressRows; ++r) {
        const ParameterControls::Row& row = c.rows[static_cast<size_t>(r)];
        for (QWidget* w : {static_cast<QWidget*>(rowCaptions_[static_cast<size_t>(r)]),
                           static_cast<QWidget*>(rowColons_[static_cast<size_t>(r)]), rowFrames_[static_cast<size_t>(r)]}) {
            w->setVisible(row.shown);
        }
        // A caption of 0 keeps whatever text the row had before.
        if (row.caption != 0) rowCaptions_[static_cast<size_t>(r)]->setText(context_.text(row.caption));
        rowCaptions_[static_cast<size_t>(r)]->setEnabled(row.enabled);
        // Enabling covers the row's caption and its four octets; the colon keeps its state.
        for (int i = 0; i < 4; ++i) octets_[static_cast<size_t>(4 * r + i)]->setEnabled(row.enabled);
    }
    for (QWidget* w : {static_cast<QWidget*>(clientIdCaption_), static_cast<QWidget*>(clientIdNote_),
                       static_cast<QWidget*>(clientIdColon_), static_cast<QWidget*>(clientId_)}) {
        w->setVisible(c.clientIdShown);
    }
    clientIdCaption_->setEnabled(c.clientIdEnabled);
    clientIdNote_->setEnabled(c.clientIdEnabled);
    clientId_->setEnabled(c.clientIdEnabled);
    // The colon has its own enabled flag, separate from the other three client-ID widgets.
    clientIdColon_->setEnabled(c.clientIdColonEnabled);
    // A true grey flag paints the box with the panel fill; false leaves its style sheet as it is.
    if (c.clientIdGrey) clientId_->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(context_.data.PanelFillColor).name()));
    // A static caption of 0 hides the check box outright instead of showing it without text.
    check1_->setVisible(c.staticCaption != 0);
    if (c.staticCaption != 0) check1_->setText(context_.text(c.staticCaption));
    check1_->setChecked(c.staticChecked);
    check2_->setChecked(c.autoConnect);
    check3_->setVisible(c.dhcpServerShown);
    check3_->setChecked(c.dhcpServerChecked);
    combo1_->setCurrentIndex(c.dialingMode);
    combo2_->setCurrentIndex(c.toneDetect);
    combo3_->setCurrentIndex(c.connectMode);
    for (QWidget* w : {static_cast<QWidget*>(pppoeHangup_), static_cast<QWidget*>(pppoeHangupCaption_),
                       static_cast<QWidget*>(pppoeHangupUnit_)}) {
        w->setEnabled(c.pppoeHangupEnabled);
    }
    // Save and Next share one flag, so neither can go forward without the other.
    save_->setEnabled(c.forwardEnabled);
    next_->setEnabled(c.forwardEnabled);
}

}  // namespace ostrel
