// The parameter pages' boxes as text boxes without a display, for tests of the page cores.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wizard/custom/model_text_box.h"
#include "wizard/custom/parameter_fields.h"

namespace ostrel_test {

// Model boxes for every box of the parameter pages, each with its limit.
inline void addModelBoxes(ostrel::ModelFocus& focus, ostrel::ParameterFields& fields,
                          std::vector<std::unique_ptr<ostrel::ModelTextBox>>& boxes) {
    auto add = [&](ostrel::FieldGroup& group, int index, int limit) {
        boxes.push_back(std::make_unique<ostrel::ModelTextBox>(focus, group, index, limit));
    };
    for (int i = 0; i < ostrel::box::kOctetBoxes; ++i) add(fields.text1, i, ostrel::box::kOctetLimit);
    add(fields.text2, ostrel::box::kPoolSize, ostrel::box::kPoolLimit);
    add(fields.text2, ostrel::box::kLease, ostrel::box::kLeaseLimit);
    for (int i = 0; i < 6; ++i) add(fields.text3, i, ostrel::box::kDialLimits[i]);
    add(fields.text4, 0, ostrel::box::kClientIdLimit);
    for (int i = 0; i < 5; ++i) add(fields.text5, i, ostrel::box::kPppoeLimits[i]);
}

// Replaces a box's text as a user would: into the box, everything selected, then typed
// (or deleted).
inline void retype(ostrel::TextBox& box, const std::string& text) {
    auto& model = static_cast<ostrel::ModelTextBox&>(box);
    model.focus();
    model.selectAll();
    if (text.empty()) {
        model.pressKey(ostrel::key::kDelete);
    } else {
        model.type(text);
    }
}

}  // namespace ostrel_test
