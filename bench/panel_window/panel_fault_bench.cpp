// The window's thread of the panel while the lab misbehaves, each case against one full
// paint of the panel in the same run. In all but the plain Exit the modem's logger is
// running and the access point has fallen silent on SNMP while the logger's poll waits
// for it (Net-SNMP's own time-outs: a silent peer costs six seconds):
//   silent-refresh  the open panel's full refresh, every 61st tick, until it is applied;
//   link-lost       the link lost;
//   exit            Exit from the tray menu a second into the program's first refresh
//                   (the access point answering);
//   exit-silent     Exit during the full refresh;
//   session-switch  the console session leaving and coming back during a profile switch;
//   component-silent-start  the program started with the shared folder's component hung
//                   (icons_ms: from the start until the main icon shows; goal 1000 ms);
//   component-silent-exit   Exit once the component has fallen silent;
//   login-silent-start      the program started with the system bus's login manager hung
//                   (a bus of the benchmark's own; icons_ms as above);
//   toolbox-silent  the Tool Box button pressed while the full refresh waits on the silent
//                   access point: shown_ms until the Tool Box is shown, read_ms until its
//                   profiles are read and it takes clicks (goal: shown within 100 ms).
// Busy: the longest stretch of the window's thread from an event's delivery while it was
// idle to the end of the outermost delivery, or to where a nested loop (a menu's) waits
// again. After Exit also: until every window shown and the main icon are hidden or gone,
// and until the program has ended. Goal: no stretch above 50 ms; after Exit, windows and
// icons gone within 100 ms. PANEL_FAULT_DEBUG=1 prints every stretch above 5 ms, and
// PANEL_FAULT_DEBUG=stack also the window's thread's stack in every stretch beyond 60 ms,
// or PANEL_FAULT_STACK_MS.
//
// Each case runs in a process of its own with a lab of its own (the libraries keep their
// state per process, and Exit ends the program): without arguments the benchmark runs
// every case, all at once; with a case's name, that one. All but the session case run the
// program itself (runProgram), driven from a thread beside it as a user and the lab would
// drive it; the session case needs the panel's core in hand and builds the program's
// parts as the program does (the program follows the console's session only on systems
// that leave profiles to themselves).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/table_row.h"
#include "lab/lab_client.h"
#include "panel/app/program.h"
#include "panel/app/qt_desktop.h"
#include "panel/core/panel.h"
#include "panel/core/refresh_worker.h"
#include "panel/window/panel_binding.h"
#include "panel/window/panel_window.h"
#include "panel/window/profile_switch.h"
#include "panel/window/tool_frame.h"
#include "platform/clock.h"
#include "src/kavrel/kavrel.h"
#include "tests/support/lab_machine.h"
#include "tests/support/private_bus.h"
#include "ui/clock_timer.h"
#include "ui/messages.h"
#include "ui/qt_text.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using wlumora::PanelWindow;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The stretches in which the window's thread is busy: from the delivery of an event while
// the thread was idle to the end of the outermost delivery, or to the moment a nested loop
// (a menu's) goes back to wait. Only stretches that end while measuring count.
class BusyMeter {
public:
    explicit BusyMeter(QAbstractEventDispatcher* dispatcher) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { endStretch(); });
        if (qgetenv("PANEL_FAULT_DEBUG") == "stack") stacks_ = std::thread([this] { watchStacks(); });
    }
    ~BusyMeter() {
        ended_ = true;
        if (stacks_.joinable()) stacks_.join();
    }
    void enter() {
        if (!busy_) {
            since_ = Clock::now().time_since_epoch().count();
            busy_ = true;
        }
        ++depth_;
    }
    void leave() {
        if (--depth_ == 0) endStretch();
    }
    void endStretch() {
        if (!busy_) return;
        busy_ = false;
        const Clock::time_point since{Clock::duration(since_.load())};
        const double took = ms(Clock::now() - since);
        if (debug_ && took > 5) std::fprintf(stderr, "stretch %.1f ms at %.0f\n", took, ms(since - measuredFrom));
        if (measuring && took > longest) {
            longest = took;
            longestAt = ms(since - measuredFrom);
        }
    }
    void measure() {
        measuring = true;
        measuredFrom = Clock::now();
    }

    bool measuring = false;
    double longest = 0;
    double longestAt = 0;  // when the longest stretch began, ms after measuring began
    Clock::time_point measuredFrom = Clock::now();

private:
    // PANEL_FAULT_DEBUG=stack: where the window's thread is once a stretch has lasted
    // beyond the goal (or PANEL_FAULT_STACK_MS), once per stretch. A signal makes the
    // thread take its own stack, which this thread prints (addresses to read with
    // addr2line where the name is not exported).
    static void takeStack(int) {
        g_stackDepth = backtrace(g_stack, kStackRoom);
        g_stackTaken = true;
    }
    void watchStacks() {
        struct sigaction action {};
        action.sa_handler = takeStack;
        action.sa_flags = SA_RESTART;  // the thread's call goes on once its stack is taken
        sigaction(SIGUSR2, &action, nullptr);
        void* warm[1];
        backtrace(warm, 1);  // loads what backtrace needs before any signal
        int64_t shown = 0;
        while (!ended_) {
            std::this_thread::sleep_for(1ms);
            const int64_t since = since_.load();
            if (!busy_ || since == shown || Clock::now() - Clock::time_point{Clock::duration(since)} < stackAfter_) {
                continue;
            }
            shown = since;
            g_stackTaken = false;
            pthread_kill(window_, SIGUSR2);
            for (int i = 0; i < 1000 && !g_stackTaken; ++i) std::this_thread::sleep_for(100us);
            if (!g_stackTaken) continue;
            std::fprintf(stderr, "the window's thread, busy for more than %d ms:\n", static_cast<int>(stackAfter_.count()));
            backtrace_symbols_fd(g_stack, g_stackDepth, STDERR_FILENO);
        }
    }
    static constexpr int kStackRoom = 64;
    static inline void* g_stack[kStackRoom];
    static inline volatile sig_atomic_t g_stackDepth = 0;
    static inline std::atomic<bool> g_stackTaken{false};
    const pthread_t window_ = pthread_self();

    bool debug_ = !qEnvironmentVariableIsEmpty("PANEL_FAULT_DEBUG");
    const std::chrono::milliseconds stackAfter_{qEnvironmentVariableIntValue("PANEL_FAULT_STACK_MS") > 0
                                                    ? qEnvironmentVariableIntValue("PANEL_FAULT_STACK_MS")
                                                    : 60};
    std::atomic<bool> busy_{false};
    std::atomic<int64_t> since_{0};
    int depth_ = 0;
    std::atomic<bool> ended_{false};
    std::thread stacks_;
};

// The program's application object, with every event's delivery timed.
class MeteredApplication : public QApplication {
public:
    MeteredApplication(int& argc, char** argv) : QApplication(argc, argv), meter(QAbstractEventDispatcher::instance()) {}
    bool notify(QObject* receiver, QEvent* event) override {
        meter.enter();
        const bool taken = QApplication::notify(receiver, event);
        meter.leave();
        return taken;
    }
    BusyMeter meter;
};

// Runs work on the window's thread and waits for it, from the driving thread.
void onWindow(const std::function<void()>& work) {
    QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

void lab(const std::string& words) {
    const lab::Reply reply = lab::sendCommand(ulvo::test::splitWords(words));
    if (!reply.ok) std::fprintf(stderr, "lab %s: %s\n", words.c_str(), reply.text.c_str());
}

// Waits on the driving thread until check, run on the window's thread, holds.
bool waitFor(const std::function<bool()>& check, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        bool done = false;
        onWindow([&] { done = check(); });
        if (done) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

PanelWindow* panelWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* panel = qobject_cast<PanelWindow*>(widget)) return panel;
    }
    return nullptr;
}

QToolButton* trayButton(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("trayWindow")) {
            return widget->findChild<QToolButton*>(QLatin1String(name));
        }
    }
    return nullptr;
}

bool shown(QWidget* widget) { return widget != nullptr && widget->isVisible(); }

// One full paint of the shown panel, drawn and copied to the window: the median of 20.
double fullPaint() {
    PanelWindow* window = panelWindow();
    if (!shown(window)) return 0;
    std::vector<double> paints;
    const int before = window->fullPaints();
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        static_cast<QWidget*>(window)->repaint();
        paints.push_back(ms(Clock::now() - start));
    }
    std::sort(paints.begin(), paints.end());
    if (window->fullPaints() - before != 20) return -1;  // not a full paint each time
    return paints[paints.size() / 2];
}

// What one case found, printed as one line of key=value fields for the parent.
struct Result {
    double busy = 0;
    double busyAt = 0;
    double paint = 0;
    std::map<std::string, double> more;
    std::string note;
};

void print(const Result& r) {
    std::printf("result busy_ms=%.1f busy_at_ms=%.0f paint_ms=%.3f", r.busy, r.busyAt, r.paint);
    for (const auto& [key, value] : r.more) std::printf(" %s=%.1f", key.c_str(), value);
    if (!r.note.empty()) std::printf(" note=%s", r.note.c_str());
    std::printf("\n");
    std::fflush(stdout);
}

// The program as it runs, driven by drive on a thread of its own.
Result runTheProgram(QApplication& app, const std::function<void(Result&)>& drive) {
    Result result;
    std::thread driver([&] {
        // The program has made its windows and runs its event loop.
        waitFor([] { return panelWindow() != nullptr && trayButton("mainIcon") != nullptr; }, 30s);
        drive(result);
    });
    wlumora::runProgram(app);
    driver.join();
    return result;
}

// The driver's end of a case: the busy stretches taken, one paint measured, the program
// ended (how it ends is not measured here).
void finish(BusyMeter& meter, Result& result) {
    onWindow([&] {
        meter.measuring = false;
        result.busy = meter.longest;
        result.busyAt = meter.longestAt;
        result.paint = fullPaint();
    });
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// The program after its first refresh: the modem found and its logger running. The access
// point then falls silent on SNMP and the logger's next poll falls due (the clock moved past
// its minute), so the logger waits for an answer that does not come.
bool loggerWaits(Result& result, const std::function<bool()>& modemShown = [] { return shown(trayButton("modemIcon")); }) {
    if (!waitFor(modemShown, 30s)) {
        result.note = "no-modem-icon";
        return false;
    }
    std::this_thread::sleep_for(1500ms);  // the logger's first poll, answered
    lab("snmp fault 1 silence");
    ulvo::plat::moveClock(61s);
    std::this_thread::sleep_for(300ms);
    return true;
}

// Poll ticks on the machine's clock until a full refresh falls due (the open panel's every
// 61st tick), a second of clock and 20 ms of real time apart.
void ticksToRefresh() {
    for (int tick = 0; tick < 62; ++tick) {
        onWindow([] { ulvo::plat::moveClock(1s); });
        std::this_thread::sleep_for(20ms);
    }
}

// Exit as the user chooses it: a right click on the main icon, whose menu runs a loop of its
// own, and Exit chosen in it. From then on it watches every window shown and the main icon
// until they are hidden or gone, and the program until it has ended.
class ExitWatch : public QObject {
public:
    explicit ExitWatch(QApplication& app) : app_(app) { app_.installEventFilter(this); }
    ~ExitWatch() override { app_.removeEventFilter(this); }

    // On the window's thread.
    void chooseExit() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                windows_.emplace_back(widget);
                connect(widget, &QObject::destroyed, this, [this] { check(); });
            }
        }
        icon_ = trayButton("mainIcon");
        if (icon_ == nullptr) return;
        connect(icon_.data(), &QObject::destroyed, this, [this] { check(); });
        QTimer::singleShot(30, this, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() == wlumora::kCmdExit) {
                    chosen_ = Clock::now();
                    menu->setActiveAction(action);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &enter);
                    return;
                }
            }
        });
        const QPoint at = icon_->rect().center();
        QApplication::postEvent(icon_.data(), new QContextMenuEvent(QContextMenuEvent::Mouse, at, icon_->mapToGlobal(at)));
    }
    // Once the program has ended.
    void ended(Result& result) {
        const auto now = Clock::now();
        check();
        if (chosen_ == Clock::time_point{}) {
            result.note = "exit-not-chosen";
            return;
        }
        auto since = [&](Clock::time_point t) { return t == Clock::time_point{} ? -1.0 : ms(t - chosen_); };
        result.more["gone_ms"] = since(goneAt_);
        result.more["icons_gone_ms"] = since(iconGoneAt_);
        result.more["ended_ms"] = ms(now - chosen_);
    }

protected:
    // Whatever hides or destroys a window is seen as it happens.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy) check();
        return false;
    }

private:
    void check() {
        if (chosen_ == Clock::time_point{}) return;
        const auto now = Clock::now();
        if (iconGoneAt_ == Clock::time_point{} && !shown(icon_)) iconGoneAt_ = now;
        if (goneAt_ == Clock::time_point{} &&
            std::none_of(windows_.begin(), windows_.end(), [](const QPointer<QWidget>& w) { return shown(w); })) {
            goneAt_ = now;
        }
    }

    QApplication& app_;
    std::vector<QPointer<QWidget>> windows_;
    QPointer<QToolButton> icon_;
    Clock::time_point chosen_, goneAt_, iconGoneAt_;
};

// The program's end after Exit, with the busy stretches until then.
Result exitCase(QApplication& app, BusyMeter& meter, const std::function<bool(Result&)>& before) {
    ExitWatch watch(app);
    double paint = 0;
    Result result = runTheProgram(app, [&](Result& r) {
        if (!before(r)) {
            finish(meter, r);
            return;
        }
        onWindow([&] {
            paint = fullPaint();
            meter.measure();
            watch.chooseExit();
        });
    });
    meter.endStretch();
    watch.ended(result);
    if (result.paint == 0) result.paint = paint;
    if (result.busy == 0) {
        result.busy = meter.longest;
        result.busyAt = meter.longestAt;
    }
    return result;
}

// A full refresh while the access point is silent on SNMP and the logger waits for it; the
// poll ticks on at the machine's pace until the refresh has ended.
Result silentRefresh(QApplication& app, BusyMeter& meter) {
    return runTheProgram(app, [&](Result& result) {
        if (loggerWaits(result)) {
            onWindow([&] { meter.measure(); });
            ticksToRefresh();
            // The refresh asks the silent access point for its modem, finds none and takes
            // the modem icon away when it is applied.
            const auto start = Clock::now();
            if (!waitFor([] { return !shown(trayButton("modemIcon")); }, 60s)) result.note = "modem-icon-stayed";
            result.more["refresh_ms"] = ms(Clock::now() - start);
            std::this_thread::sleep_for(2s);
        }
        finish(meter, result);
    });
}

// The link lost while the logger waits for the silent access point.
Result linkLost(QApplication& app, BusyMeter& meter) {
    return runTheProgram(app, [&](Result& result) {
        if (loggerWaits(result)) {
            onWindow([&] { meter.measure(); });
            lab("world set ap.1.inRange 0");
            std::this_thread::sleep_for(8s);
            bool stayed = false;
            onWindow([&] { stayed = shown(trayButton("modemIcon")); });
            if (stayed) result.note = "modem-icon-stayed";
        }
        finish(meter, result);
    });
}

// Exit a second into the program's first refresh (its station scan, with the access point
// answering).
Result exitDuringRefresh(QApplication& app, BusyMeter& meter) {
    return exitCase(app, meter, [](Result&) {
        std::this_thread::sleep_for(1s);
        return true;
    });
}

// Exit during a full refresh that began while the logger waits for the silent access point.
Result exitDuringSilentRefresh(QApplication& app, BusyMeter& meter) {
    return exitCase(app, meter, [](Result& result) {
        if (!loggerWaits(result)) return false;
        ticksToRefresh();
        std::this_thread::sleep_for(100ms);
        return true;
    });
}

// The Tool Box button pressed while a full refresh waits on the silent access point.
Result toolBoxDuringSilentRefresh(QApplication& app, BusyMeter& meter) {
    return runTheProgram(app, [&](Result& result) {
        if (loggerWaits(result)) {
            onWindow([&] { meter.measure(); });
            ticksToRefresh();
            std::this_thread::sleep_for(300ms);  // into the refresh's question to the access point
            Clock::time_point pressed;
            onWindow([&] {
                pressed = Clock::now();
                panelWindow()->press(wlumora::hot::kToolBox);
            });
            if (!waitFor([] { return shown(panelWindow()->toolBox()); }, 60s)) result.note = "no-tool-box";
            result.more["shown_ms"] = ms(Clock::now() - pressed);
            if (!waitFor([] { return shown(panelWindow()->toolBox()) && !panelWindow()->toolBox()->reading(); }, 60s)) {
                result.note = "tool-box-unread";
            }
            result.more["read_ms"] = ms(Clock::now() - pressed);
            bool refreshEnded = false;
            onWindow([&] { refreshEnded = !shown(trayButton("modemIcon")); });
            if (refreshEnded) result.note = "refresh-ended-first";
        }
        finish(meter, result);
    });
}

// A profile switch from CONNECT, stepped as the profile dialog steps it, while the logger
// waits for the silent access point, with the console session leaving 300 ms after the
// switch's start and coming back 300 ms later; until the switch and the refreshes after it
// are over.
Result sessionDuringSwitch(QApplication&, BusyMeter& meter) {
    // A stored profile of the lab's access point in slot 2, the card on slot 1's.
    AccessPointProfile profile{};
    std::strcpy(profile.configName, "office");
    std::strcpy(profile.desiredSsid, "3a0b07");
    profile.ownChannel = 11;
    AddAccessPointList(&profile, 1);
    AddAccessPointList(&profile, 2);
    SelAccessPointList(1);

    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    wlumora::QtDesktop desktop(messages, false);
    wlumora::Panel panel(strings, desktop);
    wlumora::PanelBinding binding(panel, desktop);
    PanelWindow window(panel.state(), binding, messages);
    panel.setWindowParts(&window);
    desktop.attach(&panel);
    panel.create();
    panel.trayMessage(wlumora::TrayIconId::kMain, wlumora::TrayEvent::kDoubleClick);

    Result result;
    std::unique_ptr<wlumora::ProfileSwitch> profileSwitch;
    std::function<void(std::optional<std::chrono::milliseconds>)> step = [&](std::optional<std::chrono::milliseconds> wait) {
        if (!wait) return;
        ulvo::ui::ClockTimer::singleShot(*wait, &window, [&] { profileSwitch->step(step); });
    };
    std::thread driver([&] {
        if (!loggerWaits(result, [&] { return !panel.refreshing() && desktop.iconVisible(wlumora::TrayIconId::kModem); })) {
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            return;
        }
        onWindow([&] {
            meter.measure();
            profileSwitch = std::make_unique<wlumora::ProfileSwitch>(window, messages, 1);
            profileSwitch->start(step);
        });
        std::this_thread::sleep_for(300ms);
        onWindow([&] { panel.sessionChange(wlumora::SessionChange::kConsoleDisconnect); });
        std::this_thread::sleep_for(300ms);
        onWindow([&] { panel.sessionChange(wlumora::SessionChange::kConsoleConnect); });
        if (!waitFor([&] { return profileSwitch->outcome() != wlumora::ProfileSwitch::Outcome::kRunning; }, 30s)) {
            result.note = "switch-unfinished";
        }
        waitFor([&] { return !panel.refreshing(); }, 30s);
        std::this_thread::sleep_for(2s);  // the poll ticks after the switch
        onWindow([&] {
            meter.measuring = false;
            result.busy = meter.longest;
            result.busyAt = meter.longestAt;
            result.paint = fullPaint();
            if (profileSwitch->outcome() != wlumora::ProfileSwitch::Outcome::kLinked) result.note = "not-linked";
        });
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    driver.join();
    panel.setWindowParts(nullptr);
    panel.destroy();
    return result;
}

// The program started while a peer answers nothing: how long until its main icon shows,
// and the window's thread meanwhile.
Result silentAtStart(QApplication& app, BusyMeter& meter) {
    const auto start = Clock::now();
    meter.measure();
    return runTheProgram(app, [&](Result& result) {
        result.more["icons_ms"] = ms(Clock::now() - start);
        std::this_thread::sleep_for(1s);
        finish(meter, result);
    });
}

// Exit once the shared folder's component has fallen silent.
Result exitComponentSilent(QApplication& app, BusyMeter& meter) {
    return exitCase(app, meter, [](Result&) {
        std::this_thread::sleep_for(1s);
        lab("p2p silent on");
        std::this_thread::sleep_for(200ms);
        return true;
    });
}

// A login manager that takes every call and answers none.
class SilentLogin1 : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

const std::vector<std::string> kCases = {"silent-refresh",         "link-lost",
                                         "exit",                   "exit-silent",
                                         "session-switch",         "component-silent-start",
                                         "component-silent-exit",  "login-silent-start",
                                         "toolbox-silent"};

int runCase(const std::string& name, int argc, char** argv) {
    // Net-SNMP's own time-outs, as the program meets them (a silent peer costs 6 s). The
    // session is followed only on systems that leave profiles to themselves.
    const bool login = name == "login-silent-start";
    ulvo::test::LabMachine machine({.windows = login ? "xp" : "2000", .snmpTimeout = -1, .snmpRetries = -1});
    machine.ctl("ap stations 1 ULVOPC alpha beta gamma delta");
    std::optional<ulvo::test::PrivateBus> bus;
    if (login) {
        bus.emplace();
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus->address().c_str(), 1);
    }
    if (name == "component-silent-start") machine.ctl("p2p silent on");
    MeteredApplication app(argc, argv);
    SilentLogin1 login1;
    if (login) {
        QDBusConnection manager = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "login1");
        manager.registerService(QStringLiteral("org.freedesktop.login1"));
        manager.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &login1);
    }
    BusyMeter& meter = app.meter;
    Result result;
    if (name == "silent-refresh") {
        result = silentRefresh(app, meter);
    } else if (name == "link-lost") {
        result = linkLost(app, meter);
    } else if (name == "exit") {
        result = exitDuringRefresh(app, meter);
    } else if (name == "exit-silent") {
        result = exitDuringSilentRefresh(app, meter);
    } else if (name == "session-switch") {
        result = sessionDuringSwitch(app, meter);
    } else if (name == "component-silent-start" || name == "login-silent-start") {
        result = silentAtStart(app, meter);
    } else if (name == "component-silent-exit") {
        result = exitComponentSilent(app, meter);
    } else if (name == "toolbox-silent") {
        result = toolBoxDuringSilentRefresh(app, meter);
    } else {
        std::fprintf(stderr, "unknown case %s\n", name.c_str());
        return 2;
    }
    print(result);
    // The program itself ends here without waiting; the benchmark waits for what it left
    // running (a job let go, the logging workers) before its lab goes.
    wlumora::RefreshWorker::waitForLetGoJobs();
    ModemLoggingThreadStop();
    PPPoELoggingThreadStop();
    return 0;
}

// The fields of a child's result line.
std::map<std::string, std::string> fieldsOf(const std::string& output) {
    const size_t at = output.rfind("result ");
    if (at == std::string::npos) return {};
    const size_t end = output.find('\n', at);
    return ulvo::test::parseFields(output.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7));
}

// One case running in a child process of its own.
struct Child {
    std::string name;
    pid_t pid = -1;
    int output = -1;  // the child's standard output
};

Child startChild(const std::string& name) {
    Child child{name};
    int out[2];
    if (pipe(out) != 0) return child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "panel_fault_bench", "--case", name.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    child.output = out[0];
    return child;
}

// Waits for the child's end; its result line, or nothing.
std::map<std::string, std::string> collect(const Child& child) {
    if (child.pid < 0) return {};
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(child.output, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(child.output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "case %s: status %d\n", child.name.c_str(), status);
    }
    return fieldsOf(text);
}

double number(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto it = fields.find(key);
    return it == fields.end() ? -1 : std::atof(it->second.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0) return runCase(argv[2], 1, argv);
    std::vector<std::string> cases = kCases;
    if (argc == 2) cases = {argv[1]};
    std::printf("the window's thread, busy at once at most (goal: 50 ms), against one full paint of the panel;\n"
                "after Exit: windows and icons gone (goal: 100 ms) and the program ended, from the choice of Exit\n");
    std::printf("%-15s %10s %9s %9s  %s\n", "case", "busy ms", "paint ms", "ratio", "more (ms)");
    // The cases run side by side, each in its own process with its own lab: nearly all of each
    // is waiting for Net-SNMP's time-outs, which a case one after another would add up.
    std::vector<Child> children;
    for (const std::string& name : cases) children.push_back(startChild(name));
    for (const Child& child : children) {
        const std::string& name = child.name;
        auto fields = collect(child);
        const double busy = number(fields, "busy_ms");
        const double paint = number(fields, "paint_ms");
        std::printf("%-15s %10.1f %9.3f %9.0f ", name.c_str(), busy, paint, paint > 0 ? busy / paint : 0.0);
        const double gone = number(fields, "gone_ms"), ended = number(fields, "ended_ms");
        const double windowShown = number(fields, "shown_ms");
        for (const char* key : {"busy_ms", "paint_ms"}) fields.erase(key);
        for (const auto& [key, value] : fields) std::printf(" %s=%s", key.c_str(), value.c_str());
        std::printf("\n");
        std::fflush(stdout);
        const bool exits = gone >= 0;
        char figure[160];
        std::snprintf(figure, sizeof figure, "busy %.1f ms; a paint %.3f ms", busy, paint);
        std::string text = figure;
        if (exits) {
            std::snprintf(figure, sizeof figure, "; windows and icons gone %.1f ms, the program ended %.1f ms", gone, ended);
            text += figure;
        }
        const bool asksWindow = windowShown >= 0;
        if (asksWindow) {
            std::snprintf(figure, sizeof figure, "; the window asked for shown %.1f ms", windowShown);
            text += figure;
        }
        std::string goal = "busy at most 50 ms";
        if (exits) goal += "; windows and icons gone within 100 ms";
        if (asksWindow) goal += "; the window asked for shown within 100 ms";
        ulvo::bench::printRow("the window's thread under the lab's faults: " + name + " (panel_fault_bench)",
                              "one full paint of the panel", goal, text,
                              ulvo::bench::goalMet(busy >= 0 && busy <= 50 && (!exits || gone <= 100) &&
                                                   (!asksWindow || windowShown <= 100)));
    }
    return 0;
}
