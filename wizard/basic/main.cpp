// Quenby: the basic access point setup wizard.
#include "wizard/core/qt_wizard.h"

int main(int argc, char** argv) { return ulvo::wizard::runWizard(argc, argv, ulvo::wizard::kBasicTitle); }
