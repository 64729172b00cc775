#include "ui/messages.h"

namespace ulvo::ui {

Messages::Messages(const StringTable& strings) : strings_(strings) {}

Answer Messages::show(int textNumber, int titleNumber, Icon icon, Buttons buttons, const std::string& appended) {
    return ask(textNumber, titleNumber, icon, buttons, strings_.text(textNumber) + appended);
}

Answer Messages::showFilled(int textNumber, int titleNumber, Icon icon, Buttons buttons,
                            const std::vector<std::string>& fills) {
    const std::string& pattern = strings_.text(textNumber);
    std::string text;
    size_t next = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern.compare(at, 2, "%s") == 0 && next < fills.size()) {
            text += fills[next++];
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return ask(textNumber, titleNumber, icon, buttons, text);
}

Answer Messages::ask(int textNumber, int titleNumber, Icon icon, Buttons buttons, std::string text) {
    MessageRequest request;
    request.textNumber = textNumber;
    request.titleNumber = titleNumber;
    request.text = std::move(text);
    request.title = strings_.text(titleNumber);
    request.icon = icon;
    request.buttons = buttons;
    if (responder_) return responder_(request);
    switch (buttons) {
    case Buttons::kOk:
    case Buttons::kOkCancel: return Answer::kOk;
    case Buttons::kYesNo: return Answer::kYes;
    }
    return Answer::kOk;
}

void Messages::beep() {
    if (beeper_) beeper_();
}

}  // namespace ulvo::ui
