// The custom wizard's own pages from the mode page on: the mode page, the parameter pages,
// the confirmation and the finish page, one shown at a time, each created anew when it is
// shown and removed when the wizard moves on. The ID page (or the temporary address page)
// opens the mode page with showSelectMode(); the wizard core's wait dialog runs the upload
// and the exit pause.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/messages.h"
#include "ui/string_table.h"
#include "wizard/core/ap_data.h"
#include "wizard/core/ap_libraries.h"
#include "wizard/core/qt_wizard.h"
#include "wizard/custom/page_support.h"
#include "wizard/custom/wizard_services.h"

namespace ostrel {

class CustomWizard : public QObject {
public:
    CustomWizard(const ulvo::ui::StringTable& strings, ulvo::wizard::AP_data& data,
                 ulvo::wizard::ApLibraries& libraries, ulvo::ui::Messages& messages,
                 std::function<void()> runWaitDialog, QObject* parent = nullptr);
    ~CustomWizard() override;

    void showSelectMode();
    void show(Page page);
    QWidget* currentPage() const { return current_; }
    WizardServices& services() { return services_; }
    // The program ends: every page closes without further steps.
    std::function<void()> programEnds = [] {};
    // A wizard with pages of its own (the basic wizard's mode and account pages) makes,
    // shows and loads them here; null leaves the page to this wizard.
    std::function<QWidget*(Page page, const PageContext& context, WizardServices& services)> showOwnPage;

private:
    PageContext context_;
    WizardServices services_;
    QPointer<QWidget> current_;
};

// The wizard's pages from the mode page on, for runWizard: one set per run, made at the
// first call with setup applied (a wizard's own pages), shown again from the mode page when
// the address page or BACK asks for it.
ulvo::wizard::WizardContext::PageFactory wizardPages(std::function<void(CustomWizard& pages)> setup = {});

// The file dialogs of SAVE CONFIG and LOAD: the program's folder first, *.cfg files.
std::string chooseConfigFile(const PageContext& context, QWidget* parent, bool save);

}  // namespace ostrel
