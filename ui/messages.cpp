/*
 * Turns string numbers into a MessageRequest whose text and title come from the StringTable, then
 * hands it to the installed responder. show appends a suffix to the text, showFilled fills its
 * "%s" marks; both end in ask. Beeps go to the beeper in the same way.
 */
#include "ui/messages.h"

namespace ulvo::ui {

Messages::Messages(const StringTable& strings) : strings_(strings) {}

Answer defaultAnswer(const MessageRequest& request) {
    const bool second = request.defaultButton == DefaultButton::kSecond;
    switch (request.buttons) {
    case Buttons::kOk: return Answer::kOk;
    case Buttons::kOkCancel: return second ? Answer::kCancel : Answer::kOk;
    case Buttons::kYesNo: return second ? Answer::kNo : Answer::kYes;
    }
    // Reached only by a Buttons value outside the three named ones.
    return Answer::kOk;
}

Answer Messages::show(int textNumber, int titleNumber, Icon icon, Buttons buttons, const std::string& appended,
                      DefaultButton defaultButton) {
    return ask(textNumber, titleNumber, icon, buttons, defaultButton, strings_.text(textNumber) + appended);
}

Answer Messages::showFilled(int textNumber, int titleNumber, Icon icon, Buttons buttons,
                            const std::vector<std::string>& fills, DefaultButton defaultButton) {
    const std::string& pattern = strings_.text(textNumber);
    std::string text;
    size_t next = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        // Example: "Card %s on %s" with fills {"A"} gives "Card A on %s", because marks beyond the
        // fills stay as they are and surplus fills are ignored; ++at skips the "s".
        if (pattern.compare(at, 2, "%s") == 0 && next < fills.size()) {
            text += fills[next++];
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return ask(textNumber, titleNumber, icon, buttons, defaultButton, text);
}

Answer Messages::ask(int textNumber, int titleNumber, Icon icon, Buttons buttons, DefaultButton defaultButton,
                     std::string text) {
    MessageRequest request;
    request.textNumber = textNumber;
    request.titleNumber = titleNumber;
    request.text = std::move(text);
    request.title = strings_.text(titleNumber);
    request.icon = icon;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    // An empty std::function counts as no responder.
    return responder_ ? responder_(request) : defaultAnswer(request);
}

void Messages::beep() {
    if (beeper_) beeper_();
}

}  // namespace ulvo::ui
