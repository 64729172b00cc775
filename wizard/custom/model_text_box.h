// A text box without a display that behaves as the forms runtime's: typing runs key down,
// then key press, then edits the text at the caret (within the box's limit, not in a
// locked box), then the change event; a text set by the program is cut to the limit and
// raises the change event when it differs. The focus moves within one ModelFocus, losing
// box first. Tests of the field behaviours type into these; the wizards' page cores can
// run on them too.
#pragma once

#include <string>

#include "wizard/custom/field_rules.h"
#include "wizard/custom/text_box.h"

namespace ostrel {

class ModelTextBox;

// Which box of a page has the focus.
class ModelFocus {
public:
    ModelTextBox* focused() const { return focused_; }
    void moveTo(ModelTextBox* box);
    // The focus leaves the boxes (to a button, say) and the focused box loses it.
    void leave() { moveTo(nullptr); }

private:
    friend class ModelTextBox;
    ModelTextBox* focused_ = nullptr;
    int settling_ = 0;
};

class ModelTextBox : public TextBox {
public:
    ModelTextBox(ModelFocus& focus, FieldGroup& group, int index, int maxLength = 0);
    ~ModelTextBox() override;
    ModelTextBox(const ModelTextBox&) = delete;
    ModelTextBox& operator=(const ModelTextBox&) = delete;

    std::string text() const override { return text_; }
    void setText(const std::string& text) override;
    int selStart() const override { return selStart_; }
    int selLength() const override { return selLength_; }
    void select(int start, int length) override;
    bool enabled() const override { return enabled_; }
    void setLocked(bool locked) override { locked_ = locked; }
    void setMasked(bool masked) override { masked_ = masked; }
    void focus() override { focus_.moveTo(this); }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool locked() const { return locked_; }
    bool masked() const { return masked_; }
    bool hasFocus() const { return focus_.focused() == this; }
    int maxLength() const { return maxLength_; }

    // What the user does. Each key goes to the box that has the focus when it is pressed
    // (this box, given the focus first when it lacks it).
    void type(char character);
    void type(const std::string& characters);
    void backspace();
    void pressKey(int virtualKey);  // a key without a character: Delete, the arrows
    void paste(const std::string& text);
    void placeCaret(int position) { select(position, 0); }

private:
    friend class ModelFocus;
    void replaceSelection(const std::string& inserted);
    void assign(const std::string& text);

    ModelFocus& focus_;
    FieldGroup& group_;
    int index_;
    int maxLength_;
    std::string text_;
    int selStart_ = 0;
    int selLength_ = 0;
    bool enabled_ = true;
    bool locked_ = false;
    bool masked_ = false;
};

// The virtual key code of a key that types a character.
int virtualKeyOf(char character);

}  // namespace ostrel
