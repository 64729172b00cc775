// Message boxes and beeps by string number, in one place. A program's cores ask through
// Messages; what answers is the responder: the program installs one that shows real boxes
// (ui/qt_messages.h), a test one that records the boxes and answers them without a display.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/string_table.h"

namespace ulvo::ui {

enum class Icon { kNone, kInformation, kWarning, kError, kQuestion };
enum class Buttons { kOk, kOkCancel, kYesNo };
enum class Answer { kOk, kCancel, kYes, kNo };
// The button that Return presses: the first (OK, Yes) or the second (Cancel, No).
enum class DefaultButton { kFirst, kSecond };

struct MessageRequest {
    int textNumber = 0;
    int titleNumber = 0;
    std::string text;   // UTF-8, with anything appended
    std::string title;
    Icon icon = Icon::kNone;
    Buttons buttons = Buttons::kOk;
    DefaultButton defaultButton = DefaultButton::kFirst;
};

// What the default button of request answers.
Answer defaultAnswer(const MessageRequest& request);

using Responder = std::function<Answer(const MessageRequest&)>;
using Beeper = std::function<void()>;

class Messages {
public:
    // Until a responder is installed every box is answered as if its default button was
    // pressed and beeps are silent.
    explicit Messages(const StringTable& strings);

    void setResponder(Responder responder) { responder_ = std::move(responder); }
    void setBeeper(Beeper beeper) { beeper_ = std::move(beeper); }
    const StringTable& strings() const { return strings_; }

    // A box with text textNumber (and appended, e.g. an error code) titled titleNumber.
    Answer show(int textNumber, int titleNumber, Icon icon, Buttons buttons = Buttons::kOk,
                const std::string& appended = {}, DefaultButton defaultButton = DefaultButton::kFirst);
    // The same with each "%s" of the text filled, in order, from fills.
    Answer showFilled(int textNumber, int titleNumber, Icon icon, Buttons buttons,
                      const std::vector<std::string>& fills, DefaultButton defaultButton = DefaultButton::kFirst);
    void beep();

private:
    Answer ask(int textNumber, int titleNumber, Icon icon, Buttons buttons, DefaultButton defaultButton,
               std::string text);

    const StringTable& strings_;
    Responder responder_;
    Beeper beeper_;
};

}  // namespace ulvo::ui
