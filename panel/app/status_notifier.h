// A tray icon over StatusNotifierItem, the D-Bus tray of KDE Plasma, GNOME's tray extension
// and most panels of today: an item of its own on the session bus (its own connection and
// service, so that each icon carries its own id and title), its picture and tip, and its menu
// over com.canonical.dbusmenu, filled from the QMenu each time the host is about to show it.
//
// Qt's own tray icon speaks the same protocol but gives every icon of a program one id and
// one title, the application's name.
#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace wlumora {

class StatusNotifierItem : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> activate;    // the host's primary action (a single click)
        std::function<void()> fillMenu;    // the menu is about to be shown
    };
    StatusNotifierItem(const QString& id, const QString& title, QMenu* menu, Hooks hooks);
    ~StatusNotifierItem() override;

    // Whether a StatusNotifierWatcher is on the session bus now (asked without waiting on
    // the bus: the connection's own record of the names it was told about).
    static const QString& watcherService();

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& tip);
    // Registers the item with the watcher, or takes it off the bus.
    void show();
    void hide();
    bool isVisible() const { return visible_; }

    // What the item's D-Bus objects read and do.
    const QString& id() const { return id_; }
    const QString& title() const { return title_; }
    const QIcon& icon() const { return icon_; }
    const QString& toolTip() const { return tip_; }
    QMenu* menu() const { return menu_; }
    // The host's click, at the point it names on the screen (0, 0: none).
    void activate(int x, int y);
    // Where the host last said the item was clicked; empty before.
    QRect clickedAt() const { return clickedAt_; }
    void contextMenu(int x, int y);
    void aboutToShowMenu();
    // The menu's layout revision: it changes each time the menu is filled again.
    unsigned revision() const { return revision_; }

signals:
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);
    void layoutUpdated(unsigned revision, int parent);

private:
    void registerWithWatcher();

    QString id_;
    QString title_;
    QPointer<QMenu> menu_;
    Hooks hooks_;
    QIcon icon_;
    QString tip_;
    QString service_;
    std::unique_ptr<QDBusConnection> bus_;
    bool visible_ = false;
    QRect clickedAt_;
    unsigned revision_ = 1;
};

}  // namespace wlumora
