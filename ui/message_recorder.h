// For tests of the programs: answers the boxes a program shows without a display and
// keeps what it showed and how often it beeped.
#pragma once

#include <deque>
#include <vector>

#include "ui/messages.h"

namespace ulvo::ui {

class MessageRecorder {
public:
    explicit MessageRecorder(Messages& messages) {
        messages.setResponder([this](const MessageRequest& request) { return respond(request); });
        messages.setBeeper([this] { ++beeps; });
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Answers for the next boxes, in order; without one a box gets its first button.
    void answerNext(Answer answer) { answers_.push_back(answer); }

    std::vector<int> textNumbers() const {
        std::vector<int> numbers;
        for (const MessageRequest& request : shown) numbers.push_back(request.textNumber);
        return numbers;
    }
    void clear() {
        shown.clear();
        beeps = 0;
    }

    std::vector<MessageRequest> shown;
    int beeps = 0;

private:
    Answer respond(const MessageRequest& request) {
        shown.push_back(request);
        if (!answers_.empty()) {
            const Answer answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return request.buttons == Buttons::kYesNo ? Answer::kYes : Answer::kOk;
    }

    std::deque<Answer> answers_;
};

}  // namespace ulvo::ui
