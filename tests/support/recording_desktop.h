// The stand-in for the panel's desktop (the tray, its timers, help, message boxes, the end
// of the program) that the panel's tests and benchmarks give the panel core: it records
// what the core asks, and does nothing more unless a test hooks onMessage, onQuit or onPost.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "panel/core/panel.h"

namespace ulvo::test {

using wlumora::PanelTimer;
using wlumora::TrayIconId;
using wlumora::TrayIconRecord;
using wlumora::TrayOperation;

class RecordingDesktop : public wlumora::PanelDesktop {
public:
    struct TrayCall {
        TrayOperation operation;
        TrayIconRecord record;
    };

    void tray(TrayOperation operation, const TrayIconRecord& record) override {
        calls.push_back({operation, record});
        if (operation == TrayOperation::kDelete) {
            shown.erase(record.id);
        } else if (operation == TrayOperation::kAdd || shown.count(record.id) != 0) {
            shown[record.id] = record;  // the shell modifies only an icon it has
        }
    }
    void startTimer(PanelTimer timer, int periodMs) override {
        timers[timer] = periodMs;
        timerCalls.push_back("start " + std::to_string(int(timer)));
    }
    void stopTimer(PanelTimer timer) override {
        timers.erase(timer);
        timerCalls.push_back("stop " + std::to_string(int(timer)));
    }
    void openHelp(const std::string& page) override { helpPages.push_back(page); }
    bool openNetworkConnections() override {
        ++networkStarts;
        return networkCommandConfigured;
    }
    void message(int textNumber, int titleNumber, bool) override {
        messages.push_back({textNumber, titleNumber});
        if (onMessage) onMessage(textNumber);
    }
    void quit() override {
        ++quits;
        if (onQuit) onQuit();
    }
    void watchSession() override { watchingSession = true; }
    void post(std::function<void()> work) override {
        if (onPost) onPost(std::move(work));
    }

    std::vector<int> messageTexts() const {
        std::vector<int> texts;
        for (const auto& [text, title] : messages) texts.push_back(text);
        return texts;
    }
    bool iconShown(TrayIconId id) const { return shown.count(id) != 0; }
    const TrayIconRecord& icon(TrayIconId id) const { return shown.at(id); }
    size_t callsFor(TrayIconId id, TrayOperation operation) const {
        size_t n = 0;
        for (const TrayCall& call : calls) n += call.record.id == id && call.operation == operation;
        return n;
    }

    std::vector<TrayCall> calls;
    std::map<TrayIconId, TrayIconRecord> shown;
    std::map<PanelTimer, int> timers;     // the running ones and their periods
    std::vector<std::string> timerCalls;  // "start N", "stop N", in order
    std::vector<std::string> helpPages;
    bool networkCommandConfigured = false;
    int networkStarts = 0;
    std::vector<std::pair<int, int>> messages;
    std::function<void(int)> onMessage;
    int quits = 0;
    std::function<void()> onQuit;
    bool watchingSession = false;
    // Where a finished refresh's work goes; without it the work is dropped, as by a desktop
    // without an event loop (the next poll tick applies the refresh).
    std::function<void(std::function<void()>)> onPost;
};

}  // namespace ulvo::test
