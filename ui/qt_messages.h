// The responder a window program installs: real message boxes over the active window and
// the system's beep.
#pragma once

#include "ui/messages.h"

namespace ulvo::ui {

void installQtResponder(Messages& messages);

// The texts Qt itself shows (the boxes' Yes and No, an edit's menu) in the language of the
// program's table, as the system would give them.
void installSystemTexts(Language language);

}  // namespace ulvo::ui
