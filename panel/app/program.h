// WLumora from start to end: one instance per user, the card's station name, the panel
// with its tray icons and its windows, the event loop, and the panel's end.
#pragma once

#include <QApplication>

namespace wlumora {

// The program's exit code. A second start asks the first to come forward and ends with 0.
int runProgram(QApplication& application);

}  // namespace wlumora
