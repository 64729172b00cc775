// Fennick from its start: one instance per user, the application, its texts and Qt's own in
// the machine's language, and the main dialog, which a later start brings forward.
#pragma once

namespace fennick {

// The program's exit code. A later start asks the first to come forward and ends with 0.
int programMain(int& argc, char** argv);

}  // namespace fennick
