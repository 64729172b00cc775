// The panel core against the lab: a recording desktop in place of the tray, the timers and
// the message boxes, the panel's own string table, and ticks that move the clock.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "panel/core/panel.h"
#include "panel/core/panel_internal.h"
#include "platform/clock.h"
#include "tests/support/lab_test.h"
#include "tests/support/recording_desktop.h"

namespace paneltest {

using namespace std::chrono_literals;
using wlumora::DialState;
using wlumora::Panel;
using wlumora::PanelTimer;
using wlumora::TrayIconId;
using wlumora::TrayIconRecord;
using wlumora::TrayOperation;
using wlumora::WirelessState;

// The panel's table as the program joins it: every resources/wlumora/*.tsv in name order.
inline std::string panelTableText() {
    std::vector<std::filesystem::path> parts;
    for (const auto& entry : std::filesystem::directory_iterator(WLUMORA_STRINGS_DIR)) {
        if (entry.path().extension() == ".tsv") parts.push_back(entry.path());
    }
    std::sort(parts.begin(), parts.end());
    std::string text;
    for (const auto& part : parts) {
        std::ifstream in(part, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        text += content.str();
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    return text;
}

inline ulvo::ui::StringTable panelTable(ulvo::ui::Language language = ulvo::ui::Language::kEnglish) {
    std::string error;
    auto table = ulvo::ui::StringTable::parse(panelTableText(), language, &error);
    EXPECT_TRUE(table) << error;
    return table ? *table : ulvo::ui::StringTable{};
}

using ulvo::test::RecordingDesktop;

// What a panel leaves running at its end, as the program does at Exit, ended before the lab
// it talks to goes: a job let go (after its library call) and the service library's logging
// workers (the next start would stop them; the test process ends instead).
inline void endPanelLeftovers() {
    wlumora::RefreshWorker::waitForLetGoJobs();
    ModemLoggingThreadStop();
    PPPoELoggingThreadStop();
}

// Holds the lab still once a refresh's worker is on its way, until released: hold() returns
// when the worker is inside a library call that waits for the lab. A watchdog lets the lab go
// after a while, so that a call that waits for the worker returns late (and the test fails)
// instead of never.
class LabHold {
public:
    explicit LabHold(const ulvo::test::LabMachine& lab) : lab_(lab) {}
    ~LabHold() { release(); }

    void hold() {
        lab_.pause();
        std::mutex& libraries = wlumora::detail::libraryLock();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (libraries.try_lock()) {
            libraries.unlock();
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(1ms);
        }
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!releasedCv_.wait_for(lock, 10s, [this] { return released_; })) {
                rescued_ = true;
                lab_.resume();
            }
        });
    }
    void release() {
        if (!watchdog_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        releasedCv_.notify_all();
        watchdog_.join();
        lab_.resume();
    }
    // The worker was still held when the window's call returned.
    bool answeredWhileHeld() const { return !rescued_; }

private:
    const ulvo::test::LabMachine& lab_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable releasedCv_;
    bool released_ = false;
    std::atomic<bool> rescued_{false};
};

// A lab (one access point with its modem, the card linked to it) and a panel over it.
class PanelLabTest : public ulvo::test::LabTest {
protected:
    virtual ulvo::test::LabOptions labOptions() { return {.windows = "2000"}; }

    void SetUp() override { startLab(labOptions()); }

    void TearDown() override {
        if (panel) panel->destroy();
        panel.reset();
        endPanelLeftovers();
        LabTest::TearDown();
    }

    // Makes the panel and runs its creation with its first refresh.
    Panel& createPanel() {
        panel = std::make_unique<Panel>(strings, desktop);
        panel->create();
        panel->awaitRefresh();
        return *panel;
    }

    wlumora::PanelState& state() { return panel->state(); }

    // No panel and a fresh lab, for the next case of a table.
    void restartLab() {
        if (panel) panel->destroy();
        panel.reset();
        endPanelLeftovers();
        startLab(labOptions());
    }

    // The modem commands access point 1 received (07 connect, 06 hang up), to the address to
    // when one is given, oldest first, once count have come or after a while.
    std::vector<std::string> awaitModemCommands(size_t count, const std::string& to = {}) {
        std::vector<std::string> got;
        for (int i = 0; i < 400 && got.size() < count; ++i) {
            if (i > 0) std::this_thread::sleep_for(5ms);
            got.clear();
            std::istringstream log(lab().ctl("mgmt log"));
            for (std::string line; std::getline(log, line);) {
                auto fields = ulvo::test::parseFields(line);
                const bool command = fields["hex"] == "06" || fields["hex"] == "07";
                if (command && fields["ap"] == "1" && (to.empty() || fields["to"] == to)) got.push_back(fields["hex"]);
            }
        }
        return got;
    }

    // One poll tick, a second after the last on the machine's clock, with the refresh it
    // started, if any, applied.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            ulvo::plat::moveClock(1s);
            panel->pollTick();
            panel->awaitRefresh();
        }
    }

    // Ticks until done holds, giving the lab's datagrams time to arrive between ticks.
    bool tickUntil(const std::function<bool()>& done, int maxTicks = 200) {
        for (int i = 0; i < maxTicks; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(20ms);
            tick();
        }
        return done();
    }

    ulvo::ui::StringTable strings = panelTable();
    RecordingDesktop desktop;
    std::unique_ptr<Panel> panel;
};

}  // namespace paneltest
