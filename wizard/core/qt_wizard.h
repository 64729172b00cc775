// The wizards' Qt layer: the pages both wizards share (the ID page, the wait dialog, the
// temporary address page) as thin views over their cores, and the run of a wizard from
// its first page. Each page is a window of its own, as the wizards have always been; the
// program ends when its last page is gone.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "ui/messages.h"
#include "ui/string_table.h"
#include "wizard/core/ap_data.h"
#include "wizard/core/ap_libraries.h"
#include "wizard/core/startup.h"

namespace ulvo::wizard {

// What the pages of one run share.
class WizardContext {
public:
    // The page that follows a successful scan or address change (the connection-mode
    // page), made by the wizard; it is shown and owns itself (WA_DeleteOnClose).
    using PageFactory = std::function<QWidget*(WizardContext& context)>;

    WizardContext(const ui::StringTable& strings, ui::Messages& messages, ApLibraries& libraries, StartFacts facts,
                  PageFactory modePage = {});

    const ui::StringTable& strings;
    ui::Messages& messages;
    ApLibraries& libraries;
    AP_data data;
    StartFacts facts;

    QString text(int item) const;  // item n as string LanguageBase + n
    void showIdPage();
    void showChangeIpPage();
    void showModePage();
    // The wait dialog for data.CurrentOperation, modal over parent; returns when the
    // operation has ended.
    void runWaitDialog(QWidget* parent);
    // The program ends at once (the close question's OK, the administrator check).
    void endProgram();
    bool ended() const { return ended_; }

private:
    PageFactory modePage_;
    bool ended_ = false;
};

// The look every page shares: the shared font on the window and each of its controls.
void applySharedFont(QWidget* page, const AP_data& data);
// Twips of the pages' design (15 to a pixel on the screen they were drawn for).
constexpr int twips(int value) { return value / 15; }
// A page's HELP: the wizard's help file at the page's context. The file is a compiled
// help file that this desktop has no viewer for; without one the button only beeps.
void openHelp(const AP_data& data, int context, ui::Messages& messages);

// Runs a wizard built with applicationTitle against the libraries beside the program:
// the ID page first, then wherever its pages lead. The exit code.
int runWizard(int argc, char** argv, const std::string& applicationTitle, WizardContext::PageFactory modePage = {});

}  // namespace ulvo::wizard
