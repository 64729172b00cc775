// Brissa from start to end: the outside automation object's start call, the dialog, and
// the object's exit call.
#pragma once

#include "ui/messages.h"
#include "ui/string_table.h"

namespace brissa {

// The class of the outside automation object the program creates at start.
constexpr char kAutomationClassId[] = "{5B8E2F41-9C3A-4E7D-B216-7A0F4C9D3E58}";
constexpr int kAutomationStart = 1;
constexpr int kAutomationExit = 2;

// Runs the dialog modally; the program's exit code.
int runProgram(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages);

// The program from its start: the application, its texts and Qt's own in the machine's
// language, the boxes, then runProgram.
int programMain(int& argc, char** argv);

}  // namespace brissa
