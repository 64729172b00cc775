// For tests of the programs: answers the boxes a program shows without a display and
// keeps what it showed and how often it beeped.
#pragma once

#include <deque>
#include <optional>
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

    // Answers for the next boxes, in order; without one a box gets its default button, as
    // Return would press it.
    void answerNext(Answer answer) { answers_.push_back(answer); }
    // A standing answer to Yes/No boxes that no queued answer meets: a user who agrees.
    void answerQuestionsWith(std::optional<Answer> answer) { questions_ = answer; }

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
        if (questions_ && request.buttons == Buttons::kYesNo) return *questions_;
        return defaultAnswer(request);
    }

    std::deque<Answer> answers_;
    std::optional<Answer> questions_;
};

}  // namespace ulvo::ui
