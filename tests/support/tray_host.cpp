/*
 * Runs a private session bus and plays a desktop tray on it. The constructor starts dbus-daemon
 * from a configuration written into the test's folder, waits for its socket, points
 * DBUS_SESSION_BUS_ADDRESS at it and joins it as the named connection "tray-host". Bus holds that
 * connection and a TrayWatcher that startWatcher serves on it. The other calls reach items through
 * Properties.Get and dbusmenu calls on that connection. Watcher calls are handled only while
 * events run, so each query pumps first, and every failure leaves through fail as a
 * std::runtime_error.
 */
#include "tests/support/tray_host.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"

namespace ulvo::test {
namespace {

using namespace std::chrono_literals;

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// Reuses an application that already exists, or makes one once per process. Its argc and argv are
// static because QCoreApplication keeps references to them. Without an application, pump would
// have no event loop to run.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "tray-host";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() != nullptr ? QCoreApplication::instance()
                                                                           : new QCoreApplication(argc, argv);
    return *app;
}

// The sizes of the pictures in an a(iiay), those whose bytes are their pixels.
std::vector<std::pair<int, int>> readPixmaps(const QDBusArgument& arg) {
    std::vector<std::pair<int, int>> sizes;
    arg.beginArray();
    while (!arg.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> width >> height >> bytes;
        arg.endStructure();
        // Each picture is width, height and ARGB bytes, four per pixel, so 16 × 16 needs 1024
        // bytes. A picture whose byte count differs is read past but left out of the sizes.
        if (bytes.size() == width * height * 4) sizes.emplace_back(width, height);
    }
    arg.endArray();
    return sizes;
}

}  // namespace

// The watcher, as the desktop's panel runs it: it keeps what registered and says a host is
// there.
class TrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList items() const { return registered; }
    // Always true, so an item that checks for a host before showing itself goes ahead.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // service/path of each registration, the path given or the protocol's default.
    QStringList registered;

public slots:
    // The argument is either an object path or a service name. A path is prefixed with the
    // caller's unique name, so "/tray" from ":1.7" becomes ":1.7/tray". A name gets the default
    // path. A repeated registration is stored once, but the signal is emitted each time.
    void RegisterStatusNotifierItem(const QString& service) {
        const QString entry = service.startsWith(QLatin1Char('/')) ? message().service() + service
                                                                   : service + QStringLiteral("/StatusNotifierItem");
        if (!registered.contains(entry)) registered.append(entry);
        emit StatusNotifierItemRegistered(entry);
    }
    // Host registrations are ignored; this process is the only host.
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();
};

struct TrayHost::Bus {
    QDBusConnection connection{QString()};
    TrayWatcher watcher;

    // Splits "service/path" at the first slash, which service names never contain: ":1.7/tray"
    // gives ":1.7" and "/tray".
    std::pair<QString, QString> split(const std::string& item) const {
        const QString text = QString::fromStdString(item);
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        return {text.left(slash), text.mid(slash)};
    }
    // Blocks for up to 10 s for the reply. A non-empty path replaces the item's own path, for
    // example to reach the menu object.
    QDBusMessage call(const std::string& item, const QString& interface, const QString& method,
                      const QVariantList& args, const QString& path = {}) {
        const auto [service, itemPath] = split(item);
        QDBusMessage message = QDBusMessage::createMethodCall(service, path.isEmpty() ? itemPath : path, interface, method);
        message.setArguments(args);
        return connection.call(message, QDBus::Block, 10000);
    }
    QVariant property(const std::string& item, const QString& name) {
        const QDBusMessage reply = call(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {kItemInterface, name});
        // An error reply or one without arguments gives an invalid QVariant, which the callers
        // turn into an empty text or an empty argument.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
};

TrayHost::TrayHost(const std::filesystem::path& folder) : folder_(folder) {
    application();
    const std::filesystem::path socket = folder / "session-bus";
    // Removes a socket left by an earlier run, so that the wait below sees this daemon's socket
    // and not a stale one.
    std::filesystem::remove(socket);
    const std::filesystem::path config = folder / "session-bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
                          << socket.string()
                          << "</listen>\n  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    // --nofork keeps the daemon in the process that was spawned, so the pid kept here is the one
    // the destructor kills and reaps.
    daemon_ = spawnChild({"dbus-daemon", "--nofork", "--config-file=" + config.string()}, {.deathSignal = SIGKILL});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The socket file appears once the daemon listens; it is polled every 20 ms for up to 20 s.
    while (!std::filesystem::exists(socket)) {
        if (std::chrono::steady_clock::now() > deadline) fail("the session bus starts", "dbus-daemon made no socket");
        std::this_thread::sleep_for(20ms);
    }
    address_ = "unix:path=" + socket.string();
    // Overwritten, so that every program started from here on joins this bus and not the user's.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    bus_ = std::make_unique<Bus>();
    // The connection name must match the one the destructor disconnects.
    bus_->connection = QDBusConnection::connectToBus(QString::fromStdString(address_), QStringLiteral("tray-host"));
    if (!bus_->connection.isConnected()) fail("the host joins the session bus", bus_->connection.lastError().message().toStdString());
}

TrayHost::~TrayHost() {
    // The watcher and its connection object go first. Only then is the named connection closed and
    // the daemon killed and reaped, so nothing is left talking to a dead bus.
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (daemon_ > 0) {
        kill(daemon_, SIGKILL);
        waitChild(daemon_);
    }
}

void TrayHost::startWatcher() {
    // The object is exported before the name is taken, so an item that reacts to the name
    // appearing finds the watcher already answering.
    bus_->connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &bus_->watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                        QDBusConnection::ExportAllSignals);
    // Fails if another process already owns the watcher name on this bus.
    if (!bus_->connection.registerService(kWatcher)) fail("the watcher starts", "its name is taken");
}

void TrayHost::stopWatcher() {
    bus_->connection.unregisterService(kWatcher);
    bus_->connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    // Registrations are forgotten, so a later startWatcher begins empty and items must register
    // again, as they do with a new panel.
    bus_->watcher.registered.clear();
}

// Handles pending events, such as queued registrations, for at most 20 ms.
void TrayHost::pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

std::vector<std::string> TrayHost::waitItems(const std::string& step, size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> last;
    int steady = 0;
    for (;;) {
        pump();
        std::vector<std::string> present;
        for (const QString& entry : bus_->watcher.registered) {
            // Every stored entry has a slash, as RegisterStatusNotifierItem always builds one. An
            // item whose service has left the bus is not counted.
            const QString service = entry.left(entry.indexOf(QLatin1Char('/')));
            if (bus_->connection.interface()->isServiceRegistered(service)) present.push_back(entry.toStdString());
        }
        // steady counts the rounds in a row that returned the same list. Any change resets it to
        // 0. For count 2, [a, b] first seen gives 0, and five more identical rounds of about 30 to
        // 50 ms each reach 5.
        steady = present == last ? steady + 1 : 0;
        last = present;
        // The same for a quarter of a second: an item that goes again is not counted.
        if (present.size() == count && steady >= 5) return present;
        // The deadline is checked after the success test, so a list that settles in the last round
        // still returns.
        if (std::chrono::steady_clock::now() > deadline) {
            std::string seen;
            for (const std::string& item : present) seen += " " + item;
            fail(step, std::to_string(count) + " items awaited, on the bus:" + (seen.empty() ? " none" : seen));
        }
        std::this_thread::sleep_for(30ms);
    }
}

std::string TrayHost::property(const std::string& item, const std::string& name) {
    pump();
    // A missing or non-text property gives an empty string.
    return bus_->property(item, QString::fromStdString(name)).toString().toStdString();
}

std::pair<std::string, std::string> TrayHost::toolTip(const std::string& item) {
    pump();
    // The tool tip is a structure of icon name, pictures, title and text. The pictures are read
    // only to move past them to the title and text.
    const QDBusArgument arg = bus_->property(item, QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString icon, title, text;
    arg.beginStructure();
    arg >> icon;
    readPixmaps(arg);
    arg >> title >> text;
    arg.endStructure();
    return {title.toStdString(), text.toStdString()};
}

std::vector<std::pair<int, int>> TrayHost::iconSizes(const std::string& item) {
    pump();
    return readPixmaps(bus_->property(item, QStringLiteral("IconPixmap")).value<QDBusArgument>());
}

void TrayHost::activate(const std::string& item, int x, int y) {
    pump();
    // Any reply other than a normal return, including an error or a timeout, throws.
    const QDBusMessage reply = bus_->call(item, kItemInterface, QStringLiteral("Activate"), {x, y});
    if (reply.type() != QDBusMessage::ReplyMessage) fail("Activate on " + item, reply.errorMessage().toStdString());
}

std::vector<TrayHost::MenuEntry> TrayHost::menu(const std::string& item) {
    pump();
    // An item with no Menu property yields an empty path and fails here.
    const QString path = bus_->property(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    if (path.isEmpty()) fail("the menu of " + item, "the item names no menu");
    // AboutToShow on the root, id 0, lets the item refresh its entries first. Its reply is not
    // checked.
    bus_->call(item, kMenuInterface, QStringLiteral("AboutToShow"), {0}, path);
    // The arguments ask for the root's layout, all depths and all properties. The reply is the
    // revision and the layout.
    const QDBusMessage reply =
        bus_->call(item, kMenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()}, path);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        fail("the menu of " + item, "GetLayout: " + reply.errorMessage().toStdString());
    }
    const QDBusArgument layout = reply.arguments().at(1).value<QDBusArgument>();
    std::vector<MenuEntry> entries;
    int rootId = 0;
    QVariantMap rootProperties;
    layout.beginStructure();
    // The layout is the root's id, its properties and an array of variants, one per child.
    layout >> rootId >> rootProperties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const QDBusArgument childArg = child.variant().value<QDBusArgument>();
        MenuEntry entry;
        QVariantMap properties;
        childArg.beginStructure();
        // Only each child's id and properties are read; its own children are not walked, so
        // submenus are left out.
        childArg >> entry.id >> properties;
        childArg.endStructure();
        entry.label = properties.value(QStringLiteral("label")).toString().toStdString();
        // An entry without an "enabled" property counts as enabled.
        entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
        entry.separator = properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
        entries.push_back(entry);
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

void TrayHost::clickMenu(const std::string& step, const std::string& item, const std::string& label) {
    // The menu path is fetched again because menu() returns only the entries.
    const QString path = bus_->property(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    // The first entry whose label matches exactly, including any "_" before a mnemonic, is
    // clicked.
    for (const MenuEntry& entry : menu(item)) {
        if (entry.label != label) continue;
        const QDBusMessage reply = bus_->call(
            item, kMenuInterface, QStringLiteral("Event"),
            {entry.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u}, path);
        if (reply.type() != QDBusMessage::ReplyMessage) fail(step, "Event: " + reply.errorMessage().toStdString());
        return;
    }
    fail(step, "no menu entry '" + label + "'");
}

void TrayHost::fail(const std::string& step, const std::string& what) {
    // Every failure surfaces as "step: what", so a test's output names the step that did not
    // happen.
    throw std::runtime_error(step + ": " + what);
}

}  // namespace ulvo::test

#include "tray_host.moc"
