// Fennick: writes the firmware it carries into one access point, carrying the access
// point's configuration over. One instance runs per user; a second start brings the first
// one's window forward and ends.
#include "ui/command_line.h"
#include "upgrade/program.h"

int main(int argc, char** argv) {
    ulvo::ui::answerCommandLine(
        argc, argv,
        {"Fennick",
         "writes the firmware it carries into an access point, keeping the access point's settings"});
    return fennick::programMain(argc, argv);
}
