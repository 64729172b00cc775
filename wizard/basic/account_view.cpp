/*
 * Builds the Qt widgets of an account page from a row table and wires them to the AccountPage
 * core, which holds every rule and value. The constructor lays out the rows, binds each box to the
 * core's field groups, binds the rules and loads. Only after that does it switch to the review
 * look if needed. Each controlsChanged from the core calls render(), which copies the core's
 * controls onto the title, lists, hang-up row and NEXT. BACK's press and its focus tell the core
 * to rest the hang-up check before BACK's click runs.
 */
#include "wizard/basic/account_view.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/text_box.h"
#include "wizard/custom/parameter_layout.h"
#include "wizard/custom/qt_field_binding.h"

namespace quenby {
namespace {

using ostrel::namedLabel;
using ostrel::rgb;

// One row of a page: a box of Text1, a DNS server's four octets, or a list.
struct Row {
    // Each table below lists its rows from top to bottom, and a row's grid row is its place in the
    // table.
    enum Kind { kBox, kDns, kList } kind;
    int caption;  // string number
    int index;    // of the box, the server or the list
    int label;    // Label2(label) is the caption
    int colon;    // Label2(colon) the ":" beside it
};

// Each Text1 box index appears once in its table, so build() fills every slot of text1_. List 0
// comes before list 1, so the order of lists_ follows the list numbers.
const std::vector<Row>& rows(AccountKind kind) {
    static const std::vector<Row> phone = {
        {Row::kBox, 1015, 0, 0, 9},  {Row::kBox, 1016, 1, 1, 10}, {Row::kBox, 1017, 2, 2, 11},
        {Row::kBox, 1018, 3, 3, 12}, {Row::kBox, 1019, 4, 4, 13}, {Row::kDns, 1020, 0, 5, 14},
        {Row::kDns, 1021, 1, 6, 15}, {Row::kList, 1022, 0, 7, 16}, {Row::kBox, 4016, 5, 8, 19},
        {Row::kList, 4018, 1, 18, 20},
    };
    static const std::vector<Row> dsl = {
        {Row::kBox, 1015, 0, 0, 7},  {Row::kBox, 1016, 1, 1, 8},  {Row::kBox, 1017, 2, 2, 9},
        {Row::kDns, 1020, 0, 3, 10}, {Row::kDns, 1021, 1, 4, 11}, {Row::kList, 1038, 0, 5, 12},
        {Row::kBox, 4016, 3, 6, 13},
    };
    return kind == AccountKind::kPhone ? phone : dsl;
}

}  // namespace

AccountView::AccountView(const ostrel::PageContext& context, ostrel::WizardServices& services, AccountKind kind,
                         QWidget* parent)
    : WizardPage(parent), context_(context), kind_(kind), core_(services, kind) {
    build();
    core_.bindFields();
    // This is set after build() and bindFields() because load() already calls it, and render()
    // needs the title, lists and buttons to exist.
    core_.controlsChanged = [this] { render(); };
    core_.load();
    applyFont(this, context_.font());
    // The review look is chosen once, from the loaded controls. Nothing in this class returns the
    // widgets to the entry look.
    if (core_.controls().review) showReviewState();
    render();
    closing = [this] { return core_.closeRequested(); };
}

QComboBox* AccountView::list(const QString& name, const int (&items)[2], int list) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    for (int item : items) combo->addItem(context_.text(item));
    // activated fires only on a user's choice, so render()'s setCurrentIndex does not call back
    // into the core.
    connect(combo, &QComboBox::activated, this, [this, list](int position) {
        if (list == 0) core_.list1Selected(position);
        else core_.list2Selected(position);
    });
    return combo;
}

void AccountView::build() {
    const auto& data = context_.data;
    const bool phone = kind_ == AccountKind::kPhone;
    startPage(this, phone ? QStringLiteral("PhoneMode") : QStringLiteral("DSLMode"), data);
    title_ = namedLabel(QString(), QStringLiteral("Label1"));
    title_->setWordWrap(true);

    auto* shape = ostrel::panel(data.PanelBorderColor, data.PanelFillColor);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: %1; border: 1px solid %2; }")
                             .arg(rgb(data.PanelFillColor).name(), rgb(data.PanelBorderColor).name()));
    auto* grid = new QGridLayout(shape);
    grid->setColumnMinimumWidth(0, 150);
    const std::vector<int>& limits = account_box::limits(kind_);
    // The vector is sized to the kind's box count, and each kBox row then stores its edit at its
    // own index.
    text1_.assign(limits.size(), nullptr);
    const int hangup = account_box::hangup(kind_);
    int r = 0;
    for (const Row& row : rows(kind_)) {
        auto* caption = namedLabel(context_.text(row.caption), QStringLiteral("Label2(%1)").arg(row.label));
        auto* colon = namedLabel(QStringLiteral(":"), QStringLiteral("Label2(%1)").arg(row.colon));
        grid->addWidget(caption, r, 0);
        grid->addWidget(colon, r, 1);
        if (row.kind == Row::kBox) {
            auto* edit = new ulvo::ui::TextBox;
            edit->setObjectName(QStringLiteral("Text1(%1)").arg(row.index));
            // Limits come from the core's table by box index. The password and re-enter boxes are
            // masked.
            edit->setMaxLength(limits[static_cast<size_t>(row.index)]);
            if (row.index == account_box::kPassword || row.index == account_box::kConfirm) {
                edit->setEchoMode(QLineEdit::Password);
            }
            ostrel::bindTextBox(core_.text1(), row.index, edit);
            text1_[static_cast<size_t>(row.index)] = edit;
            if (row.index == hangup) {
                edit->setAlignment(Qt::AlignRight);
                // The box is wide enough for six digits plus a margin, while it accepts at most
                // four.
                edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
                auto* unit = namedLabel(context_.text(ostrel::caption::kSeconds), QStringLiteral("Label2(%1)").arg(phone ? 22 : 14));
                auto* cell = new QHBoxLayout;
                cell->addWidget(edit);
                cell->addWidget(unit);
                cell->addStretch(1);
                grid->addLayout(cell, r, 2);
                // The caption, box and seconds label are enabled and disabled together by
                // render().
                hangupRow_ = {caption, edit, unit};
            } else {
                grid->addWidget(edit, r, 2);
            }
            // The caption, colon and box of the re-enter row are hidden together in the review
            // state.
            if (row.index == account_box::kConfirm) confirmRow_ = {caption, colon, edit};
        } else if (row.kind == Row::kDns) {
            // Server 0 owns Text2 boxes 0 to 3 and server 1 owns boxes 4 to 7, the same indices
            // the core's DNS code uses.
            ostrel::OctetRow octets = ostrel::octetRow(4 * row.index);
            octets.frame->setObjectName(QStringLiteral("Label3(%1)").arg(row.index));
            dnsFrames_[static_cast<size_t>(row.index)] = octets.frame;
            for (int i = 0; i < 4; ++i) {
                const int box = 4 * row.index + i;
                QLineEdit* edit = octets.boxes[static_cast<size_t>(i)];
                edit->setObjectName(QStringLiteral("Text2(%1)").arg(box));
                edit->setMaxLength(account_box::kOctetLimit);
                ostrel::bindTextBox(core_.text2(), box, edit);
                octets_[static_cast<size_t>(box)] = edit;
            }
            grid->addWidget(octets.frame, r, 2, Qt::AlignLeft);
        } else {
            QComboBox* combo = nullptr;
            if (row.index == 0) {
                combo = list(QStringLiteral("Combo1"),
                             phone ? ostrel::caption::kDialingModeItems : ostrel::caption::kConnectModeItems, 0);
            } else {
                combo = list(QStringLiteral("Combo2"), ostrel::caption::kToneDetectItems, 1);
            }
            // In the review state the list's text stands in its place.
            auto* text = namedLabel(QString(), QStringLiteral("Label5(%1)").arg(2 * row.index));
            text->hide();
            grid->addWidget(combo, r, 2, Qt::AlignLeft);
            // The list and its text share one grid cell, and only one of them is visible at a
            // time.
            grid->addWidget(text, r, 2, Qt::AlignLeft);
            lists_.push_back(combo);
            listTexts_.push_back(text);
        }
        ++r;
    }
    grid->setRowStretch(r, 1);

    back_ = ostrel::pageButton(context_.text(3002), QStringLiteral("BackButton"));
    next_ = ostrel::pageButton(context_.text(3001), QStringLiteral("NextButton"));
    back_->installEventFilter(this);
    // A mouse press here, and keyboard focus through eventFilter, both mark BACK as pressing
    // before its click moves the page.
    connect(back_, &QPushButton::pressed, this, [this] { core_.backPressing(); });
    connect(back_, &QPushButton::clicked, this, [this] { core_.back(); });
    connect(next_, &QPushButton::clicked, this, [this, hangup] {
        // NEXT takes no focus: the hang-up box that still has it is left by this click.
        core_.next(text1_[static_cast<size_t>(hangup)]->hasFocus());
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(shape, 1);
    layout->addWidget(ostrel::separator());
    layout->addLayout(buttons);
}

bool AccountView::eventFilter(QObject* watched, QEvent* event) {
    // Tabbing onto BACK marks it as pressing, just as a mouse press does, so the core rests the
    // hang-up box's range check.
    if (watched == back_ && event->type() == QEvent::FocusIn) core_.backPressing();
    return WizardPage::eventFilter(watched, event);
}

void AccountView::showReviewState() {
    for (QWidget* w : confirmRow_) w->hide();
    const QString plain = QStringLiteral("background: %1; border: none;").arg(rgb(context_.data.PanelFillColor).name());
    for (QFrame* frame : dnsFrames_) {
        frame->setFrameShape(QFrame::NoFrame);
        frame->setAutoFillBackground(false);
    }
    for (QLineEdit* edit : text1_) {
        edit->setFrame(false);
        edit->setStyleSheet(plain);
    }
    for (QLineEdit* edit : octets_) edit->setStyleSheet(plain);
    for (size_t i = 0; i < lists_.size(); ++i) {
        lists_[i]->hide();
        // The text label keeps the list's width, so the column does not narrow when the list is
        // hidden.
        listTexts_[i]->setMinimumWidth(lists_[i]->sizeHint().width());
        listTexts_[i]->show();
    }
}

void AccountView::render() {
    const AccountControls& c = core_.controls();
    title_->setText(context_.text(c.title));
    const int positions[] = {c.list1, c.list2};
    for (size_t i = 0; i < lists_.size(); ++i) {
        // A position of -1 shows no item, and the review text is then empty.
        lists_[i]->setCurrentIndex(positions[i]);
        listTexts_[i]->setText(lists_[i]->currentText());
    }
    for (QWidget* w : hangupRow_) w->setEnabled(c.hangupEnabled);
    next_->setEnabled(c.nextEnabled);
}

}  // namespace quenby
