// One panel's shared-folder core with a host of its own: a station list, the answers to
// its dialogs, and a program folder and drive in the test's folder.
#pragma once

#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/share/vendelo.h"
#include "tests/share/await_start.h"
#include "ui/message_recorder.h"
#include "ui/string_table.h"

namespace wlumora::share {

class PanelHost : public VendeloHost {
public:
    int stationCount() const override { return static_cast<int>(stations.size()); }
    // at() throws std::out_of_range for a row past the list, so a bad row fails the test instead
    // of reading past the vector.
    std::string stationName(int row) const override { return stations.at(static_cast<size_t>(row)); }
    void refreshStationList() override { ++refreshes; }
    void acceptDrops(bool accept) override { acceptingDrops = accept; }
    // Confirmations are kept in the order asked, and every one gets the same answer, true unless
    // the test sets confirmAnswer.
    bool confirmSend(const SendConfirmation& confirmation) override {
        confirmations.push_back(confirmation);
        return confirmAnswer;
    }
    void folderNotice(int number, const std::string& list) override { notices.emplace_back(number, list); }
    std::optional<std::filesystem::path> saveAs(const std::filesystem::path& folder, const std::string& name,
                                                const std::string& extension) override {
        saveAsAsked.push_back({folder, name, extension});
        // The question is recorded either way; queued answers are used one per question, and once
        // the queue is empty each later question is answered as cancelled.
        if (saveAsAnswers.empty()) return std::nullopt;
        std::optional<std::filesystem::path> answer = saveAsAnswers.front();
        saveAsAnswers.pop_front();
        return answer;
    }

    struct SaveAsQuestion {
        std::filesystem::path folder;
        std::string name, extension;
    };

    std::vector<std::string> stations;
    int refreshes = 0;
    bool acceptingDrops = false;
    bool confirmAnswer = true;
    std::vector<SendConfirmation> confirmations;
    std::vector<std::pair<int, std::string>> notices;
    std::vector<SaveAsQuestion> saveAsAsked;
    std::deque<std::optional<std::filesystem::path>> saveAsAnswers;
};

// A panel named name on the machine, its folders below base.
struct PanelPeer {
    PanelPeer(const std::string& name, const std::filesystem::path& base, const std::string& settings = {})
        : place{base / name / "prog", (base / name).string()} {
        std::filesystem::create_directories(place.programFolder);
        if (!settings.empty()) {
            // The file's first line names the drive, and settings supplies the flag line and
            // anything after it.
            std::ofstream(place.settingsFile(), std::ios::binary) << place.programDrive << "\n" << settings;
        }
        host.stations = {name};
        core = std::make_unique<Vendelo>(host, messages, place, name);
    }

    std::filesystem::path sharedFolder() const { return core->settings.sharedFolder; }

    // Starting is not done until the component replies: awaitStart keeps dispatching the core's
    // messages for up to 30 seconds.
    void start() {
        core->StartVendelo();
        awaitStart();
    }
    void awaitStart() {
        awaitComponentStart(*core, [this] { core->dispatchMessages(); });
    }

    // The declaration order is the construction order: messages is built from strings and boxes
    // from messages, and core, built in the constructor, comes after all of them.
    ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages{strings};
    ulvo::ui::MessageRecorder boxes{messages};
    PanelHost host;
    VendeloPlace place;
    std::unique_ptr<Vendelo> core;
};

}  // namespace wlumora::share
