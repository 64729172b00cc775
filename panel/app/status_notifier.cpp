/*
 * Publishes one tray icon as a StatusNotifierItem, with its QMenu exported over dbusmenu, each
 * item on its own session-bus connection. The constructor registers the D-Bus types once and
 * exports ItemAdaptor and MenuAdaptor at two fixed paths. show then claims the item's service name
 * and asks the watcher to register it; hide releases the name. Host calls come back through the
 * adaptors: Activate and ContextMenu reach the item's hooks, the layout and property calls read
 * the QMenu live, and AboutToShow refills it and bumps the revision so the host reloads the
 * layout.
 */
#include "panel/app/status_notifier.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QtEndian>

namespace wlumora {

// The wire forms of the two protocols.
struct SniPixmap {
    // Width and height are in pixels; argb holds width * height * 4 bytes.
    int width = 0;
    int height = 0;
    QByteArray argb;  // ARGB32, each pixel in network byte order
};
using SniPixmaps = QList<SniPixmap>;
// On the wire the fields go in this order: icon name, pixmaps, title, then text.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};
// One node of the menu tree: an item id, its properties and its child nodes.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;
// One entry of an EventGroup call: the item id, an event name such as "clicked", its data and a
// timestamp.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

}  // namespace wlumora

// These declarations let QVariant carry the structs; registerTypes then makes them known to the
// D-Bus marshaller.
Q_DECLARE_METATYPE(wlumora::SniPixmap)
Q_DECLARE_METATYPE(wlumora::SniToolTip)
Q_DECLARE_METATYPE(wlumora::MenuLayout)
Q_DECLARE_METATYPE(wlumora::MenuItemProperties)
Q_DECLARE_METATYPE(wlumora::MenuEvent)

namespace wlumora {

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p) {
    arg.beginStructure();
    arg << p.width << p.height << p.argb;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p) {
    arg.beginStructure();
    arg >> p.width >> p.height >> p.argb;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t) {
    arg.beginStructure();
    arg << t.iconName << t.pixmaps << t.title << t.text;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t) {
    arg.beginStructure();
    arg >> t.iconName >> t.pixmaps >> t.title >> t.text;
    arg.endStructure();
    return arg;
}
// (ia{sv}av): the children travel as variants, each holding a layout.
QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& l) {
    arg.beginStructure();
    arg << l.id << l.properties;
    // The element type is declared as variant, so an empty children list still marshals with the
    // right signature.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout& child : l.children) arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& l) {
    arg.beginStructure();
    arg >> l.id >> l.properties;
    arg.beginArray();
    l.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // Each child's variant is unpacked into a MenuLayout by this same operator, so nesting of
        // any depth is read.
        l.children.append(qdbus_cast<MenuLayout>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& p) {
    arg.beginStructure();
    arg << p.id << p.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& p) {
    arg.beginStructure();
    arg >> p.id >> p.properties;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& e) {
    arg.beginStructure();
    arg << e.id << e.eventId << e.data << e.timestamp;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& e) {
    arg.beginStructure();
    arg >> e.id >> e.eventId >> e.data >> e.timestamp;
    arg.endStructure();
    return arg;
}

namespace {

// Every item exports on its own connection, so all items can use these same paths.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");

void registerTypes() {
    // The function-local static makes the registrations run once per process, however many items
    // are built.
    static const bool done = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<MenuItemPropertiesList>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<MenuEventList>();
        return true;
    }();
    (void)done;
}

SniPixmaps pixmaps(const QIcon& icon) {
    SniPixmaps out;
    if (icon.isNull()) return out;
    // Several sizes are offered for the host to choose from; a size that yields a null image is
    // skipped.
    for (int size : {16, 22, 32, 48, 64}) {
        // The non-premultiplied ARGB32 format makes each pixel's 32-bit value read as 0xAARRGGBB.
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        SniPixmap p{image.width(), image.height(), {}};
        p.argb.resize(image.width() * image.height() * 4);
        auto* to = reinterpret_cast<uchar*>(p.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // Writing each pixel big-endian puts alpha first: 0x80FF0000 becomes the bytes 80 FF
            // 00 00 whatever the machine's byte order.
            for (int x = 0; x < image.width(); ++x, to += 4) qToBigEndian(line[x], to);
        }
        out.append(p);
    }
    return out;
}

// A menu text with Qt's mnemonic marks ("&&" an ampersand, "&x" the key) in dbusmenu's
// ("__" an underscore, "_x" the key).
QString dbusMenuLabel(const QString& text) {
    QString label;
    // For example "E&xit && Save_As" becomes "E_xit & Save__As"; a lone trailing ampersand also
    // turns into an underscore.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                label += QLatin1Char('&');
                ++i;
            } else {
                label += QLatin1Char('_');
            }
        } else if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

QVariantMap itemProperties(const QAction* action) {
    QVariantMap p;
    // A separator returns only its type, with no label, enabled or visible entry.
    if (action->isSeparator()) {
        p[QStringLiteral("type")] = QStringLiteral("separator");
        return p;
    }
    p[QStringLiteral("label")] = dbusMenuLabel(action->text());
    p[QStringLiteral("enabled")] = action->isEnabled();
    p[QStringLiteral("visible")] = action->isVisible();
    if (action->isCheckable()) {
        p[QStringLiteral("toggle-type")] = QStringLiteral("checkmark");
        // Toggle properties are added only for checkable actions, with state 1 for checked and 0
        // otherwise.
        p[QStringLiteral("toggle-state")] = action->isChecked() ? 1 : 0;
    }
    return p;
}

QVariantMap only(const QVariantMap& all, const QStringList& names) {
    // An empty list of names returns every property; otherwise the names an item lacks are simply
    // left out.
    if (names.isEmpty()) return all;
    QVariantMap out;
    for (const QString& name : names) {
        if (all.contains(name)) out[name] = all[name];
    }
    return out;
}

class ItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(wlumora::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(wlumora::SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(wlumora::SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(wlumora::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit ItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        // The signals declared below are relayed from StatusNotifierItem's signals of the same
        // name, so emitting NewIcon on the item reaches the bus.
        setAutoRelaySignals(true);
    }
    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return item_->id(); }
    QString title() const { return item_->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    SniPixmaps iconPixmap() const { return pixmaps(item_->icon()); }
    SniPixmaps noPixmaps() const { return {}; }
    // The tooltip uses the item's title as its heading and the tip as its body, with no icon.
    SniToolTip toolTip() const { return {{}, {}, item_->title(), item_->toolTip()}; }
    // The primary action is the panel, not the menu.
    bool itemIsMenu() const { return false; }
    // Points hosts at the dbusmenu object that the item exports on the same connection.
    QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }

public slots:
    void Activate(int x, int y) { item_->activate(x, y); }
    // Secondary activation and scrolling are accepted and do nothing.
    void SecondaryActivate(int, int) {}
    void ContextMenu(int x, int y) { item_->contextMenu(x, y); }
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* item_;
};

// The menu's items are numbered from 1 in the order the QMenu holds them when the host
// reads the layout; 0 is the menu itself.
class MenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The parent is the object exported at /MenuBar, while the menu itself is read through the
    // item; the item's layoutUpdated signal is forwarded to the bus as LayoutUpdated.
    MenuAdaptor(QObject* parent, StatusNotifierItem* item) : QDBusAbstractAdaptor(parent), item_(item) {
        connect(item, &StatusNotifierItem::layoutUpdated, this, &MenuAdaptor::LayoutUpdated);
    }
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // The tree is always one level deep, whatever depth is asked. The root lists every action as a
    // leaf numbered by position, any other known id returns that item without children, and an
    // unknown id returns a bare node. The revision returned is the one aboutToShowMenu raises.
    uint GetLayout(int parentId, int, const QStringList& names, wlumora::MenuLayout& layout) {
        layout = MenuLayout{};
        layout.id = parentId;
        const QList<QAction*> list = actions();
        if (parentId == 0) {
            layout.properties[QStringLiteral("children-display")] = QStringLiteral("submenu");
            for (qsizetype i = 0; i < list.size(); ++i) {
                // The action at index i gets id i + 1, so the third action is id 3; at() reverses
                // this.
                layout.children.append(MenuLayout{static_cast<int>(i + 1), only(itemProperties(list[i]), names), {}});
            }
        } else if (QAction* action = at(parentId)) {
            layout.properties = only(itemProperties(action), names);
        }
        return item_->revision();
    }
    wlumora::MenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& names) {
        MenuItemPropertiesList out;
        for (int id : ids) {
            if (QAction* action = at(id)) out.append({id, only(itemProperties(action), names)});
        }
        return out;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        QAction* action = at(id);
        // An unknown id or property name yields an empty variant.
        return QDBusVariant(action == nullptr ? QVariant() : itemProperties(action).value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) { event(id, eventId); }
    QList<int> EventGroup(const wlumora::MenuEventList& events) {
        QList<int> errors;
        for (const MenuEvent& e : events) {
            // Only ids that match no action are returned as errors; a known id counts as handled
            // even when its event is not a click.
            if (!event(e.id, e.eventId)) errors.append(e.id);
        }
        return errors;
    }
    bool AboutToShow(int id) {
        // Only the root menu is refilled; any other id answers that no update is needed.
        if (id != 0) return false;
        item_->aboutToShowMenu();
        return true;
    }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        // No id is ever reported as an error; ids other than 0 are just left out of the updates.
        idErrors.clear();
        QList<int> updates;
        for (int id : ids) {
            if (AboutToShow(id)) updates.append(id);
        }
        return updates;
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const wlumora::MenuItemPropertiesList& updated, const QList<int>& removed);
    void ItemActivationRequested(int id, uint timestamp);

private:
    QList<QAction*> actions() const { return item_->menu() == nullptr ? QList<QAction*>{} : item_->menu()->actions(); }
    QAction* at(int id) const {
        const QList<QAction*> list = actions();
        // Ids are 1-based positions in the current action list, so 0, negatives and ids past the
        // end give null; refilling the menu renumbers the items.
        return id >= 1 && id <= list.size() ? list[id - 1] : nullptr;
    }
    // A click runs the command once the host's call has been answered, as a menu's command
    // comes after the menu has closed.
    bool event(int id, const QString& eventId) {
        QAction* action = at(id);
        if (action == nullptr) return false;
        // Disabled actions and separators accept the event but run nothing.
        if (eventId == QStringLiteral("clicked") && action->isEnabled() && !action->isSeparator()) {
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        }
        return true;
    }

    StatusNotifierItem* item_;
};

}  // namespace

const QString& StatusNotifierItem::watcherService() {
    static const QString name = QStringLiteral("org.kde.StatusNotifierWatcher");
    return name;
}

StatusNotifierItem::StatusNotifierItem(const QString& id, const QString& title, QMenu* menu, Hooks hooks)
    : id_(id), title_(title), menu_(menu), hooks_(std::move(hooks)) {
    registerTypes();
    static int count = 0;
    // The process id plus a per-process counter gives each item a distinct service name, and with
    // it a distinct named connection.
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
    new ItemAdaptor(this);
    auto* menuObject = new QObject(this);
    new MenuAdaptor(menuObject, this);
    // A connection of the item's own, named after its service, keeps its objects and name apart
    // from the application's default session connection.
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service_));
    bus_->registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    bus_->registerObject(kMenuPath, menuObject, QDBusConnection::ExportAdaptors);
    // A watcher that starts again (a panel restarted) is told about the item again.
    auto* watcher = new QDBusServiceWatcher(watcherService(), *bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // A hidden item stays unregistered; show registers it when it next appears.
        if (visible_) registerWithWatcher();
    });
}

StatusNotifierItem::~StatusNotifierItem() {
    // The service name is released first, then the objects leave the bus and the named connection
    // is dropped.
    hide();
    bus_->unregisterObject(kMenuPath);
    bus_->unregisterObject(kItemPath);
    QDBusConnection::disconnectFromBus(service_);
}

void StatusNotifierItem::setIcon(const QIcon& icon) {
    icon_ = icon;
    // Hosts are told only while the item is shown; a hidden item's icon is read when a host next
    // asks for it.
    if (visible_) emit NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& tip) {
    // An unchanged tip sends no signal, so repeated identical updates do not make hosts read it
    // again.
    if (tip == tip_) return;
    tip_ = tip;
    if (visible_) emit NewToolTip();
}

void StatusNotifierItem::show() {
    if (visible_) return;
    visible_ = true;
    // The watcher and its hosts see the item as long as its service name is on the bus.
    bus_->registerService(service_);
    registerWithWatcher();
}

void StatusNotifierItem::hide() {
    if (!visible_) return;
    visible_ = false;
    bus_->unregisterService(service_);
}

void StatusNotifierItem::registerWithWatcher() {
    // Not waited for: a watcher that does not answer holds nothing up.
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService(), QStringLiteral("/StatusNotifierWatcher"),
                                                       watcherService(), QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    bus_->asyncCall(call);
}

void StatusNotifierItem::activate(int x, int y) {
    // A position of (0, 0) is treated as none given, and the last recorded click position is kept.
    if (x != 0 || y != 0) clickedAt_ = QRect(x, y, 1, 1);
    if (hooks_.activate) hooks_.activate();
}

void StatusNotifierItem::contextMenu(int x, int y) {
    if (x != 0 || y != 0) clickedAt_ = QRect(x, y, 1, 1);
    // Without a menu, a right click only records the position.
    if (menu_ == nullptr) return;
    if (hooks_.fillMenu) hooks_.fillMenu();
    // After the host's call has been answered: the menu runs its own loop.
    QMetaObject::invokeMethod(menu_, [menu = menu_, x, y] {
        if (menu != nullptr) menu->popup(QPoint(x, y));
    }, Qt::QueuedConnection);
}

void StatusNotifierItem::aboutToShowMenu() {
    // After the fillMenu hook rebuilds the menu, the revision rises and LayoutUpdated with parent
    // 0 tells the host to read the whole layout again.
    if (hooks_.fillMenu) hooks_.fillMenu();
    ++revision_;
    emit layoutUpdated(revision_, 0);
}

}  // namespace wlumora

#include "status_notifier.moc"
