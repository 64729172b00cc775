/*
 * Carries one wizard run from start to end. runWizard sets up the application, the string table,
 * the message responder and the libraries, then builds a WizardContext and shows the ID page. From
 * there each page calls the context to open the next window. Pages are created with new and shown
 * as top-level windows, and the ID page's load decides whether that page is shown or deleted.
 * endProgram records the end so that runWizard can return before its event loop starts.
 */
#include "wizard/core/qt_wizard.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <stdexcept>

#include "ui/help_pages.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"
#include "wizard/core/qt_pages.h"
#include "ui/window_thread.h"

namespace ulvo::wizard {

WizardContext::WizardContext(const ui::StringTable& strings, ui::Messages& messages, ApLibraries& libraries,
                             StartFacts facts, PageFactory modePage)
    : strings(strings), messages(messages), libraries(libraries), facts(std::move(facts)), modePage_(std::move(modePage)) {}

QString WizardContext::text(int item) const {
    // On an English machine item 3 reads string 20003, which wizardString resolves to item 3 in
    // English.
    return QString::fromStdString(wizardString(strings, data.LanguageBase + item));
}

void WizardContext::showIdPage() {
    auto* page = new IdPageWindow(*this);
    // A page whose load fails is never shown, so it is deleted here and the run ends at once.
    if (!page->load()) {
        delete page;
        endProgram();
        return;
    }
    page->show();
}

void WizardContext::showChangeIpPage() {
    auto* page = new ChangeIpWindow(*this);
    page->load();
    page->show();
}

void WizardContext::showModePage() {
    // Without a factory from the wizard, the placeholder takes the mode page's place.
    QWidget* page = modePage_ ? modePage_(*this) : new ModePagePlaceholder(*this);
    page->show();
}

void WizardContext::runWaitDialog(QWidget* parent) {
    WaitDialog dialog(*this, parent);
    // exec blocks in the dialog's own event loop, so the caller resumes only after the operation
    // has ended and the dialog closed.
    dialog.exec();
}

void WizardContext::endProgram() {
    ended_ = true;
    // Before application.exec starts its loop, exit has no effect in Qt; ended_ is what lets
    // runWizard return 0 in that case.
    QCoreApplication::exit(0);
}

void applySharedFont(QWidget* page, const AP_data& data) {
    QFont font(QString::fromStdString(data.SharedFontFace), data.SharedFontSize);
    font.setBold(false);
    font.setItalic(false);
    // Every control takes its page's font, unless it was given one of its own.
    page->setFont(font);
}

void openHelp(const AP_data& data, int context, ui::Messages& messages) {
    const QString file = QString::fromStdString(data.HelpFile);
    if (ui::openHelpFile(file)) return;
    (void)context;  // a viewer of the file would open it at this topic
    // Reached only when the help file could not be opened.
    messages.beep();
}

int runWizard(int argc, char** argv, const std::string& applicationTitle, WizardContext::PageFactory modePage) {
    QApplication application(argc, argv);
    // The application object must exist before the window thread is marked and before any widget
    // or message box is made.
    ui::markWindowThread();
    QApplication::setApplicationName(QString::fromStdString(applicationTitle));
    const ui::StringTable strings = ui::loadStringTable(QStringLiteral("wizard"));
    ui::Messages messages(strings);
    ui::installQtResponder(messages);
    ui::installSystemTexts(strings.language());
    ApLibraries libraries;
    WizardContext context(strings, messages, libraries, machineStartFacts(applicationTitle), std::move(modePage));
    try {
        context.showIdPage();
        if (context.ended()) return 0;
        return application.exec();
    } catch (const std::runtime_error& e) {
        // A library that is not installed beside the program: nothing of the wizard works.
        std::fprintf(stderr, "%s: %s\n", applicationTitle.c_str(), e.what());
        return 1;
    }
}

}  // namespace ulvo::wizard
