// What the panel core's files share: the texts and bounds they name, the field helpers
// over the libraries' fixed buffers, and the guard that keeps a tick from re-entering.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel/core/panel.h"

namespace wlumora::detail {

constexpr int kCaption = 61204;
constexpr int kLowSpaceText = 61283;
constexpr int kNoNetworkCommandText = 62001;

// The status calls of the search and the station scan are asked every 100 ms; the library
// ends both within a few seconds, and the panel gives up after this many asks all the same.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
constexpr int kStatusAsks = 300;

template <size_t N>
inline std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

inline void copyField(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

inline std::string doubledAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

inline bool isModemError(int32_t code) {
    switch (code) {
    case 205: case 208: case 209: case 210: case 217: case 218: case 342: case 352: return true;
    default: return false;
    }
}

inline int modemErrorTip(int32_t code) {
    switch (code) {
    case 205: return 61259;
    case 208: return 61260;
    case 209: return 61261;
    case 217: return 61262;
    case 218: return 61263;
    case 342: return 61264;
    case 352: return 61265;
    default: return 61267;
    }
}

// At most max characters of a UTF-8 text; a character is never split.
inline std::string cutCharacters(const std::string& text, size_t max) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == max) return text.substr(0, i);
    }
    return text;
}

inline bool inLink(int32_t portStatus) { return portStatus >= 3 && portStatus <= 5; }
inline int32_t number(WirelessState state) { return static_cast<int32_t>(state); }

// The libraries keep their state per process and are not all safe to enter from two
// threads: every library call of the core, from the window's thread or the refresh worker,
// is made through lib(), which holds this lock for the call.
std::mutex& libraryLock();

template <class Fn, class... Args>
auto lib(Fn fn, Args&&... args) {
    std::lock_guard<std::mutex> hold(libraryLock());
    return fn(std::forward<Args>(args)...);
}

// What the tray icons show of a panel state, taken when an icon is added or changed: a
// refresh's worker keeps it for the window's thread, which makes the tip from it.
struct TrayLook {
    explicit TrayLook(const PollState& s)
        : portStatus(s.portStatus), wirelessState(s.wirelessState), dialState(s.dialState),
          errorCountdown(s.errorCountdown), lastModemEvent(s.lastModemEvent), connectTime(s.connectTime) {}
    int32_t portStatus;
    WirelessState wirelessState;
    DialState dialState;
    int32_t errorCountdown;
    int32_t lastModemEvent;
    time_t connectTime;
};

int mainIconOf(const TrayLook& s);
int modemIconOf(const TrayLook& s);
std::string mainTipOf(const TrayLook& s, const ulvo::ui::StringTable& strings);
std::string modemTipOf(const TrayLook& s, const ulvo::ui::StringTable& strings);

}  // namespace wlumora::detail

namespace wlumora {

// What poll work shows on the window's thread, given the panel there.
using Effect = std::function<void(Panel&)>;

// What poll work reads of the panel state beyond the poll's own part, taken when it starts:
// nothing of the windows' objects goes with a job.
struct PollInputs {
    explicit PollInputs(const PanelState& s)
        : ownName(s.ownName), fastRefresh(s.fastRefresh), ispWindowOpen(s.ispListOpen && s.ispList != nullptr),
          sendInProgress(s.sendInProgress), sendTarget(s.sendTarget) {}
    std::string ownName;
    bool fastRefresh;
    bool ispWindowOpen;  // the ISP list window is open
    bool sendInProgress;
    int32_t sendTarget;
};

// One run of poll work over a state: the live one, with its effects shown at once, or a
// worker's copy, whose effects are kept for the window's thread. Poll work that runs on the
// worker reaches the panel only through its effects.
struct Panel::Pass {
    PollState& s;
    PollInputs in;
    std::vector<Effect>* kept = nullptr;
    const RefreshWorker::StopFlag* stop = nullptr;
    Panel* live = nullptr;  // the panel whose state s is, for a pass on the window's thread

    void show(Effect effect) {
        if (kept != nullptr) {
            kept->push_back(std::move(effect));
        } else {
            effect(*live);
        }
    }
    // The poll was stopped: the worker makes no further library call.
    bool stopped() const { return stop != nullptr && stop->load(); }
};

// What a job of the worker works on and what it made, shared with the job's thread.
struct Panel::Job {
    explicit Job(const PanelState& s) : work(s), inputs(s) {}
    PollState work;  // a copy of the poll's state when it started; it comes back whole
    PollInputs inputs;
    std::vector<Effect> kept;
    // The windows' changes to the poll's state while it ran, made again on what it made.
    std::vector<std::function<void(PollState&)>> changes;
};

// The modem commands chosen and not yet sent, shared with the thread that sends them.
struct Panel::ModemSends {
    std::mutex lock;
    std::vector<std::pair<std::string, bool>> queue;  // the access point's address, connect
    bool running = false;                             // a thread sends them
};

// What a tick kept from its start, for its later steps.
struct Panel::TickStart {
    WirelessState wireless;
    bool modem;
    int32_t port;
    int32_t dial;
    bool changed;
};

class Panel::TickGuard {
public:
    explicit TickGuard(Panel& panel) : panel_(panel) { ++panel_.tickDepth_; }
    ~TickGuard() {
        if (--panel_.tickDepth_ == 0) panel_.showQueuedMessages();
    }

private:
    Panel& panel_;
};

}  // namespace wlumora
