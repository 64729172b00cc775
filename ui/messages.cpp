#include "ui/messages.h"

namespace ulvo::ui {

Messages::Messages(const StringTable& strings) : strings_(strings) {}

Answer Messages::show(int textNumber, int titleNumber, Icon icon, Buttons buttons, const std::string& appended) {
    MessageRequest request;
    request.textNumber = textNumber;
    request.titleNumber = titleNumber;
    request.text = strings_.text(textNumber) + appended;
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
