/*
 * Drives an X display for road tests. The constructor starts Xvfb with -displayfd, reads the
 * display number the server writes back, and sets DISPLAY, so every later child process draws on
 * that server. start launches the program under test with its log, watchdog and user folders in
 * place, and startWindowManager runs IceWM on the same display. The other helpers run xdotool,
 * xprop and icesh as short child processes and parse their output. The wait methods poll every
 * kPoll until a deadline and then call fail, which takes a screenshot and throws RoadFailure with
 * the visible windows and the program's output. running() reaps the program and keeps its exit
 * status for waitExit. The destructor kills every child it started and unsets DISPLAY.
 */
#include "tests/roads/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/file_audit.h"

namespace ulvo::test {
namespace {

using namespace std::chrono_literals;

// The bound for Xvfb to report its display, and for the window manager and its tray to come up.
constexpr auto kServerStart = 20s;
// The pause between two looks in every polling loop of this file.
constexpr auto kPoll = 50ms;
// Between the keys and characters of one action, as a quick typist's.
constexpr char kKeyDelayMs[] = "20";

// A pid of zero or less means the child was never started or has already been reaped, so it is
// skipped. Otherwise the child is killed and reaped, which leaves no zombie behind.
void endChild(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitChild(pid);
}

// Reads until end of file, which comes only once every write end of the pipe is closed. A read cut
// short by EINTR is retried; any other error returns what has been read so far.
std::string readAll(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

// Turns milliseconds into seconds cut to four characters. For example, 2500 ms gives "2.500000",
// which becomes "2.50 s", and 20000 ms gives "20.0 s".
std::string ms(std::chrono::milliseconds timeout) { return std::to_string(timeout.count() / 1000.0).substr(0, 4) + " s"; }

// Does not wait. It is true only once the child has ended, and waitpid then reaps it, so the
// status returned here is the only record of how the child ended.
bool ended(pid_t pid, int* status) { return waitpid(pid, status, WNOHANG) == pid; }

// icesh and xprop -id take window ids in hex, for example 0x400006.
std::string hex(Window window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

}  // namespace

// The pipe is close-on-exec. keepFd keeps only its write end open in Xvfb, which is where the
// server writes the display number.
Desktop::Desktop() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // -displayfd: the server takes the first free display and writes its number, so tests
    // that run side by side never race for one.
    server_ = spawnChild({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                          "tcp", "-noreset"},
                         {.deathSignal = SIGKILL, .keepFd = fds[1]});
    // With this process's write end closed, Xvfb holds the only writer. If the server dies before
    // writing, poll reports the hangup, read returns 0, and the constructor throws without waiting
    // out the deadline.
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kServerStart;
    // Reads one byte at a time until the newline, working out what is left of the deadline on each
    // pass. For example, "1\n" becomes the display ":1".
    while (number.find('\n') == std::string::npos) {
        pollfd pfd{fds[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        char c = 0;
        // A passed deadline, a poll timeout or error, or a failed read each kill the server and
        // throw. server_ is set to -1 first, so the destructor does not kill it again.
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0 || read(fds[0], &c, 1) != 1) {
            close(fds[0]);
            endChild(server_);
            server_ = -1;
            throw RoadFailure("Xvfb did not start (is the package xvfb installed?)");
        }
        number += c;
    }
    close(fds[0]);
    // Drops the newline that ended the loop.
    number.pop_back();
    display_ = ":" + number;
    // Set in this process's environment, so Xvfb's display is the one every child started from
    // here on opens.
    setenv("DISPLAY", display_.c_str(), 1);
}

// The program goes first, then the programs started beside it, then the window manager, and the
// server last.
Desktop::~Desktop() {
    endChild(program_);
    for (const pid_t pid : beside_) endChild(pid);
    endChild(windowManager_);
    endChild(server_);
    unsetenv("DISPLAY");
}

void Desktop::start(const std::filesystem::path& program, const std::filesystem::path& logFolder) {
    programName_ = program.filename().string();
    log_ = logFolder / (programName_ + ".log");
    // Truncated on each start, so programOutput, and through it fail, show only this run's output.
    const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot open " + log_.string());
    // On the display, as a user starts it: no offscreen platform, nothing that closes its
    // windows by itself.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Keeps a value set elsewhere in the environment from reaching the program.
    unsetenv("ULVO_CLOSE_AFTER_MS");
    // The event loop's watchdog: a gap over 200 ms between two passes of the window's
    // thread writes its stack beside the program's log, and the road fails (RoadTest).
    stalls_ = logFolder / (programName_ + ".stalls");
    // An old stalls file from an earlier run is removed, so stalls() reports only what this run
    // writes.
    std::filesystem::remove(stalls_);
    setenv("ULVO_WATCHDOG_MS", "200", 1);
    setenv("ULVO_WATCHDOG_FILE", stalls_.c_str(), 1);
    // The user's own files (the panel's ISP list) in the test's folder, not in the home of
    // whoever runs the tests.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        // Each folder is owner-only and lies under the log folder, and the program sees it through
        // the matching XDG variable.
        const std::filesystem::path folder = logFolder / "user" / name;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        setenv(name, folder.c_str(), 1);
    }
    // Files the program writes where the user works (the wizards' upload report) stay in
    // the test's folder too.
    if (auditLog_.empty()) {
        // Without audit(), the program runs directly with the log folder as its working folder.
        // With audit(), it runs through env with HOME replaced and inside auditedCommand's
        // wrapper, working in auditWork_.
        program_ = spawnChild({program.string()}, {.output = out, .deathSignal = SIGKILL, .folder = logFolder});
    } else {
        std::vector<std::string> argv = {"env", "HOME=" + auditHome_.string()};
        for (std::string& word : auditedCommand(auditLog_, {program.string()})) argv.push_back(std::move(word));
        program_ = spawnChild(argv, {.output = out, .deathSignal = SIGKILL, .folder = auditWork_});
    }
    close(out);
}

void Desktop::audit(const std::filesystem::path& log, const std::filesystem::path& home,
                    const std::filesystem::path& work) {
    // Has effect only when called before start, which reads these fields. Both folders are created
    // here.
    for (const std::filesystem::path& folder : {home, work}) std::filesystem::create_directories(folder);
    auditLog_ = log;
    auditHome_ = home;
    auditWork_ = work;
}

// Reaps the program once it ends and keeps its status in exitStatus_ for waitExit. program_ then
// becomes -1, so later calls return false without calling waitpid again.
bool Desktop::running() {
    if (program_ <= 0) return false;
    int status = 0;
    if (!ended(program_, &status)) return true;
    program_ = -1;
    exitStatus_ = status;
    return false;
}

int Desktop::runToEnd(const std::string& step, const std::filesystem::path& program,
                      std::chrono::milliseconds timeout) {
    // Runs a second copy of a program, which is not the one in program_, and polls it until it
    // ends. On a timeout it is killed and the step fails; an end by a signal fails too. Otherwise
    // its exit code is returned.
    const std::string name = program.filename().string() + " started again";
    const pid_t pid = spawnChild({program.string()}, {.deathSignal = SIGKILL});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (!ended(pid, &status)) {
        if (std::chrono::steady_clock::now() > deadline) {
            endChild(pid);
            fail(step, name + " did not end within " + ms(timeout));
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (!WIFEXITED(status)) fail(step, name + " ended by signal " + std::to_string(WTERMSIG(status)));
    return WEXITSTATUS(status);
}

void Desktop::startBeside(const std::vector<std::string>& args) {
    // These pids are kept only so the destructor can kill them.
    beside_.push_back(spawnChild(args, {.deathSignal = SIGKILL}));
}

void Desktop::startWindowManager(const std::filesystem::path& folder, bool withTray) {
    const std::filesystem::path settings = folder / "icewm";
    std::filesystem::create_directories(settings);
    // No task bar unless the road wants the tray in it: the screen holds the road's windows
    // alone. A window that raises itself does not take the keyboard by that; only one that
    // asks to be the active window does.
    std::ofstream(settings / "preferences") << (withTray ? "ShowTaskBar=1\nTaskBarShowTray=1\n" : "ShowTaskBar=0\n")
                                            << "FocusOnAppRaise=0\n";
    // IceWM leaves the minimise button off a dialog; Fennick's main window is one, and a
    // user minimises it as any program's window.
    std::ofstream(settings / "winoptions") << "Fennick.dMinimize: 1\nFennick.fMinimize: 1\n";
    // IceWM's output goes to its own log. If that file cannot be opened, out is -1 and is passed
    // on as it is; it is closed only when it was opened.
    const int out = open((folder / "icewm.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    windowManager_ =
        spawnChild({"env", "ICEWM_PRIVCFG=" + settings.string(), "icewm"}, {.output = out, .deathSignal = SIGKILL});
    if (out >= 0) close(out);
    // It manages the display once it names its check window on the root window.
    const auto deadline = std::chrono::steady_clock::now() + kServerStart;
    // The window manager counts as started once the root window names its check window. If it ends
    // first, or the deadline passes, it is killed and the constructor throws.
    while (rootWindows("_NET_SUPPORTING_WM_CHECK").empty()) {
        int status = 0;
        if (ended(windowManager_, &status) || std::chrono::steady_clock::now() > deadline) {
            endChild(windowManager_);
            windowManager_ = -1;
            throw RoadFailure("the window manager did not start (is the package icewm installed?)");
        }
        std::this_thread::sleep_for(kPoll);
    }
    // Its tray is up once its task bar holds the tray's window.
    while (withTray && tool({"xdotool", "search", "--name", "^SystemTray$"}, false).empty()) {
        // This wait shares its deadline with the wait for the check window, so both together take
        // at most kServerStart.
        if (std::chrono::steady_clock::now() > deadline) throw RoadFailure("the window manager's tray did not start");
        std::this_thread::sleep_for(kPoll);
    }
}

// Closes the window through the window manager, as its close button would. A failing icesh throws
// RoadFailure.
void Desktop::closeWindow(Window window) { tool({"icesh", "-w", hex(window), "close"}, true); }

// Done once the window is no longer among the visible windows xdotool finds.
void Desktop::minimise(const std::string& step, Window window) {
    xdotool({"windowminimize", std::to_string(window)});
    waitGone(step, window);
}

void Desktop::waitInFront(const std::string& step, Window window, std::chrono::milliseconds timeout) {
    // In front means three things at once: shown, named as the active window, and last in the
    // bottom-to-top stacking list. On timeout, the message names each of these that was missing.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<Window> active = rootWindows("_NET_ACTIVE_WINDOW");
        const std::vector<Window> stacking = rootWindows("_NET_CLIENT_LIST_STACKING");  // bottom to top
        const bool isShown = shown(window);
        const bool isActive = !active.empty() && active.front() == window;
        const bool onTop = !stacking.empty() && stacking.back() == window;
        if (isShown && isActive && onTop) return;
        if (std::chrono::steady_clock::now() > deadline) {
            std::string what = "window " + hex(window) + " not in front after " + ms(timeout) + ":";
            if (!isShown) what += " not shown;";
            if (!isActive) what += " the active window is " + (active.empty() ? "none" : hex(active.front())) + ";";
            if (!onTop) what += " the topmost is " + (stacking.empty() ? "none" : hex(stacking.back())) + ";";
            fail(step, what);
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void Desktop::setLayer(Window window, const std::string& layer) {
    // Puts the window in the named layer and raises it within that layer.
    tool({"icesh", "-window", hex(window), "setLayer", layer, "raise"}, true);
}

Window Desktop::startOver(const std::string& step, Window window) {
    // Opens an xmessage window with the same position and size over the given window. over_ holds
    // the xmessage windows opened before, so the wait returns only the new one, which is then
    // added to over_.
    const auto [x, y, width, height] = geometry(std::to_string(window));
    startBeside({"xmessage", "-geometry", width + "x" + height + "+" + x + "+" + y, "another program"});
    const Window other = waitClassWindow(step, "^Xmessage$", over_);
    over_.insert(other);
    return other;
}

void Desktop::waitAbove(const std::string& step, Window upper, Window lower, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<Window> stacking = rootWindows("_NET_CLIENT_LIST_STACKING");  // bottom to top
        // In the bottom-to-top list, an iterator further along is higher. Both windows must be in
        // the list and shown.
        const auto up = std::find(stacking.begin(), stacking.end(), upper);
        const auto low = std::find(stacking.begin(), stacking.end(), lower);
        if (up != stacking.end() && low != stacking.end() && up > low && shown(upper) && shown(lower)) return;
        if (std::chrono::steady_clock::now() > deadline) {
            std::string order;
            for (const Window w : stacking) order += " " + hex(w);
            fail(step, "window " + hex(upper) + " not above " + hex(lower) + " after " + ms(timeout) +
                           "; the stacking order, bottom to top:" + order);
        }
        std::this_thread::sleep_for(kPoll);
    }
}

int Desktop::waitExit(const std::string& step, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls through running(), which stores the status this method reads. It fails on timeout or
    // on an end by a signal, and otherwise returns the exit code.
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) fail(step, programName_ + " did not end within " + ms(timeout));
        std::this_thread::sleep_for(kPoll);
    }
    if (!WIFEXITED(exitStatus_)) fail(step, programName_ + " ended by signal " + std::to_string(WTERMSIG(exitStatus_)));
    return WEXITSTATUS(exitStatus_);
}

std::string Desktop::xdotool(const std::vector<std::string>& args, bool check) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return tool(argv, check);
}

std::vector<Window> Desktop::rootWindows(const std::string& property) {
    // "_NET_CLIENT_LIST_STACKING: window id # 0x400006, 0x60002c", or "...:  not found."
    const std::string line = tool({"xprop", "-root", "-notype", property}, false);
    std::vector<Window> windows;
    const size_t mark = line.find('#');
    if (mark == std::string::npos) return windows;
    std::istringstream ids(line.substr(mark + 1));
    for (std::string id; std::getline(ids, id, ',');) windows.push_back(std::stoul(id, nullptr, 16));
    return windows;
}

std::string Desktop::tool(const std::vector<std::string>& argv, bool check) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The write end in this process is closed before reading, so readAll ends once the child and
    // its own copies have closed theirs. The child is reaped only after its output has been read
    // in full.
    const pid_t pid = spawnChild(argv, {.output = fds[1], .deathSignal = SIGKILL});
    close(fds[1]);
    std::string out = readAll(fds[0]);
    close(fds[0]);
    const int status = waitChild(pid);
    // With check set, a failing tool or one ended by a signal throws RoadFailure with its command
    // line and output. Without check, the output is returned either way.
    if (check && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        std::string command;
        for (const std::string& a : argv) command += a + " ";
        throw RoadFailure(command + "failed: " + out);
    }
    return out;
}

Window Desktop::waitWindow(const std::string& step, const std::string& title, const std::set<Window>& besides,
                           std::chrono::milliseconds timeout) {
    // title is passed to xdotool's --name search, so it is matched as a pattern and not as an
    // exact title.
    return waitSearch(step, "window '" + title + "'", {"--name", title}, besides, timeout);
}

Window Desktop::waitClassWindow(const std::string& step, const std::string& windowClass,
                                const std::set<Window>& besides, std::chrono::milliseconds timeout) {
    return waitSearch(step, "further window of class '" + windowClass + "'", {"--class", windowClass}, besides,
                      timeout);
}

Window Desktop::waitSearch(const std::string& step, const std::string& what, const std::vector<std::string>& search,
                           const std::set<Window>& besides, std::chrono::milliseconds timeout) {
    // Only visible windows count. The first id not in besides is returned, and the step fails at
    // once if the program is no longer running, so a crash is not waited out until the deadline.
    std::vector<std::string> args{"search", "--onlyvisible"};
    args.insert(args.end(), search.begin(), search.end());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::istringstream ids(xdotool(args, false));
        for (Window id = 0; ids >> id;) {
            if (besides.count(id) == 0) return id;
        }
        if (!running()) fail(step, "no " + what + ": " + programName_ + " has ended");
        if (std::chrono::steady_clock::now() > deadline) fail(step, "no " + what + " within " + ms(timeout));
        std::this_thread::sleep_for(kPoll);
    }
}

std::set<Window> Desktop::shownWindows() {
    std::set<Window> windows;
    // The empty name pattern matches every visible window.
    std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", ""}, false));
    for (Window id = 0; ids >> id;) windows.insert(id);
    return windows;
}

bool Desktop::shown(Window window) { return shownWindows().count(window) != 0; }

void Desktop::waitQuiet(const std::string& step, std::chrono::milliseconds during) {
    // Fails if the program ends, or if the set of visible windows differs at any look from the set
    // taken at the start.
    const std::set<Window> before = shownWindows();
    const auto deadline = std::chrono::steady_clock::now() + during;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!running()) fail(step, programName_ + " has ended");
        if (shownWindows() != before) fail(step, "the windows on the screen changed");
        std::this_thread::sleep_for(kPoll);
    }
}

void Desktop::waitGone(const std::string& step, Window window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (shown(window)) {
        if (std::chrono::steady_clock::now() > deadline) {
            fail(step, "window " + std::to_string(window) + " still shown after " + ms(timeout));
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void Desktop::click(Window window, int x, int y, int button) {
    // --sync waits until the pointer has reached the point, which is relative to the window,
    // before the button is clicked.
    xdotool({"mousemove", "--window", std::to_string(window), "--sync", std::to_string(x), std::to_string(y), "click",
             std::to_string(button)});
}

void Desktop::doubleClick(Window window, int x, int y) {
    // Two clicks of button 1, 60 ms apart.
    xdotool({"mousemove", "--window", std::to_string(window), "--sync", std::to_string(x), std::to_string(y), "click",
             "--repeat", "2", "--delay", "60", "1"});
}

void Desktop::keys(Window window, const std::vector<std::string>& keys) {
    // The window gets the focus first, and --sync waits until it has it, so the keys reach that
    // window.
    std::vector<std::string> args{"windowfocus", "--sync", std::to_string(window), "key", "--delay", kKeyDelayMs};
    args.insert(args.end(), keys.begin(), keys.end());
    xdotool(args);
}

void Desktop::keyToFocus(const std::vector<std::string>& keys) {
    // The keys go to whichever window has the focus now.
    std::vector<std::string> args{"key", "--delay", kKeyDelayMs};
    args.insert(args.end(), keys.begin(), keys.end());
    xdotool(args);
}

void Desktop::type(Window window, const std::string& text) {
    xdotool({"windowfocus", "--sync", std::to_string(window), "type", "--delay", kKeyDelayMs, text});
}

void Desktop::fill(Window window, int x, int y, const std::string& text) {
    click(window, x, y);
    // Selected with the keys that every box lets through, also one that takes digits only.
    xdotool({"key", "--delay", kKeyDelayMs, "End", "shift+Home"});
    xdotool({"type", "--delay", kKeyDelayMs, text});
}

std::array<int, 4> Desktop::place(Window window) {
    const std::array<std::string, 4> xywh = geometry(std::to_string(window));
    std::array<int, 4> out{};
    // A field xdotool did not print becomes -1.
    for (size_t i = 0; i < out.size(); ++i) out[i] = xywh[i].empty() ? -1 : std::stoi(xywh[i]);
    return out;
}

std::string Desktop::windowStates(Window window) {
    return tool({"xprop", "-id", hex(window), "_NET_WM_STATE"}, false);
}

bool Desktop::hasIcon(Window window) {
    return tool({"xprop", "-id", hex(window), "-notype", "_NET_WM_ICON"}, false).find("_NET_WM_ICON = ") !=
           std::string::npos;
}

std::array<std::string, 4> Desktop::geometry(const std::string& window) {
    // Each --shell line has the form NAME=value. rfind with position 0 tests for a leading name,
    // so "WIDTH=640" puts "640" into xywh[2]. A field that is absent stays an empty string.
    std::istringstream shell(xdotool({"getwindowgeometry", "--shell", window}, false));
    std::array<std::string, 4> xywh;
    for (std::string line; std::getline(shell, line);) {
        const auto value = line.substr(line.find('=') + 1);
        if (line.rfind("X=", 0) == 0) xywh[0] = value;
        if (line.rfind("Y=", 0) == 0) xywh[1] = value;
        if (line.rfind("WIDTH=", 0) == 0) xywh[2] = value;
        if (line.rfind("HEIGHT=", 0) == 0) xywh[3] = value;
    }
    return xywh;
}

void Desktop::waitWidth(const std::string& step, Window window, int width, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // atoi of an empty field gives 0, so a window without a geometry keeps the loop waiting until
    // the deadline.
    while (std::atoi(geometry(std::to_string(window))[2].c_str()) < width) {
        if (std::chrono::steady_clock::now() > deadline) {
            fail(step, "window " + std::to_string(window) + " not " + std::to_string(width) + " pixels wide after " +
                           ms(timeout));
        }
        std::this_thread::sleep_for(kPoll);
    }
}

std::string Desktop::screen() {
    std::string text;
    std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", ""}, false));
    for (std::string id; ids >> id;) {
        std::string name = xdotool({"getwindowname", id}, false);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        const auto [x, y, w, h] = geometry(id);
        // 1024x768 is the screen size given to Xvfb, so a visible window of exactly that size is
        // skipped.
        if (w == "1024" && h == "768") continue;  // the root window
        text += "  " + id + " '" + name + "' at " + x + "," + y + " " + w + "x" + h + "\n";
    }
    return text.empty() ? "  (none)\n" : text;
}

std::string Desktop::stalls() const {
    // Empty when the watchdog has written no file.
    std::ifstream in(stalls_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Desktop::programOutput() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Never returns. It names the picture after the running test, or "failed" outside a test, and
// throws RoadFailure with the step, the reason, the visible windows, the picture's path or
// "(none)", and the program's log.
void Desktop::fail(const std::string& step, const std::string& what) {
    // A picture of the screen beside the test's output, in the folder ctest runs it in.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path picture =
        std::filesystem::current_path() / ("road-" + std::string(test != nullptr ? test->name() : "failed") + ".png");
    const int shot = waitChild(spawnChild({ROAD_SCREENSHOT_PROGRAM, picture.string()}, {.deathSignal = SIGKILL}));
    const bool taken = WIFEXITED(shot) && WEXITSTATUS(shot) == 0;
    throw RoadFailure("step '" + step + "': " + what + "\nwindows shown:\n" + screen() +
                      "picture of the screen: " + (taken ? picture.string() : "(none)") + "\n" + programName_ +
                      " printed:\n" + programOutput());
}

}  // namespace ulvo::test
