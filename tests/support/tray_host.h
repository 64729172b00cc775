// A StatusNotifier tray of the test's own, as a desktop's panel is one: a session bus of its
// own (dbus-daemon with our own configuration, in the test's folder), a watcher on it that
// takes the items' registrations, and a host that reads what an item shows, clicks it and
// opens its menu over com.canonical.dbusmenu, as KDE Plasma or GNOME's tray extension does.
// Programs started after it use its bus.
//
//   TrayHost host(folder);
//   host.startWatcher();
//   desktop.start(WLUMORA_PROGRAM, folder);
//   const auto items = host.waitItems("both icons show", 2);
//   host.activate(items[0]);
//
// Every wait has a deadline; a step that fails throws std::runtime_error naming it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ulvo::test {

class TrayHost {
public:
    struct MenuEntry {
        int id = 0;
        std::string label;  // as dbusmenu gives it, "_" before a mnemonic
        bool enabled = true;
        bool separator = false;
    };

    explicit TrayHost(const std::filesystem::path& folder);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // The watcher takes its name on the bus, as a panel that starts does; stopWatcher gives
    // it up, as a panel that ends.
    void startWatcher();
    void stopWatcher();

    // The items registered with the watcher whose service is still on the bus, in the order
    // they registered, once there are count of them (and stay count for a moment).
    std::vector<std::string> waitItems(const std::string& step, size_t count,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // A text property of org.kde.StatusNotifierItem (Id, Title, Category, Status).
    std::string property(const std::string& item, const std::string& name);
    // The title and text of the item's tool tip.
    std::pair<std::string, std::string> toolTip(const std::string& item);
    // The sizes of the pictures the item gives, each as width × height with its bytes.
    std::vector<std::pair<int, int>> iconSizes(const std::string& item);

    // The host's primary action, a single click on the item, which the host shows at x, y
    // of the screen (0, 0: it does not say).
    void activate(const std::string& item, int x = 0, int y = 0);
    // The item's menu as the host shows it: AboutToShow, then the layout.
    std::vector<MenuEntry> menu(const std::string& item);
    // A click on the menu's entry with that label.
    void clickMenu(const std::string& step, const std::string& item, const std::string& label);

private:
    struct Bus;
    // Lets the watcher answer calls that came meanwhile.
    void pump();
    [[noreturn]] void fail(const std::string& step, const std::string& what);

    std::filesystem::path folder_;
    pid_t daemon_ = -1;
    std::string address_;
    std::unique_ptr<Bus> bus_;
};

}  // namespace ulvo::test
