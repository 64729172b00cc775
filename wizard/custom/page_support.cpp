/*
 * Provides the small builders every wizard page uses: text and font from the shared PageContext,
 * colour conversion, panels, buttons, labels, separators and octet rows, plus WizardPage's close
 * handling. Widgets are returned without a parent unless one is passed, so the layout they join
 * takes them.
 */
#include "wizard/custom/page_support.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialog_support.h"
#include "ui/text_box.h"
#include "wizard/core/startup.h"

namespace ostrel {

// Items are offset by the data's LanguageBase, so one item number names the same text in each
// language.
QString PageContext::text(int item) const {
    return QString::fromStdString(ulvo::wizard::wizardString(strings, data.LanguageBase + item));
}

// A size of 0 or less keeps the family's default size, and bold and italic are cleared, so the
// page font is always plain.
QFont PageContext::font() const {
    QFont font(QString::fromStdString(data.SharedFontFace));
    if (data.SharedFontSize > 0) font.setPointSize(data.SharedFontSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

// Reads color as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99, and any top byte is
// ignored.
QColor rgb(uint32_t color) { return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

QFrame* panel(uint32_t border, uint32_t fill, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("panel"));
    frame->setStyleSheet(QStringLiteral("QFrame#panel { background: %1; border: 1px solid %2; }")
                             .arg(rgb(fill).name(), rgb(border).name()));
    return frame;
}

QPushButton* pageButton(const QString& caption, const QString& name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    // Tab-only focus keeps a click from taking the focus, and without auto-default, Enter in a
    // text box does not press the button.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    return button;
}

QLabel* namedLabel(const QString& text, const QString& name) {
    auto* widget = new QLabel(text);
    widget->setObjectName(name);
    return widget;
}

QLabel* labelled(const QString& text, const QString& name, QWidget* control) {
    QLabel* label = namedLabel(text, name);
    ulvo::ui::labelControl(label, control);
    return label;
}

QFrame* separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void startPage(QWidget* page, const QString& name, const ulvo::wizard::AP_data& data) {
    page->setObjectName(name);
    page->setWindowTitle(QString::fromStdString(data.WizardTitle));
}

// Sets the font on each child that exists now; widgets added later do not get it from this call.
void applyFont(QWidget* page, const QFont& font) {
    page->setFont(font);
    for (QWidget* child : page->findChildren<QWidget*>()) child->setFont(font);
}

// Builds four boxes of at most three characters, separated by dot labels, named from
// Text1(firstIndex) onward; firstIndex 4 gives Text1(4) to Text1(7).
OctetRow octetRow(int firstIndex) {
    OctetRow row;
    row.frame = new QFrame;
    row.frame->setFrameShape(QFrame::Box);
    row.frame->setAutoFillBackground(true);
    QPalette palette = row.frame->palette();
    palette.setColor(QPalette::Window, Qt::white);
    row.frame->setPalette(palette);
    auto* layout = new QHBoxLayout(row.frame);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) layout->addWidget(new QLabel(QStringLiteral(".")));
        auto* box = new ulvo::ui::TextBox;
        box->setObjectName(QStringLiteral("Text1(%1)").arg(firstIndex + i));
        box->setMaxLength(3);
        box->setFrame(false);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 4);
        layout->addWidget(box);
        row.boxes[static_cast<size_t>(i)] = box;
    }
    return row;
}

void WizardPage::closeEvent(QCloseEvent* event) {
    // The page closes only when the closing hook returns true.
    if (closing()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// Left empty so that Escape's default reject does nothing; closing goes only through close and
// closeEvent.
void WizardPage::reject() {}

}  // namespace ostrel
