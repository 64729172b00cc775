// The panel core's desktop on Qt: the two tray icons with their menus rebuilt each time
// they open, the three timers measured by the machine's clock, help pages, the network
// connections command, message boxes and the program's end. Where the desktop has no
// tray, a small window holds the two icons and answers clicks as the tray would.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

#include <map>
#include <memory>

#include "panel/core/panel.h"
#include "ui/clock_timer.h"
#include "ui/messages.h"

namespace wlumora {

class SessionWatch;

// A tray icon by its number, drawn by the image generator.
QIcon trayIcon(int number);
// A menu item's text: the fixed ones come from the string table (UTF-8), the profile and
// ISP names from the libraries (ANSI bytes).
QString menuText(const MenuItem& item);

class QtDesktop : public QObject, public PanelDesktop {
    Q_OBJECT

public:
    QtDesktop(ulvo::ui::Messages& messages, bool useTray);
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

    bool usesTray() const { return useTray_; }
    // The window that stands in for the tray (null with a tray).
    QWidget* trayWindow() const { return trayWindow_.get(); }
    bool iconVisible(TrayIconId id) const;
    QString iconTip(TrayIconId id) const;
    QMenu* menu(TrayIconId id) const { return menus_.at(id).get(); }
    ulvo::ui::ClockTimer* timer(PanelTimer id) const { return timers_.at(id).get(); }

    // What a click on an icon does, as the tray reports it.
    void activated(TrayIconId id, QSystemTrayIcon::ActivationReason reason);
    void fillMenu(TrayIconId id);

private:
    struct Icon {
        std::unique_ptr<QSystemTrayIcon> tray;
        QToolButton* button = nullptr;  // in the window that stands in for the tray
        bool shown = false;
        bool hidePending = false;
        TrayIconRecord record;
        int shownIcon = 0;  // what the desktop shows now
        std::string shownTip;
    };
    void show(Icon& icon);

    ulvo::ui::Messages& messages_;
    bool useTray_;
    Panel* panel_ = nullptr;
    std::map<TrayIconId, Icon> icons_;
    std::map<TrayIconId, std::unique_ptr<QMenu>> menus_;
    std::map<PanelTimer, std::unique_ptr<ulvo::ui::ClockTimer>> timers_;
    std::unique_ptr<QWidget> trayWindow_;
    std::unique_ptr<SessionWatch> session_;
    bool quitting_ = false;
};

}  // namespace wlumora
