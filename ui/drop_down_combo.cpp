#include "ui/drop_down_combo.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QVariant>

#include <algorithm>

#include "ui/text_box.h"

namespace ulvo::ui {

namespace {

constexpr int kBytesRole = Qt::UserRole + 1;

}  // namespace

DropDownComboBox::DropDownComboBox(Messages& messages, QWidget* parent) : QComboBox(parent) {
    auto* edit = new TextBox(messages, this);
    // Connected before the combo box connects its own change notice, so that whoever hears
    // of a pick already reads the item's bytes. The combo box puts an item into the edit
    // part as the program's change, never the user's, and only once it made the item current.
    connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
        if (edit->isModified() || showsAnsiText(edit)) return;
        const int index = currentIndex();
        if (index >= 0 && itemText(index) == text) setAnsiText(edit, AnsiText(itemBytes(index)));
    });
    setLineEdit(edit);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // the edit part takes what is typed as it is
    connect(this, &QComboBox::activated, this, [this] {
        picked_ = true;
        emit selectionChanged();
    });
}

void DropDownComboBox::setItems(std::vector<AnsiText> items) {
    std::stable_sort(items.begin(), items.end(), [](const AnsiText& a, const AnsiText& b) {
        return QString::compare(a.shown(), b.shown(), Qt::CaseInsensitive) < 0;
    });
    // Only the list changes: the edit text and its caret stay as they are.
    const QSignalBlocker blocker(this);
    const QString text = currentText();
    const int caret = lineEdit()->cursorPosition();
    clear();
    for (const AnsiText& item : items) {
        addItem(item.shown(), QByteArray(item.bytes().data(), static_cast<qsizetype>(item.bytes().size())));
    }
    setCurrentIndex(-1);
    setEditText(text);
    lineEdit()->setCursorPosition(caret);
}

void DropDownComboBox::setItems(const std::vector<std::string>& bytes) {
    setItems(std::vector<AnsiText>(bytes.begin(), bytes.end()));
}

std::string DropDownComboBox::itemBytes(int index) const { return itemData(index).toByteArray().toStdString(); }

void DropDownComboBox::showPopup() {
    emit droppingDown();
    picked_ = false;
    open_ = true;
    QComboBox::showPopup();
}

void DropDownComboBox::hidePopup() {
    QComboBox::hidePopup();
    if (!open_) return;
    open_ = false;
    // The list closes before the combo box reports the pick that closed it, so whether
    // this was a cancel is known only once the event that closed it is done.
    QTimer::singleShot(0, this, [this] {
        if (!picked_ && !open_) emit selectionCancelled();
    });
}

}  // namespace ulvo::ui
