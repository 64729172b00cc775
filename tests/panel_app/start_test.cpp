// WLumora's start and run as the program does them, in this process against the lab: the
// font of the Japanese windows, the commands behind the tray menus' items, and the console
// session followed as it leaves and comes back.
#include <stdlib.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
// The test's clicks come as the window system's: a window blocked by a box takes none.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "panel/app/program.h"
#include "panel/app/qt_desktop.h"
#include "panel/app/session_watch.h"
#include "panel/isp/isp_list.h"
#include "panel/window/panel_window.h"
#include "platform/blocking.h"
#include "tests/support/env_var.h"
#include "tests/support/private_bus.h"
#include "tests/support/lab_test.h"
#include "ui/qt_text.h"

namespace {

using wlumora::SessionChange;
using wlumora::TrayIconId;
using wlumora::TrayOperation;

QApplication& application() {
    static int argc = 1;
    static char name[] = "WLumora";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The window that stands in for the tray, once the panel has added its icon.
QWidget* shownTrayWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("trayWindow") && w->isVisible()) return w;
    }
    return nullptr;
}

// The tray menu that holds the item, filled as it is when it opens.
QAction* menuItem(const QString& menuMark, const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (menu == nullptr) continue;
        emit menu->aboutToShow();
        const QList<QAction*> actions = menu->actions();
        const auto has = [&](const QString& t) {
            return std::any_of(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == t; });
        };
        if (!has(menuMark)) continue;
        for (QAction* a : actions) {
            if (a->text() == text) return a;
        }
    }
    return nullptr;
}

class StartTest : public ulvo::test::LabTest {
protected:
    // Runs the program to its end; once its icon shows, whileRunning runs in its event loop.
    // The exit code, or nothing when it still ran after a while (it is then ended).
    std::optional<int> runUntilEnd(const std::function<void()>& whileRunning) {
        QApplication& app = application();
        bool started = false;
        bool late = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (started || shownTrayWindow() == nullptr) return;
            started = true;
            whileRunning();
        });
        poll.start(10);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            late = true;
            QCoreApplication::quit();
        });
        deadline.start(20000);
        const int code = wlumora::runProgram(app);
        EXPECT_TRUE(started) << "the panel showed its icon";
        if (late) return std::nullopt;
        return code;
    }
};

// The windows follow the system's language: the Japanese font, and the texts Qt draws itself
// (the buttons of its boxes) in Japanese. Without a tray the panel opens at once.
TEST_F(StartTest, TheWindowsTakeTheJapaneseFontAndTextsOnAJapaneseSystem) {
    const struct Case {
        int locale;
        QStringList families;  // of the application's font
        const char* cancel;    // Qt's own text of a Cancel button
    } cases[] = {
        {1033, QFont().families(), "Cancel"},
        {1041, {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")}, "キャンセル"},
    };
    for (const Case& c : cases) {
        startLab({.windows = "2000", .locale = c.locale});
        QApplication::setFont(QFont());
        QStringList families;
        QString cancel;
        bool panelShown = false;
        const std::optional<int> code = runUntilEnd([&] {
            families = QApplication::font().families();
            cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
            for (QWidget* w : QApplication::topLevelWidgets()) {
                panelShown |= qobject_cast<wlumora::PanelWindow*>(w) != nullptr && w->isVisible();
            }
            QCoreApplication::quit();
        });
        EXPECT_EQ(code, 0) << c.locale;
        EXPECT_EQ(families, c.families) << c.locale;
        EXPECT_EQ(cancel, QString::fromUtf8(c.cancel)) << c.locale;
        EXPECT_TRUE(panelShown) << c.locale;
    }
    QApplication::setFont(QFont());
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
    }
}

// Each menu's Exit ends the program: an item carries its command. The modem menu lists the
// user's ISP entries.
TEST_F(StartTest, EachTrayMenusExitEndsTheProgram) {
    // A mark of each menu: the wireless menu's first fixed item, the modem menu's connect.
    for (const char* menu : {"Vendelo Setup", "To Connect"}) {
        startLab({.windows = "xp"});
        const ulvo::test::EnvVar data("XDG_DATA_HOME", (lab().folder() / "data").c_str());
        const wlumora::isp::IspEntry entry = wlumora::isp::entryOf({"LabISP", "lab@isp", "", "5550199", ""});
        ASSERT_EQ(wlumora::isp::writeIspFile(wlumora::isp::defaultListFolder(),
                                             wlumora::isp::encodeIspFile(&entry, 1).value()),
                  ulvo::plat::WholeWrite::kWritten);
        bool found = false;
        bool ispListed = false;
        const std::optional<int> code = runUntilEnd([&] {
            ispListed = menuItem(QStringLiteral("To Connect"), QStringLiteral("1. LabISP")) != nullptr;
            // The modem menu's own items come first: its mark is no item of the other.
            QAction* exit = menuItem(QString::fromUtf8(menu), QStringLiteral("Exit"));
            found = exit != nullptr;
            if (exit != nullptr) exit->trigger();
        });
        EXPECT_TRUE(found) << menu;
        EXPECT_TRUE(ispListed) << menu;
        EXPECT_EQ(code, 0) << menu << ": Exit ended the program";
    }
}

// A box opened from a tray menu is up: a right click on the main icon still opens its menu,
// and Exit chosen there ends the program.
TEST_F(StartTest, ExitChosenWhileABoxIsUpEndsTheProgram) {
    const struct Case {
        const char* box;
        const char* menuMark;  // an item of the menu that opens it
        const char* item;
    } cases[] = {
        {"the about box", "Vendelo Setup", "Version"},
        {"the shared folder's settings", "Vendelo Setup", "Vendelo Setup"},
        {"the ISP dialog", "To Connect", "1. "},
        {"the profile dialog", "Vendelo Setup", "1. "},
    };
    for (const Case& c : cases) {
        startLab({.windows = "2000"});
        const ulvo::test::EnvVar data("XDG_DATA_HOME", (lab().folder() / "data").c_str());
        bool boxUp = false;
        bool menuShown = false;
        QTimer user;   // waits for the box, then right-clicks
        QTimer chooser;  // runs in the menu's own loop: chooses Exit
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            menuShown = true;
            for (QAction* a : menu->actions()) {
                if (a->text() != QStringLiteral("Exit")) continue;
                chooser.stop();
                menu->hide();
                a->trigger();
                return;
            }
        });
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == nullptr) return;
            user.stop();
            boxUp = true;
            auto* icon = shownTrayWindow()->findChild<QToolButton*>(QStringLiteral("mainIcon"));
            ASSERT_NE(icon, nullptr);
            chooser.start(10);
            QTest::mouseClick(icon, Qt::RightButton, {}, icon->rect().center());
        });
        const std::optional<int> code = runUntilEnd([&] {
            QAction* opener = menuItem(QString::fromUtf8(c.menuMark), QString::fromUtf8(c.item));
            ASSERT_NE(opener, nullptr) << c.box;
            opener->trigger();
            user.start(10);
        });
        EXPECT_TRUE(boxUp) << c.box;
        EXPECT_TRUE(menuShown) << c.box << ": the right click opened the menu";
        EXPECT_EQ(code, 0) << c.box << ": Exit ended the program";
    }
}

// The session's state as logind reports it: each change is passed on once, as the console
// leaving or coming back, so that the panel follows the link again after a switch.
TEST(SessionWatchTest, EachChangeOfTheSessionsStateIsReportedOnce) {
    application();
    std::vector<SessionChange> reported;
    wlumora::SessionWatch watch([&](SessionChange change) { reported.push_back(change); });
    for (bool active : {true, false, false, true, true, false}) watch.activeChanged(active);
    EXPECT_EQ(reported, (std::vector<SessionChange>{SessionChange::kConsoleDisconnect, SessionChange::kConsoleConnect,
                                                    SessionChange::kConsoleDisconnect}));

    // What logind sends: only the session's own Active property counts.
    reported.clear();
    const struct Signal {
        const char* interfaceName;
        QVariantMap changed;
    } signals_[] = {
        {"org.freedesktop.login1.Session", {{"Active", true}}},
        {"org.freedesktop.login1.Seat", {{"Active", false}}},
        {"org.freedesktop.login1.Session", {{"IdleHint", false}}},
        {"org.freedesktop.login1.Session", {{"IdleHint", true}, {"Active", false}}},
    };
    for (const Signal& s : signals_) {
        QMetaObject::invokeMethod(&watch, "propertiesChanged", Q_ARG(QString, QString::fromUtf8(s.interfaceName)),
                                  Q_ARG(QVariantMap, s.changed), Q_ARG(QStringList, {}));
    }
    EXPECT_EQ(reported, (std::vector<SessionChange>{SessionChange::kConsoleConnect, SessionChange::kConsoleDisconnect}));
}

// The login manager on a bus of the test's own: silent, or answering with the session
// whose changes it then signals.
class Login1StandIn : public QDBusVirtualObject {
public:
    static constexpr char kSession[] = "/org/freedesktop/login1/session/_31";

    explicit Login1StandIn(bool answers) : answers_(answers) {}
    int asked = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("GetSessionByPID")) return false;
        ++asked;
        if (answers_) connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(kSession))));
        return true;  // a silent one keeps the call and never answers
    }

private:
    bool answers_;
};

// Runs the event loop until done() holds, within a bound of real time.
bool processUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

QDBusConnection connectedTo(const ulvo::test::PrivateBus& bus, const QString& name) {
    return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
}

TEST(SessionWatchTest, ALoginManagerThatNeverAnswersHoldsNothingAndOneThatAnswersIsFollowed) {
    application();
    for (const bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answers" : "silent");
        ulvo::test::PrivateBus bus;
        QDBusConnection manager = connectedTo(bus, QStringLiteral("login1-%1").arg(answers));
        ASSERT_TRUE(manager.isConnected()) << manager.lastError().message().toStdString() << " at " << bus.address();
        ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.login1")));
        Login1StandIn standIn(answers);
        ASSERT_TRUE(manager.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &standIn));
        QDBusConnection system = connectedTo(bus, QStringLiteral("system-%1").arg(answers));
        ASSERT_TRUE(system.isConnected());

        std::vector<SessionChange> reported;
        std::optional<wlumora::SessionWatch> watch;
        {
            // Made as the program makes it, on the window's thread.
            const ulvo::plat::MayNotWait windowThread;
            watch.emplace([&](SessionChange change) { reported.push_back(change); }, system);
        }
        EXPECT_TRUE(processUntil([&] { return standIn.asked > 0 && watch->watching() == answers; }));
        EXPECT_EQ(standIn.asked, 1);

        QDBusMessage changed = QDBusMessage::createSignal(QString::fromUtf8(Login1StandIn::kSession),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("PropertiesChanged"));
        changed << QStringLiteral("org.freedesktop.login1.Session") << QVariantMap{{QStringLiteral("Active"), false}}
                << QStringList();
        ASSERT_TRUE(manager.send(changed));
        const std::vector<SessionChange> expected =
            answers ? std::vector<SessionChange>{SessionChange::kConsoleDisconnect} : std::vector<SessionChange>{};
        // A silent manager's session is never watched: a short while shows any report it made.
        processUntil([&] { return !reported.empty(); },
                     answers ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(200));
        EXPECT_EQ(reported, expected);
        watch.reset();
        manager.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(system.name());
        QDBusConnection::disconnectFromBus(manager.name());
    }
}

// The desktop under the panel core: menu texts by their source, the icons of the window that
// stands in for the tray, and the tray's double click.
TEST_F(StartTest, TheDesktopShowsTheCoresIconsMenusAndClicks) {
    application();
    startLab({.windows = "2000", .locale = 1033});
    // The profiles' and ISP entries' names come as the libraries' ANSI bytes, every other
    // text as the table's UTF-8.
    const struct Text {
        int command;
        const char* bytes;
        const char* shown;
    } texts[] = {
        {110, "Caf\xc3\xa9", "Caf\xc3\xa9"}, {111, "1. Caf\xe9", "1. Caf\xc3\xa9"}, {118, "8. Caf\xe9", "8. Caf\xc3\xa9"},
        {119, "Caf\xc3\xa9", "Caf\xc3\xa9"}, {210, "Caf\xc3\xa9", "Caf\xc3\xa9"}, {211, "1. Caf\xe9", "1. Caf\xc3\xa9"},
        {214, "4. Caf\xe9", "4. Caf\xc3\xa9"}, {215, "Caf\xc3\xa9", "Caf\xc3\xa9"}, {104, "Exit", "Exit"},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(wlumora::menuText({t.command, t.bytes}), QString::fromUtf8(t.shown)) << t.command;
    }

    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    wlumora::QtDesktop desktop(messages, false);
    auto* modem = desktop.trayWindow()->findChild<QWidget*>(QStringLiteral("modemIcon"));
    ASSERT_NE(modem, nullptr);
    const wlumora::TrayIconRecord record{TrayIconId::kModem, 131, "Dialing"};
    const struct Step {
        const char* name;
        std::vector<TrayOperation> operations;
        bool shown;
    } steps[] = {
        {"a modify before any add", {TrayOperation::kModify}, false},
        {"added", {TrayOperation::kAdd}, true},
        {"deleted and added again at once", {TrayOperation::kDelete, TrayOperation::kAdd}, true},
        {"deleted", {TrayOperation::kDelete}, false},
        {"a modify of a deleted icon", {TrayOperation::kModify}, false},
        {"added again", {TrayOperation::kAdd}, true},
    };
    for (const Step& step : steps) {
        for (TrayOperation operation : step.operations) desktop.tray(operation, record);
        QApplication::processEvents();
        EXPECT_EQ(desktop.iconVisible(TrayIconId::kModem), step.shown) << step.name;
        EXPECT_EQ(!modem->isHidden(), step.shown) << step.name;
    }
    EXPECT_EQ(desktop.iconTip(TrayIconId::kModem), QStringLiteral("Dialing"));

    // A tray's single activation (StatusNotifier's Activate, an XEmbed tray's click) opens the
    // panel as the double click does; the menu's click and the middle button do not.
    const struct Click {
        QSystemTrayIcon::ActivationReason reason;
        bool opens;
    } clicks[] = {{QSystemTrayIcon::Trigger, true},
                  {QSystemTrayIcon::DoubleClick, true},
                  {QSystemTrayIcon::Context, false},
                  {QSystemTrayIcon::MiddleClick, false},
                  {QSystemTrayIcon::Unknown, false}};
    for (const Click& click : clicks) {
        for (TrayIconId icon : {TrayIconId::kMain, TrayIconId::kModem}) {
            wlumora::Panel panel(strings, desktop);
            desktop.attach(&panel);
            panel.create();
            panel.awaitLibraries();  // the icons are there to be clicked
            desktop.activated(icon, click.reason);
            EXPECT_EQ(panel.state().panelShown, click.opens) << click.reason;
            panel.destroy();
        }
    }
    desktop.attach(nullptr);
}

}  // namespace
