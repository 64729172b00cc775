// The convention of the suite's windows: a core without Qt holds the rules (what a field
// accepts, when a button is enabled, what a button does) and the texts by string number;
// a thin Qt class builds the controls, names each one after its control identifier
// (objectName "1000" for control 1000, or the symbolic name where one is given), and
// forwards the controls' events to the core. Tests find the controls by those names.
#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace ulvo::ui {

QString controlName(int controlId);
// Sets the object name and returns the widget, for use while building a dialog.
template <typename Widget>
Widget* named(Widget* widget, int controlId) {
    widget->setObjectName(controlName(controlId));
    return widget;
}

// The label names the control it stands before: its buddy (the focus key and a screen
// reader's "labelled by"), and the control's accessible name is the label's text without
// its mnemonic mark and closing colon.
void labelControl(QLabel* label, QWidget* control);
// Makes every drop-down box's accessible name its label's (not the item it shows, as Qt's
// own interface gives it on Linux); labelControl calls it.
void nameComboBoxesByLabel();
// The words of a label as a name: no "&" marks, no colon, spaces or line breaks at its end.
QString labelWords(const QString& text);

// Runs the dialog modally to its own window and those it belongs to (its parent is blocked
// while it is up); every other window of the program keeps answering: a tray program's icons
// and their menus work while one of its boxes is up. The dialog's result.
int execOverOwner(QDialog& dialog);

// Dialog units of the widget's font: a quarter of the average character width across and
// an eighth of the character height down.
QSize dialogUnits(const QWidget* widget, int width, int height);

// The window's system menu: on this desktop its items live in the window's context menu.
// Adds a separator and the item (named after its command) unless the text is empty.
void addSystemMenuItem(QWidget* window, int command, const QString& text, std::function<void()> handler);

// Enter and Return press the window's default button, the one drawn as default, as they
// do in a dialog: a window that is not a QDialog has no one to do it. A push button that
// takes the focus (by Tab) is drawn as the default while it holds it. Install it once the
// window's default button is set. Keys a control takes itself never reach the window.
void pressDefaultButtonOnEnter(QWidget* window);

// Escape presses button, as it presses a dialog's Cancel; a window that is not a QDialog
// has no one to do it, and a wizard page's Escape is its CANCEL, which asks before the
// wizard ends. A hidden or disabled button takes nothing.
void pressOnEscape(QWidget* window, QAbstractButton* button);

// Tab into a group of option buttons lands on the chosen one, as the dialog manager moves
// it: only the chosen button (with none chosen, the first) is a Tab stop; a click still
// focuses any of them and the arrow keys still move within the group.
void tabToChosenOption(QButtonGroup* group);

// An edit whose changes go through a core's input rule: the rule gets the new ANSI text
// and gives back nothing to accept it or the text to put back.
using InputRule = std::function<std::optional<std::string>(const std::string& text)>;
struct InputRuleBinding {
    // Every change, also those the program makes (an edit control's change notice), or
    // only what the user types and pastes (a combo box's edit part).
    bool userEditsOnly = false;
    // Where the caret goes when a change is refused: one character before where the
    // change left it, or where it was.
    bool keepCaret = false;
};
void bindInputRule(QLineEdit* edit, InputRule rule, InputRuleBinding binding = {});

}  // namespace ulvo::ui
