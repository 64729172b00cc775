/*
 * Runs the program end to end: programMain sets up the Qt application, marks the window thread,
 * loads the string table, builds the message boxes over it and installs Qt's texts in the table's
 * language, then hands off to runProgram. runProgram brackets the dialog with the automation
 * object's start and exit calls, and the dialog's initialize() result decides whether exec() runs
 * at all.
 */
#include "firstrun/program.h"

#include <QApplication>

#include <memory>

#include "firstrun/brissa_dialog.h"
#include "ui/automation.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"
#include "ui/window_thread.h"

namespace brissa {

// create() may give null, so each call on the object is guarded.
int runProgram(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages) {
    // Without the object the program goes on as if it were not there.
    std::unique_ptr<ulvo::ui::AutomationObject> automation = ulvo::ui::AutomationObject::create(kAutomationClassId);
    if (automation) {
        automation->invoke(kAutomationStart,
                           {ulvo::ui::programInstanceHandle(), ulvo::ui::currentThreadId(), std::string()});
    }

    BrissaDialog dialog(strings, messages);
    // initialize() runs the card checks before any window shows; kEndDialog skips exec() but still
    // makes the exit call.
    switch (dialog.initialize()) {
    case Registration::Start::kEndProgram:
        return 0;  // the object is released without its exit call
    case Registration::Start::kEndDialog:
        break;
    case Registration::Start::kShow:
        dialog.exec();
        break;
    }
    if (automation) automation->invoke(kAutomationExit, {});
    return 0;
}

int programMain(int& argc, char** argv) {
    // The application must exist before any widget or string work; argc is taken by reference
    // because QApplication keeps a reference to it.
    QApplication application(argc, argv);
    ulvo::ui::markWindowThread();
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("brissa"));
    ulvo::ui::Messages messages(strings);
    ulvo::ui::installQtResponder(messages);
    ulvo::ui::installSystemTexts(strings.language());
    return runProgram(strings, messages);
}

}  // namespace brissa
