// A real X display (Xvfb, no window manager unless a road asks for one) of its own for one
// test, a program of the suite on it, and a user's hands on it through xdotool: key presses,
// typing and mouse clicks that reach the program as X input events, as a person's would.
//
//   Desktop desktop;
//   desktop.start(OSTREL_PROGRAM);
//   Window page = desktop.waitWindow("the ID page", "^Custom Access Point Setup Utility +Ver");
//   desktop.key(page, "Return");
//
// Every wait has a deadline. A step that fails throws RoadFailure naming the step, the
// window it waited for and the windows that were on the screen, with the program's output.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ulvo::test {

using Window = unsigned long;

class RoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Desktop {
public:
    // Starts Xvfb on a free display; children started from now on use it.
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the program on the display, its output kept in a file of the machine folder.
    void start(const std::filesystem::path& program, const std::filesystem::path& logFolder);
    // The programs that start() starts from now on run under the file audit
    // (tests/support/file_audit.h), their calls recorded into log, with a home folder and a
    // folder to work in of their own, so the audit tells the suite's own folders apart.
    void audit(const std::filesystem::path& log, const std::filesystem::path& home,
               const std::filesystem::path& work);
    // Waits for the program to end; its exit code. A program still running at the
    // deadline is killed and the step fails.
    int waitExit(const std::string& step, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    bool running();
    // Runs the program once more beside the first, to its end; its exit code. One still
    // running at the deadline is killed and the step fails.
    int runToEnd(const std::string& step, const std::filesystem::path& program,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Starts a further client (another program's window) that lives until the test ends.
    void startBeside(const std::vector<std::string>& args);

    // A window manager (IceWM, its settings in the folder) on the display, for the roads that
    // need what only one does: windows minimised, stacked, closed and given the keyboard;
    // withTray: with its task bar and the XEmbed tray in it. Returns once it manages the
    // display (and its tray is up).
    void startWindowManager(const std::filesystem::path& folder, bool withTray = false);
    // Closes the window as its title bar's close button does: the window manager asks the
    // program to close it.
    void closeWindow(Window window);
    // Minimises the window through the window manager, as its title bar's button does.
    void minimise(const std::string& step, Window window);
    // Waits until the window is shown, holds the keyboard and lies above every other
    // window (needs the window manager).
    void waitInFront(const std::string& step, Window window,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Moves the window into one of the window manager's layers, as its window menu's Layer
    // entry does, and raises it there: a window lies above every window of a lower layer,
    // whatever was raised last.
    void setLayer(Window window, const std::string& layer);
    // Another program's window (xmessage) over the window, of its size and at its place,
    // living until the test ends; returns it once it shows.
    Window startOver(const std::string& step, Window window);
    // Waits until both windows are shown and upper lies above lower in the window
    // manager's stacking order.
    void waitAbove(const std::string& step, Window upper, Window lower,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The first visible window whose title matches the pattern (extended regular
    // expression) and that is none of those given, once it shows.
    Window waitWindow(const std::string& step, const std::string& title, const std::set<Window>& besides = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The same for a window of the program's class, whatever its title (windows without a
    // title of their own: the panel, its Tool Box, menus).
    Window waitClassWindow(const std::string& step, const std::string& windowClass, const std::set<Window>& besides,
                           std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Waits until the window is no longer shown.
    void waitGone(const std::string& step, Window window, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    bool shown(Window window);
    // For a while after a key that is to do nothing: the same windows stay shown, none comes
    // and none goes, and the program runs on.
    void waitQuiet(const std::string& step, std::chrono::milliseconds during = std::chrono::milliseconds(1500));
    // Waits until the window is at least width pixels wide (one that grows to hold what it
    // shows, as the tray's stand-in does for each icon it takes).
    void waitWidth(const std::string& step, Window window, int width,
                   std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // Input, each as one user action; x and y lie inside the window.
    void click(Window window, int x, int y, int button = 1);
    void doubleClick(Window window, int x, int y);
    void keys(Window window, const std::vector<std::string>& keys);
    void key(Window window, const std::string& name) { keys(window, {name}); }
    // Keys to whatever holds the keyboard (an open menu).
    void keyToFocus(const std::vector<std::string>& keys);
    void type(Window window, const std::string& text);
    // Clicks into a text box and replaces what it holds with text.
    void fill(Window window, int x, int y, const std::string& text);

    // The window's place and size on the screen: x, y, width, height.
    std::array<int, 4> place(Window window);
    // The states the window asks the window manager for (_NET_WM_STATE), as xprop names them.
    std::string windowStates(Window window);
    // Whether the window carries an icon for the task bar (_NET_WM_ICON).
    bool hasIcon(Window window);

    // What is on the screen, for failure messages: "id 'title' x,y w×h" per window.
    std::string screen();
    std::string programOutput() const;
    // What the event loop's watchdog wrote of the programs started: empty while no pass of
    // the window's thread came more than 200 ms after the one before.
    std::string stalls() const;

private:
    std::string xdotool(const std::vector<std::string>& args, bool check = true);
    // A tool's output; check: a failing tool fails the step.
    std::string tool(const std::vector<std::string>& argv, bool check);
    // The windows that a property of the root window names, as the window manager keeps it.
    std::vector<Window> rootWindows(const std::string& property);
    std::set<Window> shownWindows();
    // X, Y, WIDTH and HEIGHT of a window as xdotool gives them.
    std::array<std::string, 4> geometry(const std::string& window);
    Window waitSearch(const std::string& step, const std::string& what, const std::vector<std::string>& search,
                      const std::set<Window>& besides, std::chrono::milliseconds timeout);
    [[noreturn]] void fail(const std::string& step, const std::string& what);

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::vector<pid_t> beside_;
    std::set<Window> over_;  // the windows of startOver
    std::string display_;
    pid_t program_ = -1;
    int exitStatus_ = 0;
    std::string programName_;
    std::filesystem::path log_;
    std::filesystem::path stalls_;
    std::filesystem::path auditLog_;  // empty: no audit
    std::filesystem::path auditHome_;
    std::filesystem::path auditWork_;
};

}  // namespace ulvo::test
