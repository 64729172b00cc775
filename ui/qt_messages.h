// The responder a window program installs: real message boxes over the active window and
// the system's beep.
#pragma once

#include "ui/messages.h"

namespace ulvo::ui {

void installQtResponder(Messages& messages);

// The texts Qt itself shows (the boxes' Yes and No, an edit's menu) in the language of the
// program's table, as the system would give them, and the font of its dialogs: in Japanese
// a Japanese face for the whole text, so that the letters and digits between Japanese words
// come from the same font as the words around them, not from whichever face the fallback
// finds.
void installSystemTexts(Language language);

}  // namespace ulvo::ui
