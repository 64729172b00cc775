#include "ui/drop_down_combo.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace ulvo::ui {

DropDownComboBox::DropDownComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // the edit part takes what is typed as it is
    connect(this, &QComboBox::activated, this, [this] {
        picked_ = true;
        emit selectionChanged();
    });
}

void DropDownComboBox::setItems(QStringList items) {
    std::sort(items.begin(), items.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    // Only the list changes: the edit text and its caret stay as they are.
    const QSignalBlocker blocker(this);
    const QString text = currentText();
    const int caret = lineEdit()->cursorPosition();
    clear();
    addItems(items);
    setCurrentIndex(-1);
    setEditText(text);
    lineEdit()->setCursorPosition(caret);
}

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
