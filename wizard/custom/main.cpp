// Ostrel: the custom access point setup wizard. The shared pages come first; after the scan
// the custom wizard's own pages follow, from the connection-mode page on.
#include <QApplication>

#include "wizard/core/qt_wizard.h"
#include "wizard/custom/custom_wizard.h"

int main(int argc, char** argv) {
    return ulvo::wizard::runWizard(argc, argv, ulvo::wizard::kCustomTitle, [](ulvo::wizard::WizardContext& context) {
        // One set of pages per run; the address page or BACK may ask for the mode page again.
        static ostrel::CustomWizard* pages = nullptr;
        if (pages == nullptr) {
            pages = new ostrel::CustomWizard(context.strings, context.data, context.libraries, context.messages,
                                             [&context] { context.runWaitDialog(QApplication::activeWindow()); },
                                             qApp);
            pages->programEnds = [&context] { context.endProgram(); };
        }
        pages->showSelectMode();
        return pages->currentPage();
    });
}
