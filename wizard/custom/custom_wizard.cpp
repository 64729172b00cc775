/*
 * Creates and switches the custom wizard's pages one at a time and supplies the file dialogs of
 * SAVE CONFIG and LOAD. CustomWizard fills WizardServices with library calls and callbacks that
 * lead back to show(), the file dialogs and the program's end. show() retires the current page
 * with deleteLater and builds the next one, letting showOwnPage claim a page first. wizardPages
 * wraps a single CustomWizard, made at the first call, into the factory runWizard uses.
 */
#include "wizard/custom/custom_wizard.h"

#include <QApplication>
#include <QFileDialog>

#include <array>

#include "platform/machine.h"
#include "ui/qt_text.h"
#include "wizard/core/config_store.h"
#include "wizard/core/error_boxes.h"
#include "wizard/custom/apconfig_page.h"
#include "wizard/custom/closing_view.h"
#include "wizard/custom/mode_view.h"

namespace ostrel {
namespace {

constexpr int kFileFilter = 4042;
constexpr int kLoadTitle = 5006;
constexpr int kSaveTitle = 5007;

}  // namespace

ulvo::wizard::WizardContext::PageFactory wizardPages(std::function<void(CustomWizard& pages)> setup) {
    return [setup = std::move(setup)](ulvo::wizard::WizardContext& context) {
        // Static, so only the first call creates the wizard and runs setup; later calls reuse it.
        // It is parented to qApp.
        static CustomWizard* pages = nullptr;
        if (pages == nullptr) {
            pages = new CustomWizard(context.strings, context.data, context.libraries, context.messages,
                                     [&context] { context.runWaitDialog(QApplication::activeWindow()); }, qApp);
            pages->programEnds = [&context] { context.endProgram(); };
            pages->services().programEnded = [&context] { return context.ended(); };
            if (setup) setup(*pages);
        }
        // Every call restarts at the mode page.
        pages->showSelectMode();
        return pages->currentPage();
    };
}

std::string chooseConfigFile(const PageContext& context, QWidget* parent, bool save) {
    QFileDialog dialog(parent, context.text(save ? kSaveTitle : kLoadTitle),
                       QString::fromStdString(ulvo::plat::programFolder().string()));
    // The filter item holds the name and the pattern joined by "|".
    dialog.setNameFilter(context.text(kFileFilter).section(QLatin1Char('|'), 0, 0));
    dialog.setDefaultSuffix(QStringLiteral("cfg"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Cancel, or no file chosen, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

CustomWizard::CustomWizard(const ulvo::ui::StringTable& strings, ulvo::wizard::AP_data& data,
                           ulvo::wizard::ApLibraries& libraries, ulvo::ui::Messages& messages,
                           std::function<void()> runWaitDialog, QObject* parent)
    : QObject(parent), context_{strings, data}, services_{data, messages} {
    auto& s = services_;
    bindLibraryServices(s, libraries);
    s.runWaitDialog = std::move(runWaitDialog);
    // The dialogs are parented to whichever page is current when they open.
    s.chooseSaveFile = [this] { return chooseConfigFile(context_, current_, true); };
    s.chooseLoadFile = [this] { return chooseConfigFile(context_, current_, false); };
    s.show = [this](Page page) { show(page); };
    s.endProgram = [this] {
        if (current_) {
            current_->hide();
            current_->deleteLater();
        }
        programEnds();
    };
}

// current_ is a QPointer, so it is null once its page has been destroyed, and deleting null does
// nothing.
CustomWizard::~CustomWizard() { delete current_; }

void CustomWizard::showSelectMode() { show(Page::kSelectMode); }

void CustomWizard::show(Page page) {
    // The page that asked is still running its handler: it goes once that returns.
    if (current_) {
        current_->hide();
        current_->deleteLater();
    }
    if (showOwnPage) {
        // A null return falls through to this wizard's own pages.
        if (QWidget* own = showOwnPage(page, context_, services_)) {
            current_ = own;
            return;
        }
    }
    WizardPage* next = nullptr;
    switch (page) {
    case Page::kSelectMode: {
        auto* mode = new SelectModePage(context_, services_);
        next = mode;
        mode->show();
        // Made current before its core loads, so a show() requested during the load retires this
        // page.
        current_ = next;
        mode->core().load();
        return;
    }
    case Page::kApConfig: next = new ApConfigPage(context_, services_); break;
    case Page::kConfirm: next = new ConfirmView(context_, services_); break;
    case Page::kFinish: next = new FinishView(context_, services_); break;
    case Page::kIdPage:
    case Page::kPhoneMode:  // the basic wizard's pages; never asked for here
    case Page::kDslMode:
    // Asking for any of these ends the program instead of showing a page.
    case Page::kEnd: programEnds(); return;
    }
    current_ = next;
    next->show();
}

}  // namespace ostrel
