// Quenby: the basic access point setup wizard. The shared pages come first; after the scan
// the basic wizard's own pages follow, then the shared confirmation and finish pages.
#include "ui/command_line.h"
#include "wizard/basic/basic_wizard.h"
#include "wizard/core/qt_wizard.h"

int main(int argc, char** argv) {
    ulvo::ui::answerCommandLine(argc, argv,
                                {"Quenby", "sets up an access point in a few steps (basic setup)"});
    return ulvo::wizard::runWizard(argc, argv, ulvo::wizard::kBasicTitle, ostrel::wizardPages(quenby::bindBasicPages));
}
