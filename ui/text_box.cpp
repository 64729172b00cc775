#include "ui/text_box.h"

#include <QValidator>

#include <algorithm>

#include "ui/messages.h"
#include "ui/qt_text.h"

namespace ulvo::ui {

bool changeRepresentable(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head)) ++head;
    // A character of two units counts whole: a change of its second unit brings it in.
    if (head > 0 && after.at(head - 1).isHighSurrogate()) --head;
    qsizetype tail = 0;
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) ++tail;
    if (tail > 0 && after.at(after.size() - tail).isLowSurrogate()) --tail;
    return representable(after.mid(head, after.size() - head - tail));
}

// Qt asks the validator about every change the user makes, by whatever way it came; a change
// it calls invalid is undone at once, caret and all, before anyone hears of it.
class TextBox::Check : public QValidator {
public:
    explicit Check(TextBox* box) : QValidator(box), box_(box) {}

    State validate(QString& input, int&) const override {
        if (!box_->isModified()) return Acceptable;  // the program's text
        if (box_->typedLimit_ && input.size() > std::max<qsizetype>(*box_->typedLimit_, box_->held_.size())) {
            return Invalid;
        }
        if (!changeRepresentable(box_->held_, input)) {
            if (box_->beep_) box_->beep_();
            return Invalid;
        }
        return Acceptable;
    }

private:
    TextBox* box_;
};

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    setValidator(new Check(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { held_ = text; });
}

TextBox::TextBox(Messages& messages, QWidget* parent) : TextBox(parent) {
    beep_ = [&messages] { messages.beep(); };
}

}  // namespace ulvo::ui
