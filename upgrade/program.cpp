#include "upgrade/program.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>

#include "platform/single_instance.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"
#include "upgrade/fennick_dialog.h"
#include "ui/window_thread.h"

namespace fennick {

int programMain(int& argc, char** argv) {
    // By a fixed name, not the program file's: a copy or a link of it is the same program.
    ulvo::plat::SingleInstance instance(kInstanceName);
    if (instance.refused()) {
        // No lock, no telling whether another runs: the start ends rather than run beside it.
        std::fprintf(stderr, "Fennick: %s\n", instance.problem().c_str());
        return 1;
    }
    if (!instance.isFirst()) {
        instance.askFirstToComeForward();
        return 0;
    }
    QApplication application(argc, argv);
    ulvo::ui::markWindowThread();
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("fennick"));
    ulvo::ui::Messages messages(strings);
    ulvo::ui::installQtResponder(messages);
    ulvo::ui::installSystemTexts(strings.language());

    FennickDialog dialog(strings, messages);
    if (instance.requestDescriptor() >= 0) {
        auto* notifier = new QSocketNotifier(instance.requestDescriptor(), QSocketNotifier::Read, &dialog);
        QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&instance, &dialog] {
            if (instance.takeRequests() > 0) {
                dialog.showNormal();
                dialog.raise();
                dialog.activateWindow();
            }
        });
    }
    dialog.initialize();
    return dialog.exec();
}

}  // namespace fennick
