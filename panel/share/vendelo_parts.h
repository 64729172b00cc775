// The shared folder as a part of the panel: the feature's core bound to the panel state
// (its station list, its hover code, the members the panel window paints) and to the
// panel's dialogs. The panel core calls it through ShareParts; the panel window calls
// dropFiles() and doubleClicked(); the program's event loop calls takeMessages() when
// messageDescriptor() is readable.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel/core/panel_state.h"
#include "panel/share/vendelo.h"

namespace wlumora::share {

// What the feature shows of its own, beside message boxes.
class VendeloDialogs {
public:
    virtual ~VendeloDialogs() = default;
    virtual bool confirmSend(const SendConfirmation& confirmation) = 0;
    virtual void folderNotice(int messageNumber, const std::string& list) = 0;
    virtual std::optional<std::filesystem::path> saveAs(const std::filesystem::path& folder, const std::string& name,
                                                        const std::string& defaultExtension) = 0;
    // The settings dialog, modal; true when it ended with OK (it wrote the file itself).
    virtual bool setup(const VendeloPlace& place) = 0;
    virtual void openFolder(const std::filesystem::path& folder) = 0;
    virtual void bringToFront() {}
    virtual void waitCursor(bool shown) { (void)shown; }
};

// The hover code of the station label that opens the shared folder on a double click.
constexpr int kOwnStationCode = 30;
constexpr int kStationsShown = 8;

class VendeloParts : public ShareParts, private VendeloHost {
public:
    // refreshStationList runs the panel's station-list refresh.
    VendeloParts(PanelState& state, std::function<void()> refreshStationList, ulvo::ui::Messages& messages,
                 VendeloDialogs& dialogs, VendeloPlace place = machinePlace());
    ~VendeloParts() override;

    // ShareParts
    void startVendelo() override;
    void loadVendeloSettings() override;
    void vendeloSetup() override;
    bool checkDiskSpace() override;
    void disableForLowSpace() override;
    void discoverPeers() override;
    void resetSendQueue() override;
    void closeVendelo() override;
    void endComponent() override;

    // Files dropped on the panel window, at the panel's hover code.
    void dropFiles(const std::vector<std::filesystem::path>& items);
    bool acceptsDrops() const { return acceptingDrops_; }
    // A double click on the panel at hit code code.
    void doubleClicked(int code);
    int messageDescriptor() { return core_.window().descriptor(); }
    void takeMessages();

    Vendelo& core() { return core_; }

private:
    // VendeloHost
    int stationCount() const override { return state_.stationCount; }
    std::string stationName(int row) const override;
    void refreshStationList() override;
    void acceptDrops(bool accept) override { acceptingDrops_ = accept; }
    void bringToFront() override { dialogs_.bringToFront(); }
    void waitCursor(bool shown) override { dialogs_.waitCursor(shown); }
    bool confirmSend(const SendConfirmation& confirmation) override { return dialogs_.confirmSend(confirmation); }
    void folderNotice(int number, const std::string& list) override { dialogs_.folderNotice(number, list); }
    std::optional<std::filesystem::path> saveAs(const std::filesystem::path& folder, const std::string& name,
                                                const std::string& extension) override {
        return dialogs_.saveAs(folder, name, extension);
    }

    void pull();  // what the panel changed
    void push();  // what the feature changed, for the panel to show

    PanelState& state_;
    std::function<void()> refresh_;
    VendeloDialogs& dialogs_;
    bool acceptingDrops_ = false;
    Vendelo core_;
};

}  // namespace wlumora::share
