#include "panel/app/program.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <cstdio>

#include "panel/app/qt_desktop.h"
#include "panel/isp/isp_windows.h"
#include "panel/share/program_share.h"
#include "panel/window/panel_binding.h"
#include "panel/window/panel_window.h"
#include "platform/blocking.h"
#include "platform/single_instance.h"
#include "ui/program_images.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"
#include "ui/window_thread.h"

namespace wlumora {

int runProgram(QApplication& application) {
    // The lock is named by the program's base name, as a second start looks for it.
    ulvo::plat::SingleInstance instance(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
    if (instance.refused()) {
        // No lock, no telling whether another runs: the start ends rather than run beside it.
        std::fprintf(stderr, "WLumora: %s\n", instance.problem().c_str());
        return 1;
    }
    if (!instance.isFirst()) {
        instance.askFirstToComeForward();
        return 0;
    }
    // The thread is the window's until this run ends: a run started again in the same process
    // (the tests) takes its lock as a first start does.
    const ulvo::plat::MayNotWait windowThread;
    ulvo::ui::markWindowThread();

    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wlumora"));
    ulvo::ui::Messages messages(strings);
    ulvo::ui::installQtResponder(messages);
    ulvo::ui::installSystemTexts(strings.language());
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows that keep a task-bar button (dialogs, message boxes) show the program's icon.
    QApplication::setWindowIcon(ulvo::ui::programIcon(QStringLiteral("wlumora-tray"), QStringLiteral("wlumora")));

    QtDesktop desktop(messages, true);
    Panel panel(strings, desktop);
    panel.state().programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    PanelBinding binding(panel, desktop);
    PanelWindow view(panel.state(), binding, messages);
    panel.setWindowParts(&view);
    // The ISP list: the modem menu's entries, their dialog and the ISP list window, which
    // opens beside the panel window.
    isp::IspWindows ispWindows(panel.state(), strings, messages,
                               {[&panel](const std::string& topic) { panel.openHelp(topic); },
                                [&view] { view.bringToFront(); }});
    ispWindows.setOwner(&view);
    panel.setIspParts(&ispWindows);
    // The shared folder: started by the panel's creation, closed by its end.
    share::ProgramShare share(panel, strings, messages, &view);
    view.setShareParts(&share.parts());  // files dropped on the panel, its double click
    view.setIconPlace([&desktop] { return desktop.iconGeometry(); });
    desktop.attach(&panel);

    // A later start asks this one to come forward: the hidden main window would show
    // nothing, so the panel comes forward as a click on the icon brings it, shown when it
    // was hidden, with the window that stands in for the tray.
    QSocketNotifier requests(instance.requestDescriptor(), QSocketNotifier::Read);
    requests.setEnabled(instance.requestDescriptor() >= 0);
    QObject::connect(&requests, &QSocketNotifier::activated, [&] {
        if (instance.takeRequests() == 0) return;
        if (QWidget* window = desktop.trayWindow()) {
            window->raise();
            window->activateWindow();
        }
        if (!panel.destroyed()) panel.trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    });
    // Bound to the desktop, so the connection ends with this run's panel.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &desktop, [&] { panel.destroy(); });

    panel.create();
    // Without a tray, the panel opens from its small window at once.
    if (!desktop.usesTray()) panel.trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    const int code = application.exec();
    panel.destroy();
    return code;
}

}  // namespace wlumora
