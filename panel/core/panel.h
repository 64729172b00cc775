// The status panel's core: start-up, the status poll and the refreshes, the tray icons and
// their tips, the two tray menus and every menu command. It talks to the card and the
// access point only through Kavrel and Pellin, to the desktop only through PanelDesktop,
// and to the panel's windows through the hooks of panel_state.h.
//
// Poll work that can wait on the network or on the card for long (the search, the modem's
// configuration and its logger's start and stop, the PPP status, the station scan or the
// link test) runs as a job of the worker (refresh_worker.h) over a copy of the panel state,
// so that the window's thread keeps answering. The job's copy of the poll's part of the
// state (PollState) comes back whole and replaces the live one on the window's thread, with
// what the job shows (tray icons, the ISP list, the shared folder, repaints) kept in order
// after it. A window's own change to the poll's state (PanelState::changePoll) is made at
// once and made again on the job's result, so neither side's write is lost. A command the
// user chooses is judged by the state the user saw: it runs at once, the modem's commands
// sent to the access point shown, whatever the refresh under way finds meanwhile. Only the
// address timer, the shared folder's station list and the console's changes, which read
// what the refresh makes, wait for it. Nothing waits for a job: a switch of profiles and
// Exit let the one under way go, and it ends by itself after its library call.
//
// A window's library work (useLibraries) runs on a lane of its own beside the poll's jobs, so
// it never queues behind a refresh. Every library call of the core, on any thread, holds one
// lock (detail::lib), so no two of them run at once; a job holds it for one call at a time,
// and a window's work for its whole work, unless its calls keep locks of their own and never
// wait. Those that do not take it, and why: the profiles in the registry (GetAccessPointList,
// CheckRegistryAccess: the Tool Box's reads, the wireless menu and its profile dialog) keep
// the registry's and the card's own locks; the modem's commands (ForcedModemConnect) and the
// ISP dialog's CONNECT (SearchAccessPointStatus, ForcedModemConnectWithParams) only read the
// library's state or send one datagram; taking ours would make the window wait behind a
// refresh held by a silent access point. A profile switch's steps (RenewIPAddress,
// SelAccessPointList, GetPortStatus) go through useLibraries one at a time, so they hold it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/core/panel_state.h"
#include "panel/core/refresh_worker.h"
#include "platform/clock.h"
#include "ui/string_table.h"

namespace wlumora {

enum class PanelTimer { kPoll = 8052, kAddress = 8053, kCollapse = 8054 };
constexpr int kPollPeriodMs = 1000;
constexpr int kAddressPeriodMs = 10000;
constexpr int kCollapsePeriodMs = 300000;

// The tray icons: 1 the link, 2 the modem.
enum class TrayIconId { kMain = 1, kModem = 2 };
enum class TrayOperation { kAdd = 0, kModify = 1, kDelete = 2 };
enum class TrayEvent { kDoubleClick, kRightButtonUp, kOther };
constexpr size_t kTrayTipMax = 63;

// Icon numbers of the tray icons.
constexpr int kStateIconBase = 133;  // 133..137: WirelessState 0..4
constexpr int kDialIconBase = 130;   // 130..132: DialState 0..2
constexpr int kPeerIcon = 215;

struct TrayIconRecord {
    TrayIconId id = TrayIconId::kMain;
    int icon = 0;
    std::string tip;  // at most kTrayTipMax characters
};

// One item of a tray menu, as the menu shows it when it opens.
struct MenuItem {
    int command = 0;      // 0 for a separator
    std::string text;     // "&" marks the access key, "&&" shows one "&"
    bool enabled = true;
    bool checked = false;
    bool separator() const { return command == 0; }
};

// Menu commands.
enum Command : int {
    kCmdDisconnect = 101,
    kCmdHelp = 102,
    kCmdVersion = 103,
    kCmdExit = 104,
    kCmdVendeloSetup = 107,
    kCmdConnect = 109,
    kCmdProfileBase = 110,  // 111..118: profile 1..8
    kCmdIspBase = 211,      // 211..214: ISP entry 0..3
};

// The help page of the panel and its tray menus.
constexpr char kPanelHelpTopic[] = "T020LMRA.html";

// "%H:%M:%S" of a span, the hours within one day.
std::string elapsedWithinDay(int64_t seconds);
// A tray tip: at most kTrayTipMax characters (a character is never split).
std::string trayTip(const std::string& text);

// Session changes of the console.
enum class SessionChange { kConsoleConnect = 1, kConsoleDisconnect = 2, kOther = 0 };

// What the core asks of the desktop. The program gives the Qt tray and timers, tests a
// recording stand-in (tests/panel/panel_fixture.h).
class PanelDesktop {
public:
    virtual ~PanelDesktop() = default;
    virtual void tray(TrayOperation operation, const TrayIconRecord& record) = 0;
    virtual void startTimer(PanelTimer timer, int periodMs) = 0;
    virtual void stopTimer(PanelTimer timer) = 0;
    // Opens a help page (a path under the program's help folder).
    virtual void openHelp(const std::string& page) = 0;
    // Starts the desktop's network connections settings; false when none is configured
    // or it could not start.
    virtual bool openNetworkConnections() = 0;
    // A message box, shown after the running tick; the box's text and title numbers.
    virtual void message(int textNumber, int titleNumber, bool information) = 0;
    // Ends the program (the Exit command): destroy() and then the event loop's end, after
    // the command that asked for it has returned to the event loop.
    virtual void quit() = 0;
    // Asks to hear of the console session leaving and coming back (sessionChange).
    virtual void watchSession() {}
    // Runs work on the window's thread soon; called from the refresh worker. Without it a
    // finished refresh is applied at the next poll tick.
    virtual void post(std::function<void()> /*work*/) {}
};

class Panel : private PollChanges {
public:
    Panel(const ulvo::ui::StringTable& strings, PanelDesktop& desktop);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    void setWindowParts(PanelWindowParts* parts);
    void setIspParts(IspParts* parts);
    void setShareParts(ShareParts* parts);

    PanelState& state() { return state_; }
    const PanelState& state() const { return state_; }
    const ulvo::ui::StringTable& strings() const { return strings_; }

    // The main window's creation: the first reads on the window's library lane, then the
    // tray icons and the timers when they return (started()). A double click on the main icon
    // asked for before then opens the panel then; nothing else acts before it.
    void create();
    bool started() const { return started_; }
    // The main window's end: dialogs ended, icons deleted. Nothing is touched afterwards.
    void destroy();
    bool destroyed() const { return destroyed_; }

    // Timer ticks. A tick never re-enters: one that comes while another runs is dropped.
    void pollTick();
    void addressTick();
    void collapseTick();
    void timerFired(PanelTimer timer);

    // The refreshes.
    void fullRefresh();
    // The station list alone (the shared folder's queue reset), on the worker.
    void refreshStationList();
    void refreshOwnAddress();
    void refreshAndRestart();
    // Stops the poll without waiting; a refresh under way is let go, makes no further
    // library call after the one it is in, and its results are dropped. Until
    // refreshAndRestart, a profile switch is taken to run: Exit, the address timer and the
    // console's changes wait for its end; the commands and a window's library work do not.
    void stopPolling();
    bool takeModemRecord();

    // Library work a window asks for (the Tool Box's profiles, a profile stored or deleted,
    // the network scan, the about box's versions, the steps of a profile switch, a modem
    // command): it runs in order on a lane of its own beside the poll's, also during a switch,
    // so that it never queues behind a refresh and the window's thread never waits for the
    // card or the network; done follows on the window's thread. With kHeld the work holds the
    // library lock, so it may wait for the one library call a refresh is in; kOwnLocks is for
    // work whose calls keep locks of their own and never wait (the registry's profiles, one
    // datagram to the access point).
    enum class LibraryLock { kHeld, kOwnLocks };
    void useLibraries(std::function<void()> work, std::function<void()> done, LibraryLock lock = LibraryLock::kHeld);

    // A refresh, or a window's library work, runs on a worker.
    bool refreshing() const { return worker_.busy() || lane_.busy(); }
    // Blocks until the running refresh and the window's library work have returned and
    // applies what they made (tests and benchmarks only); awaitLibraries the window's work
    // alone.
    void awaitRefresh();
    void awaitLibraries();
    // A finished refresh is applied; false while it still runs.
    bool collectRefresh();

    // Tray icons and their tips.
    void updateTrayIcon(TrayIconId which, TrayOperation operation);
    std::string mainTip() const;
    std::string modemTip() const;
    int mainIcon() const;
    int modemIcon() const;

    // A click on a tray icon. A right click asks showMenu for the chosen command (0 none).
    void trayMessage(TrayIconId which, TrayEvent event);
    void setMenuRunner(std::function<int(TrayIconId, const std::vector<MenuItem>&)> runner) {
        menuRunner_ = std::move(runner);
    }

    // The two menus as they show when they open (their items rebuilt each time).
    std::vector<MenuItem> wirelessMenu();
    std::vector<MenuItem> modemMenu();
    void command(int command);
    int openIspFromMenu(int command);

    // The panel window's connect and disconnect buttons.
    void connectButton();
    void disconnectButton();
    // The ISP list window beside the panel window: opened at (x, y), the place the panel
    // window chose beside itself (an open one is left where it is); focused; hidden with
    // the panel and shown again with it. The last three do nothing while none is open.
    void openIspList(int x, int y);
    void focusIspList();
    void hideIspList();
    void showIspList();
    // The Tool Box button of the panel window on a system that leaves profiles to itself.
    void openNetworkConnections();
    // A help page of the panel's windows ("T020LMRA.html").
    void openHelp(const std::string& topic);

    // The console session leaving or coming back.
    void sessionChange(SessionChange change);

    // The operating-system class of the machine now.
    static int osIndex();

    // A text of the string table.
    const std::string& text(int number) const { return strings_.text(number); }

private:
    class TickGuard;
    struct Pass;
    struct Job;
    struct TickStart;
    void pollTickBody();
    struct FirstReads {
        int32_t portStatus = -1;
        int32_t quality = -1;
        int32_t txRate = 0;
        int32_t currentChannel = 0;
        int32_t registryAccess = -1;
    };
    void firstReadsReturned(const FirstReads& first);
    // The poll's work over a pass: on the window's thread or on the worker, where it reaches
    // the panel only through the pass's effects.
    static void tickRest(Pass& pass, const TickStart& start);
    static void fullRefresh(Pass& pass);
    static void refreshStationList(Pass& pass);
    static void restartBody(Pass& pass);
    static void modemEvents(Pass& pass, int32_t* previousDial);
    static void linkGone(Pass& pass);
    // The link to the access point is gone in this tick: the logger is stopped.
    static bool linkGoneIn(const PollState& s, const TickStart& start);
    static void updateTrayIcon(Pass& pass, TrayIconId which, TrayOperation operation);
    static void modemIconAgain(Pass& pass);
    static void clearModemValues(PollState& s);
    static void applyConnectedRecord(PollState& s, const ModemLogStatus& record);
    static void refreshOwnAddress(PollState& s);
    void startRefresh(std::function<void(Pass&)> body);
    // Lets the poll's job under way go, its results dropped.
    void stopRefresh();
    void applyRefresh(Job& done);
    // The window's library work: the next of laneQueue_ started; the one that has returned
    // collected and its done run (false while it still runs).
    struct LaneWork {
        std::function<void()> work;
        std::function<void()> done;
        LibraryLock lock;
    };
    void startLane();
    bool collectLane();
    // What a worker's thread calls once its job has returned: the desktop's post asks the
    // panel, if it is still there, to collect it.
    std::function<void()> collectOnWindowThread(bool (Panel::*collect)());
    struct Later {
        std::function<void()> action;
        bool afterRefresh;  // waits for the poll's job under way too
    };
    // Each runs nothing and gives false when action may run now; else keeps it, in order, for
    // when the profile switch (and, for the first, the poll's job) under way has ended.
    bool afterRefreshAndSwitch(std::function<void()> action);
    bool afterSwitch(std::function<void()> action);
    bool later(Later l);
    bool mayRunNow(const Later& l) const;
    void runLater();
    // ForcedModemConnect to the access point as the user saw it, sent at once.
    struct ModemSends;
    void sendModemCommand(bool connect);
    void endIspDialogs();
    void dropIspHolder();
    void showQueuedMessages();
    void postMessage(int textNumber, int titleNumber, bool information);
    // A window's change to the poll's state (PanelState::changePoll).
    void change(const std::function<void(PollState&)>& edit) override;

    const ulvo::ui::StringTable& strings_;
    PanelDesktop& desktop_;
    PanelState state_;
    PanelWindowParts defaultWindow_;
    IspParts defaultIsp_;
    ShareParts defaultShare_;
    PanelWindowParts* window_ = &defaultWindow_;
    IspParts* isp_ = &defaultIsp_;
    ShareParts* share_ = &defaultShare_;
    std::unique_ptr<IspListLink> ispHolder_;  // the menu's list holder, when one exists
    std::function<int(TrayIconId, const std::vector<MenuItem>&)> menuRunner_;
    struct Queued { int text; int title; bool information; };
    std::vector<Queued> queued_;
    RefreshWorker worker_;                         // the poll's jobs
    std::shared_ptr<Job> job_;                     // what the worker's job works on, while busy
    std::vector<Later> later_;                     // what waits for it, or for the switch
    RefreshWorker lane_;                           // the windows' library work, one at a time
    std::function<void()> laneDone_;               // the done of the work under way
    std::vector<LaneWork> laneQueue_;              // what waits for it
    std::shared_ptr<ModemSends> sends_;            // the modem commands not yet sent
    RefreshWorker sender_;                         // sends them
    std::shared_ptr<Panel*> alive_ = std::make_shared<Panel*>(this);  // for the worker's post
    bool switching_ = false;                       // from stopPolling to refreshAndRestart
    bool draining_ = false;                        // runLater runs one of later_
    int tickDepth_ = 0;
    bool profileSeparator_ = false;  // the wireless menu's separator, decided at creation
    bool profilesOffered_ = false;   // the wireless menu's profile items, as last decided
    bool created_ = false;
    bool started_ = false;           // the first reads have returned, the main icon shows
    bool openWhenStarted_ = false;   // the panel was asked for before that
    bool destroyed_ = false;
    bool aboutOpen_ = false;
};

}  // namespace wlumora
