#include "panel/app/qt_desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProcess>

#include "panel/app/session_watch.h"
#include "panel/app/status_notifier.h"
#include "platform/settings.h"
#include "ui/help_pages.h"
#include "ui/program_images.h"
#include "ui/qt_text.h"
#include "ui/post_back.h"

namespace wlumora {
namespace {

// A tool button that reports a double click and a right click as the tray does.
class TrayButton : public QToolButton {
public:
    TrayButton(QtDesktop& desktop, TrayIconId id, QWidget* parent) : QToolButton(parent), desktop_(desktop), id_(id) {
        setIconSize(QSize(32, 32));
        setAutoRaise(true);
        setObjectName(id == TrayIconId::kMain ? QStringLiteral("mainIcon") : QStringLiteral("modemIcon"));
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { desktop_.activated(id_, QSystemTrayIcon::DoubleClick); }
    void contextMenuEvent(QContextMenuEvent* event) override {
        desktop_.fillMenu(id_);
        desktop_.menu(id_)->exec(event->globalPos());
    }

private:
    QtDesktop& desktop_;
    TrayIconId id_;
};

// The small window that stands in for the tray; closed through the window manager, it ends
// the program, as nothing would be left on the screen to reach it by.
class TrayWindow : public QWidget {
public:
    explicit TrayWindow(QtDesktop& desktop) : desktop_(desktop) {
        setObjectName(QStringLiteral("trayWindow"));
        setWindowTitle(QStringLiteral("Wireless Lumora"));
        setWindowIcon(trayIcon(135));
        new QHBoxLayout(this);
    }

protected:
    // The program's own end closes every window too; only the window manager's close is Exit.
    void closeEvent(QCloseEvent* event) override {
        if (event->spontaneous()) desktop_.trayWindowClosed();
        event->accept();
    }

private:
    QtDesktop& desktop_;
};

// Texts of the tray's titles.
constexpr int kTextProgramTitle = 61204;
constexpr int kTextModem = 62017;

}  // namespace

QIcon trayIcon(int number) {
    // Read once: the poll sets its icons every second. Both drawings, so that a tray at
    // scale 2 shows the one drawn for it.
    static std::map<int, QIcon> icons;
    auto it = icons.find(number);
    if (it == icons.end()) {
        it = icons.emplace(number, ulvo::ui::programIcon(QStringLiteral("wlumora-tray"), QString::number(number))).first;
    }
    return it->second;
}

QString menuText(const MenuItem& item) {
    const bool named = (item.command > kCmdProfileBase && item.command <= kCmdProfileBase + kProfileCount) ||
                       (item.command >= kCmdIspBase && item.command < kCmdIspBase + kIspEntries);
    return named ? ulvo::ui::fromAnsi(item.text) : QString::fromStdString(item.text);
}

QtDesktop::QtDesktop(ulvo::ui::Messages& messages, bool followTray) : messages_(messages) {
    for (PanelTimer id : {PanelTimer::kPoll, PanelTimer::kAddress, PanelTimer::kCollapse}) {
        auto timer = std::make_unique<ulvo::ui::ClockTimer>();
        connect(timer.get(), &ulvo::ui::ClockTimer::timeout, this, [this, id] {
            if (panel_ != nullptr) panel_->timerFired(id);
        });
        timers_[id] = std::move(timer);
    }
    for (TrayIconId id : {TrayIconId::kMain, TrayIconId::kModem}) {
        auto menu = std::make_unique<QMenu>();
        connect(menu.get(), &QMenu::aboutToShow, this, [this, id] { fillMenu(id); });
        connect(menu.get(), &QMenu::triggered, this, [this](QAction* action) {
            const int command = action->data().toInt();
            // After the menu has closed, as the tray's own message would come.
            QMetaObject::invokeMethod(this, [this, command] {
                if (panel_ != nullptr) panel_->command(command);
            }, Qt::QueuedConnection);
        });
        menus_[id] = std::move(menu);
        icons_[id];
    }
    useTray(followTray ? availableTray() : TrayKind::kWindow);
    if (followTray) watchTray();
}

TrayKind QtDesktop::availableTray() {
    // Asked of the bus's own daemon, which answers at once; an absent bus answers no.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus != nullptr && bus->isServiceRegistered(StatusNotifierItem::watcherService())) return TrayKind::kStatusNotifier;
    return QSystemTrayIcon::isSystemTrayAvailable() ? TrayKind::kXEmbed : TrayKind::kWindow;
}

void QtDesktop::watchTray() {
    // A StatusNotifier watcher says when it comes and goes; an XEmbed tray only answers
    // when asked, so it is looked for every two seconds.
    auto* watcher = new QDBusServiceWatcher(StatusNotifierItem::watcherService(), QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { useTray(availableTray()); });
    trayPoll_ = std::make_unique<ulvo::ui::ClockTimer>();
    connect(trayPoll_.get(), &ulvo::ui::ClockTimer::timeout, this, [this] {
        if (kind_ != TrayKind::kStatusNotifier) useTray(availableTray());
    });
    trayPoll_->start(std::chrono::seconds(2));
}

QString QtDesktop::trayId(TrayIconId id) {
    return id == TrayIconId::kMain ? QStringLiteral("wlumora") : QStringLiteral("wlumora-modem");
}

QString QtDesktop::trayTitle(TrayIconId id) const {
    const ulvo::ui::StringTable& strings = messages_.strings();
    const QString program = QString::fromStdString(strings.text(kTextProgramTitle));
    return id == TrayIconId::kMain ? program : program + QLatin1Char(' ') + QString::fromStdString(strings.text(kTextModem));
}

void QtDesktop::useTray(TrayKind kind) {
    const bool moved = kind != kind_ || (kind == TrayKind::kWindow && trayWindow_ == nullptr);
    if (!moved) return;
    kind_ = kind;
    if (kind == TrayKind::kWindow && trayWindow_ == nullptr) {
        trayWindow_ = std::make_unique<TrayWindow>(*this);
    }
    for (auto& [id, icon] : icons_) place(id, icon);
    if (kind != TrayKind::kWindow) trayWindow_.reset();
    if (trayChanged_) trayChanged_();
}

void QtDesktop::place(TrayIconId id, Icon& icon) {
    icon.tray.reset();
    icon.notifier.reset();
    if (icon.button != nullptr) {
        delete icon.button;
        icon.button = nullptr;
    }
    switch (kind_) {
    case TrayKind::kStatusNotifier:
        icon.notifier = std::make_unique<StatusNotifierItem>(
            trayId(id), trayTitle(id), menus_.at(id).get(),
            StatusNotifierItem::Hooks{[this, id] { activated(id, QSystemTrayIcon::Trigger); }, [this, id] { fillMenu(id); }});
        break;
    case TrayKind::kXEmbed:
        icon.tray = std::make_unique<QSystemTrayIcon>();
        icon.tray->setContextMenu(menus_.at(id).get());
        connect(icon.tray.get(), &QSystemTrayIcon::activated, this,
                [this, id](QSystemTrayIcon::ActivationReason reason) { activated(id, reason); });
        break;
    case TrayKind::kWindow:
        icon.button = new TrayButton(*this, id, trayWindow_.get());
        trayWindow_->layout()->addWidget(icon.button);
        icon.button->hide();
        break;
    }
    // The icon shows again in its new place.
    icon.shownIcon = 0;
    icon.shownTip.clear();
    if (icon.shown) show(icon);
}

QtDesktop::~QtDesktop() = default;

void QtDesktop::attach(Panel* panel) { panel_ = panel; }

void QtDesktop::activated(TrayIconId id, QSystemTrayIcon::ActivationReason reason) {
    if (panel_ == nullptr) return;
    // A tray that sends one activation for a click (StatusNotifier's Activate, an XEmbed
    // tray's single click) opens the panel as the double click does; a double click that
    // follows only brings the open panel to the front.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        panel_->trayMessage(id, TrayEvent::kDoubleClick);
    }
}

void QtDesktop::trayWindowClosed() {
    if (panel_ != nullptr) panel_->command(kCmdExit);
}

QRect QtDesktop::iconGeometry() const {
    // An XEmbed tray's icon is a window of ours; a StatusNotifier host tells where it was
    // clicked. The small window stands wherever the window manager put it: the panel keeps
    // its own corner there.
    const Icon& icon = icons_.at(TrayIconId::kMain);
    if (icon.tray) return icon.tray->geometry();
    if (icon.notifier) return icon.notifier->clickedAt();
    return {};
}

void QtDesktop::fillMenu(TrayIconId id) {
    QMenu& menu = *menus_.at(id);
    menu.clear();
    if (panel_ == nullptr || panel_->destroyed()) return;
    const std::vector<MenuItem> items = id == TrayIconId::kMain ? panel_->wirelessMenu() : panel_->modemMenu();
    for (const MenuItem& item : items) {
        if (item.separator()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(menuText(item));
        action->setData(item.command);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
}

static bool shownNow(const QSystemTrayIcon* tray, const StatusNotifierItem* notifier, const QToolButton* button) {
    if (tray != nullptr) return tray->isVisible();
    if (notifier != nullptr) return notifier->isVisible();
    return button != nullptr && !button->isHidden();
}

void QtDesktop::show(Icon& icon) {
    const bool visible = shownNow(icon.tray.get(), icon.notifier.get(), icon.button);
    if (visible && icon.shownIcon == icon.record.icon && icon.shownTip == icon.record.tip) return;
    icon.shownIcon = icon.record.icon;
    icon.shownTip = icon.record.tip;
    const QIcon picture = trayIcon(icon.record.icon);
    const QString tip = QString::fromStdString(icon.record.tip);
    if (icon.tray) {
        icon.tray->setIcon(picture);
        icon.tray->setToolTip(tip);
        icon.tray->show();
    } else if (icon.notifier) {
        icon.notifier->setIcon(picture);
        icon.notifier->setToolTip(tip);
        icon.notifier->show();
    } else {
        icon.button->setIcon(picture);
        icon.button->setToolTip(tip);
        icon.button->show();
        if (!trayWindow_->isVisible()) trayWindow_->show();
    }
}

void QtDesktop::tray(TrayOperation operation, const TrayIconRecord& record) {
    Icon& icon = icons_[record.id];
    switch (operation) {
    case TrayOperation::kAdd:
        icon.record = record;
        icon.shown = true;
        icon.hidePending = false;
        show(icon);
        break;
    case TrayOperation::kModify:
        if (!icon.shown) return;  // the shell modifies only an icon it has
        icon.record = record;
        show(icon);
        break;
    case TrayOperation::kDelete:
        icon.shown = false;
        // The poll deletes and adds the modem icon again on its events; the icon is taken
        // away only when no add follows at once, so that it does not flicker.
        if (icon.hidePending) return;
        icon.hidePending = true;
        QMetaObject::invokeMethod(this, [this, id = record.id] {
            Icon& later = icons_[id];
            if (!later.hidePending) return;
            later.hidePending = false;
            hide(later);
        }, Qt::QueuedConnection);
        break;
    }
}

void QtDesktop::hide(Icon& icon) {
    if (icon.tray) icon.tray->hide();
    if (icon.notifier) icon.notifier->hide();
    if (icon.button) icon.button->hide();
}

bool QtDesktop::iconVisible(TrayIconId id) const {
    const Icon& icon = icons_.at(id);
    return icon.shown;
}

QString QtDesktop::iconTip(TrayIconId id) const { return QString::fromStdString(icons_.at(id).record.tip); }

void QtDesktop::startTimer(PanelTimer timer, int periodMs) { timers_.at(timer)->start(std::chrono::milliseconds(periodMs)); }

void QtDesktop::stopTimer(PanelTimer timer) { timers_.at(timer)->stop(); }

void QtDesktop::openHelp(const std::string& page) {
    // A missing viewer or page shows nothing, as a missing help viewer did.
    ulvo::ui::openHelpPage(QStringLiteral("wlumora"), messages_.strings().language(), QString::fromStdString(page));
}

bool QtDesktop::openNetworkConnections() {
    // The command and its arguments, run as they stand: no shell reads them.
    const QStringList words =
        QProcess::splitCommand(QString::fromStdString(ulvo::plat::setting("ULVO_NETWORK_CONNECTIONS_COMMAND", "")));
    if (words.isEmpty()) return false;
    return QProcess::startDetached(words.first(), words.mid(1));
}

void QtDesktop::message(int textNumber, int titleNumber, bool information) {
    messages_.show(textNumber, titleNumber, information ? ulvo::ui::Icon::kInformation : ulvo::ui::Icon::kNone);
}

void QtDesktop::quit() {
    if (quitting_) return;
    quitting_ = true;
    // The panel ends its dialogs and icons at once; the event loops end once the command
    // that asked has returned.
    if (panel_ != nullptr) panel_->destroy();
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void QtDesktop::post(std::function<void()> work) {
    // From the refresh worker: the event loop of the window's thread runs it.
    ulvo::ui::postBack(this, std::move(work));
}

void QtDesktop::watchSession() {
    session_ = std::make_unique<SessionWatch>([this](SessionChange change) {
        if (panel_ != nullptr) panel_->sessionChange(change);
    });
}

}  // namespace wlumora
