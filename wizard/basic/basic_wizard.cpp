/*
 * Installs the basic wizard's page factory. For the mode page it builds and shows a BasicModeView.
 * For the phone and DSL pages it builds and shows one AccountView. For every other page it returns
 * nullptr.
 */
#include "wizard/basic/basic_wizard.h"

#include "wizard/basic/account_view.h"
#include "wizard/basic/basic_mode_view.h"

namespace quenby {

void bindBasicPages(ostrel::CustomWizard& pages) {
    pages.showOwnPage = [](ostrel::Page page, const ostrel::PageContext& context,
                           ostrel::WizardServices& services) -> QWidget* {
        switch (page) {
        case ostrel::Page::kSelectMode: {
            auto* view = new BasicModeView(context, services);
            view->show();
            view->core().load();
            return view;
        }
        case ostrel::Page::kPhoneMode:
        case ostrel::Page::kDslMode: {
            auto* view = new AccountView(context, services,
                                         page == ostrel::Page::kPhoneMode ? AccountKind::kPhone : AccountKind::kDsl);
            view->show();
            return view;
        }
        default: return nullptr;
        }
    };
}

}  // namespace quenby
