// What the custom wizard's Qt pages share: the wizard's texts by item number, the shared
// font and panel colours, octet rows, and buttons that take no focus when clicked (so no
// box loses the focus to a button: the page checks what it needs before it acts).
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QString>

#include <array>
#include <functional>

#include "ui/string_table.h"
#include "wizard/core/ap_data.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ostrel {

// The wizard's string table in the language of the run, and the shared state.
struct PageContext {
    const ulvo::ui::StringTable& strings;
    ulvo::wizard::AP_data& data;

    QString text(int item) const;
    QFont font() const;
};

QColor rgb(uint32_t color);
// A panel of the pages: a rectangle with a border and a fill.
QFrame* panel(uint32_t border, uint32_t fill, QWidget* parent = nullptr);
QPushButton* pageButton(const QString& caption, const QString& name);
// A label the tests find by its object name.
QLabel* namedLabel(const QString& text, const QString& name);
// The same for the label of a control: it names the control (ulvo::ui::labelControl).
QLabel* labelled(const QString& text, const QString& name, QWidget* control);
// The etched separator above a page's buttons.
QFrame* separator();
// A page's name and the wizard's title as its caption.
void startPage(QWidget* page, const QString& name, const ulvo::wizard::AP_data& data);
// Every widget of the page in the shared font.
void applyFont(QWidget* page, const QFont& font);

// Four octet boxes in a white frame with dots between them, as the address rows show them.
struct OctetRow {
    QFrame* frame = nullptr;
    std::array<QLineEdit*, 4> boxes{};
};
OctetRow octetRow(int firstIndex);

// A page that tells the wizard when the user closes its window.
class WizardPage : public QDialog {
public:
    using QDialog::QDialog;
    // Asked when the user closes the window; true lets it close.
    std::function<bool()> closing = [] { return true; };

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape is no way out of a wizard page
};

}  // namespace ostrel
