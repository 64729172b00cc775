// Brissa: registers the access point the wireless card should use, once, after the card
// software is installed.
#include "firstrun/program.h"
#include "ui/command_line.h"

int main(int argc, char** argv) {
    ulvo::ui::answerCommandLine(
        argc, argv,
        {"Brissa",
         "registers the access point the wireless card should use, once, after the card software is installed"});
    return brissa::programMain(argc, argv);
}
