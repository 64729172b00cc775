// Ostrel: the custom access point setup wizard. The shared pages come first; after the scan
// the custom wizard's own pages follow, from the connection-mode page on.
#include "ui/command_line.h"
#include "wizard/core/qt_wizard.h"
#include "wizard/custom/custom_wizard.h"

int main(int argc, char** argv) {
    ulvo::ui::answerCommandLine(argc, argv,
                                {"Ostrel",
                                 "sets up an access point step by step, every setting at hand (custom setup)"});
    return ulvo::wizard::runWizard(argc, argv, ulvo::wizard::kCustomTitle, ostrel::wizardPages());
}
