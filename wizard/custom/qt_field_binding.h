// Binds a QLineEdit to a FieldGroup, so that the field behaviours act on a real edit. Qt
// differs from the forms runtime the behaviours were written for, and the binding evens
// that out on purpose:
// - one Qt key event is both key down and key press: the key runs the group's key down
//   first (a consumed key ends there), then its key press with the event's character; a
//   dropped character never reaches the edit, a changed one is typed instead;
// - a text the program sets raises the change event as typing does (textChanged, not
//   textEdited), and only when the text differs;
// - the edit's maximum length also cuts a text the program sets;
// - the focus events that Qt sends when a window or a popup takes the activation are no
//   got-focus or lost-focus of a box; and while a lost-focus behaviour runs (its error box
//   and its giving the focus back) the focus moves it makes raise no further events, as a
//   box that never got the focus never loses it.
// Buttons of the pages that act on the boxes' values take no focus when clicked, so no box
// loses the focus to them: the page checks what it needs before it acts.
#pragma once

#include <QObject>
#include <QString>

#include "wizard/custom/field_rules.h"
#include "wizard/custom/text_box.h"

class QLineEdit;
class QKeyEvent;

namespace ostrel {

class QtTextBox : public QObject, public TextBox {
    Q_OBJECT
public:
    // Owned by the edit; the group must outlive it.
    QtTextBox(FieldGroup& group, int index, QLineEdit* edit);

    QLineEdit* edit() const { return edit_; }

    std::string text() const override;
    void setText(const std::string& text) override;
    int selStart() const override;
    int selLength() const override;
    void select(int start, int length) override;
    bool enabled() const override;
    void setLocked(bool locked) override;
    void setMasked(bool masked) override;
    void focus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyEvent(QKeyEvent* event);

    FieldGroup& group_;
    int index_;
    QLineEdit* edit_;
};

// The edit is a ulvo::ui::TextBox; its refusals beep as the group's page does.
QtTextBox* bindTextBox(FieldGroup& group, int index, QLineEdit* edit);

// The virtual key code and the character code (0 for none) of a Qt key event.
int virtualKeyOf(const QKeyEvent& event);
int characterOf(const QKeyEvent& event);

}  // namespace ostrel
