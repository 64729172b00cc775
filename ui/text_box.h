// The one text box of the suite's windows. Whatever way a character comes in (typing, a
// paste, a drop, an input method's commit), the change passes one check: a character the
// machine's code page cannot give back as itself (ui/code_page.h) is refused, the box keeps
// what it held and it beeps. What the program puts into the box is a text from outside,
// shown as its bytes read (setAnsiText), and is not judged: only what the user brings in is.
#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>

namespace ulvo::ui {

class Messages;

// Whether a change from before to after brings in only characters the code page gives back
// as themselves: the characters between the part the two texts begin with and the part
// they end with are judged.
bool changeRepresentable(const QString& before, const QString& after);

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    // A box whose refusal beeps as the program's messages do.
    explicit TextBox(Messages& messages, QWidget* parent = nullptr);
    // A box that beeps as a binding decides (setRefusalBeep); until then a refusal is silent.
    explicit TextBox(QWidget* parent = nullptr);

    void setRefusalBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    // The most characters the user may bring in (a paste of a longer text is refused
    // silently, as a typed character past the limit is dropped); a longer text the program
    // set stays, and the user may shorten it.
    void setTypedLengthLimit(int limit) { typedLimit_ = limit; }

private:
    class Check;
    friend class Check;

    std::function<void()> beep_;
    std::optional<int> typedLimit_;
    QString held_;  // the text the box held before the change being judged
};

}  // namespace ulvo::ui
