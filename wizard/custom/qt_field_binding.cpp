#include "wizard/custom/qt_field_binding.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

#include "ui/qt_text.h"
#include "ui/text_box.h"

namespace ostrel {
namespace {

// Lost-focus behaviours running now (all pages share the one user-interface thread).
int settling = 0;

bool activationFocus(const QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::MenuBarFocusReason;
}

}  // namespace

int virtualKeyOf(const QKeyEvent& event) {
    const int k = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? 96 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return key::kLeft;
    case Qt::Key_Up: return key::kUp;
    case Qt::Key_Right: return key::kRight;
    case Qt::Key_Down: return key::kDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return key::kDelete;
    case Qt::Key_Period: return keypad ? key::kDecimal : key::kPeriod;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    default: return 255;  // a key no behaviour tests
    }
}

int characterOf(const QKeyEvent& event) {
    const int k = event.key();
    if (k == Qt::Key_Backspace) return key::kBackspace;
    // Keys the dialog handles, or that type nothing into an edit control.
    if (k == Qt::Key_Delete || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab ||
        k == Qt::Key_Backtab || k == Qt::Key_Escape) {
        return 0;
    }
    // Control and a letter types that control character, as the system makes it.
    if (event.modifiers().testFlag(Qt::ControlModifier) && k >= Qt::Key_A && k <= Qt::Key_Z) return 1 + (k - Qt::Key_A);
    return ulvo::ui::typedCharacterCode(event.text());
}

QtTextBox::QtTextBox(FieldGroup& group, int index, QLineEdit* edit)
    : QObject(edit), group_(group), index_(index), edit_(edit) {
    group.add(index, *this);
    edit->installEventFilter(this);
    // Pasted or composed text passes no key press: the box itself refuses a character the
    // machine's code page cannot hold, with the page's beep.
    auto* box = qobject_cast<ulvo::ui::TextBox*>(edit);
    if (box == nullptr) qFatal("a page's box %s is no text box", qPrintable(edit->objectName()));
    box->setRefusalBeep([&group] { group.page().beep(); });
    connect(edit, &QLineEdit::textChanged, this, [this] { group_.changed(index_); });
}

QtTextBox* bindTextBox(FieldGroup& group, int index, QLineEdit* edit) { return new QtTextBox(group, index, edit); }


std::string QtTextBox::text() const { return ulvo::ui::ansiText(edit_); }

void QtTextBox::setText(const std::string& text) { ulvo::ui::setAnsiText(edit_, text); }

int QtTextBox::selStart() const { return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition(); }

int QtTextBox::selLength() const { return edit_->hasSelectedText() ? edit_->selectionLength() : 0; }

void QtTextBox::select(int start, int length) {
    if (length <= 0) {
        edit_->deselect();
        edit_->setCursorPosition(start);
    } else {
        edit_->setSelection(start, length);
    }
}

bool QtTextBox::enabled() const { return edit_->isEnabled(); }

void QtTextBox::setLocked(bool locked) { edit_->setReadOnly(locked); }

void QtTextBox::setMasked(bool masked) { edit_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }

void QtTextBox::focus() { edit_->setFocus(Qt::OtherFocusReason); }

bool QtTextBox::keyEvent(QKeyEvent* event) {
    int code = virtualKeyOf(*event);
    group_.keyDown(index_, code);
    if (code == 0) return true;
    const int typed = characterOf(*event);
    if (typed == 0) return false;
    int character = typed;
    group_.keyPress(index_, character);
    if (character == 0) return true;
    if (character == ulvo::ui::kNotInCodePage) {
        // A box without a character filter: the code page decides alone.
        group_.page().beep();
        return true;
    }
    if (character == typed) return false;
    if (!edit_->isReadOnly()) edit_->insert(ulvo::ui::characterOfCode(character));
    return true;
}

bool QtTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return false;
    switch (event->type()) {
    case QEvent::KeyPress: return keyEvent(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        if (settling == 0 && !activationFocus(static_cast<QFocusEvent*>(event))) group_.gotFocus(index_);
        return false;
    case QEvent::FocusOut:
        // Only a focus that moves on to another control of the page leaves the box; a
        // window being closed or destroyed clears it to nowhere.
        if (settling == 0 && !activationFocus(static_cast<QFocusEvent*>(event)) &&
            QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == edit_->window()) {
            ++settling;
            group_.lostFocus(index_);
            --settling;
        }
        return false;
    default: return false;
    }
}

}  // namespace ostrel
