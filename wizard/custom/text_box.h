// A text box as the wizard pages' field behaviours see it: its text (ANSI bytes), the
// caret and selection, and the few properties the behaviours change. Two kinds stand
// behind it: the page's real edit (a QLineEdit, qt_field_binding.h) and ModelTextBox,
// a text box without a display that tests type into.
#pragma once

#include <string>

namespace ostrel {

class TextBox {
public:
    virtual ~TextBox() = default;

    virtual std::string text() const = 0;
    // A text set by the program. It is cut to the box's limit and, when it differs from
    // the text shown, raises the box's change event, as typing does.
    virtual void setText(const std::string& text) = 0;
    // The start of the selection, or the caret when nothing is selected.
    virtual int selStart() const = 0;
    virtual int selLength() const = 0;
    virtual void select(int start, int length) = 0;
    virtual bool enabled() const = 0;
    virtual void setLocked(bool locked) = 0;
    // Every character shown as "*".
    virtual void setMasked(bool masked) = 0;
    // Gives the box the focus; the box that had it loses it first.
    virtual void focus() = 0;

    void selectAll() { select(0, static_cast<int>(text().size())); }
    bool empty() const { return text().empty(); }
};

}  // namespace ostrel
