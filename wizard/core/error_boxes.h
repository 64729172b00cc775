// Every failed operation and refused value of the wizards is reported by one box whose
// text and title follow from the operation in hand and the error code; and the question
// asked before an encryption key is stored.
#pragma once

#include <cstdint>
#include <string>

#include "ui/messages.h"
#include "wizard/core/ap_data.h"

namespace ulvo::wizard {

struct OperationErrorRow {
    int text = 0;    // item number
    int second = 0;  // item number of the line after it, 0 for none
    bool withCode = false;  // ends with a line "Error Code : <ErrorCode>"
    int title = 0;
};

// The row for the operation and code. A pair without a row of its own gets the generic
// failure text with the code, under the program's title.
OperationErrorRow operationErrorRow(OperationKind operation, int32_t errorCode, bool isCustomWizard);
// The text the box shows below its first line, as Messages appends it.
std::string operationErrorAppendix(const OperationErrorRow& row, const ui::StringTable& strings, int32_t errorCode);

// `ShowOperationError`: the box for CurrentOperation and ErrorCode; returns once closed.
void ShowOperationError(const AP_data& data, ui::Messages& messages);

// `ConfirmKeyChange`: true when the user chose OK. key decides whether the key is empty;
// the text of a changed key shows data.WepKey, so that the user can give the other
// computers the same key.
bool ConfirmKeyChange(const std::string& key, const AP_data& data, ui::Messages& messages);

}  // namespace ulvo::wizard
