// The panel core's desktop on Qt: the two tray icons with their menus rebuilt each time
// they open, the three timers measured by the machine's clock, help pages, the network
// connections command, message boxes and the program's end. The icons go to a
// StatusNotifier tray where a watcher is on the session bus, else to an XEmbed tray; where
// the desktop has neither, a small window holds the two icons and answers clicks as the tray
// would. A tray that comes or goes later takes the icons or gives them back.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "panel/core/panel.h"
#include "ui/clock_timer.h"
#include "ui/messages.h"

namespace wlumora {

class SessionWatch;
class StatusNotifierItem;

// Where the icons are shown.
enum class TrayKind { kWindow, kXEmbed, kStatusNotifier };

// A tray icon by its number, drawn by the image generator.
QIcon trayIcon(int number);
// A menu item's text: the fixed ones come from the string table (UTF-8), the profile and
// ISP names from the libraries (ANSI bytes).
QString menuText(const MenuItem& item);

class QtDesktop : public QObject, public PanelDesktop {
    Q_OBJECT

public:
    // followTray: the icons go to the desktop's tray and follow it; false keeps them in the
    // small window for good.
    QtDesktop(ulvo::ui::Messages& messages, bool followTray);
    ~QtDesktop() override;

    void attach(Panel* panel);

    void tray(TrayOperation operation, const TrayIconRecord& record) override;
    void startTimer(PanelTimer timer, int periodMs) override;
    void stopTimer(PanelTimer timer) override;
    void openHelp(const std::string& page) override;
    bool openNetworkConnections() override;
    void message(int textNumber, int titleNumber, bool information) override;
    void quit() override;
    void watchSession() override;
    void post(std::function<void()> work) override;

    bool usesTray() const { return kind_ != TrayKind::kWindow; }
    TrayKind trayKind() const { return kind_; }
    // The tray the desktop offers now.
    static TrayKind availableTray();
    // Moves the icons to that tray (or to the small window); called when the desktop's tray
    // comes or goes.
    void useTray(TrayKind kind);
    // Called when the icons have moved (the tray came or went).
    void onTrayChange(std::function<void()> changed) { trayChanged_ = std::move(changed); }
    // The window that stands in for the tray (null with a tray).
    QWidget* trayWindow() const { return trayWindow_.get(); }
    // The id and title a tray shows for an icon.
    static QString trayId(TrayIconId id);
    QString trayTitle(TrayIconId id) const;
    // Where the desktop shows the main icon, on the screen; empty when it does not say.
    QRect iconGeometry() const;
    bool iconVisible(TrayIconId id) const;
    QString iconTip(TrayIconId id) const;
    QMenu* menu(TrayIconId id) const { return menus_.at(id).get(); }
    ulvo::ui::ClockTimer* timer(PanelTimer id) const { return timers_.at(id).get(); }

    // What a click on an icon does, as the tray reports it.
    void activated(TrayIconId id, QSystemTrayIcon::ActivationReason reason);
    // The small window was closed through the window manager.
    void trayWindowClosed();
    void fillMenu(TrayIconId id);

private:
    struct Icon {
        std::unique_ptr<QSystemTrayIcon> tray;
        std::unique_ptr<StatusNotifierItem> notifier;
        QToolButton* button = nullptr;  // in the window that stands in for the tray
        bool shown = false;
        bool hidePending = false;
        TrayIconRecord record;
        int shownIcon = 0;  // what the desktop shows now
        std::string shownTip;
    };
    void show(Icon& icon);
    void hide(Icon& icon);
    void place(TrayIconId id, Icon& icon);
    void watchTray();

    ulvo::ui::Messages& messages_;
    TrayKind kind_ = TrayKind::kWindow;
    std::function<void()> trayChanged_;
    std::unique_ptr<ulvo::ui::ClockTimer> trayPoll_;
    Panel* panel_ = nullptr;
    std::map<TrayIconId, Icon> icons_;
    std::map<TrayIconId, std::unique_ptr<QMenu>> menus_;
    std::map<PanelTimer, std::unique_ptr<ulvo::ui::ClockTimer>> timers_;
    std::unique_ptr<QWidget> trayWindow_;
    std::unique_ptr<SessionWatch> session_;
    bool quitting_ = false;
};

}  // namespace wlumora
