/*
 * Keeps the tables that other files fill at start-up through LAB_REGISTER (commands, services,
 * init steps) and serves the command table on the control socket. One background thread accepts
 * one client at a time, reads one line, decodes it, dispatches it through runCommand and writes
 * the reply before closing the connection. Services start in registration order, and the ones that
 * started are kept in g_started so that stopServices unwinds them last-first, also after a failed
 * start. The quit command only sets a flag; the server thread signals its own process once that
 * reply is written and the client is closed.
 */
#include "lab/control.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "lab/unix_socket.h"
#include "platform/machine.h"

namespace lab {
namespace {

// The help text in the form "ARGUMENTS  description" and the handler, stored under the full name,
// which may be several words.
struct Command {
    std::string help;
    CommandHandler handler;
};

// Function-local statics: services register from static initialisers of other files.
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> table;
    return table;
}

std::vector<Service>& services() {
    static std::vector<Service> list;
    return list;
}

std::vector<std::pair<std::string, InitStep>>& initSteps() {
    static std::vector<std::pair<std::string, InitStep>> list;
    return list;
}

// Services whose start returned without throwing, or that had no start, in start order; a service
// is added only after its start succeeds.
std::vector<Service> g_started;
// Written by requestQuit from a handler on the server thread and read by the same loop after each
// client.
std::atomic<bool> g_quit{false};

// Reading stops at 1 MiB even without a newline, and the text read so far is still decoded and
// run.
constexpr size_t kMaxCommandLine = 1 << 20;
// The wait for each read: a client that stays silent this long gets no reply at all.
constexpr int kClientTimeoutMs = 5000;

// The control server: one thread, one command at a time, so commands never race each
// other; each service guards its own state against its own threads.
class ControlServer {
public:
    // The listener and the wake pipe are made before the thread starts, so run() can poll both
    // from its first pass.
    void start() {
        listener_ = listenUnix(controlSocketPath());
        if (pipe(wake_) != 0) throw std::runtime_error("pipe: " + std::string(strerror(errno)));
        thread_ = std::thread([this] { run(); });
    }

    // Returns at once if start() never launched the thread. The byte written to the pipe wakes
    // run()'s blocking poll so that join() can return, and the socket file is removed only after
    // the listener is closed.
    void stop() {
        if (!thread_.joinable()) return;
        const char byte = 1;
        (void)!write(wake_[1], &byte, 1);
        thread_.join();
        listener_.reset();
        std::filesystem::remove(controlSocketPath());
        close(wake_[0]);
        close(wake_[1]);
    }

private:
    void run() {
        for (;;) {
            // Rebuilt on every pass because poll overwrites revents.
            pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Any event on the wake pipe ends the loop before another client is accepted, even if
            // one is waiting.
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            Fd client(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            // A failed accept gives an empty Fd, and the loop just polls again.
            if (!client) continue;
            serve(client.get());
            // Closed before the quit check, so the peer has the whole reply and the end of the
            // stream before SIGTERM is raised.
            client.reset();
            if (g_quit) kill(getpid(), SIGTERM);
        }
    }

    // Reads until a newline arrives, the cap is reached or the peer closes; a poll timeout returns
    // with no reply. Only the text before the first newline runs: "dhcp log\nx" runs "dhcp log".
    static void serve(int fd) {
        std::string line;
        char chunk[4096];
        while (line.find('\n') == std::string::npos && line.size() < kMaxCommandLine) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, kClientTimeoutMs) <= 0) return;
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0) break;
            line.append(chunk, static_cast<size_t>(got));
        }
        if (size_t nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
        std::string reply;
        try {
            // Only throws from decodeCommand (a bad escape) reach this catch, because runCommand
            // turns its own failures into error text.
            reply = runCommand(decodeCommand(line));
        } catch (const std::exception& e) {
            reply = std::string("error: ") + e.what() + "\n";
        }
        writeAll(fd, reply);
    }

    Fd listener_;
    // [0] is polled by run() and [1] is written by stop(); both stay -1 until start().
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

ControlServer g_control;

constexpr size_t kHelpWidth = 90;

// A greedy wrap that splits on single spaces, so runs of spaces collapse. With a 6-character
// indent and an 80-character line, a 5-letter word gives 6+80+1+5 = 92 > 90 and starts a new line;
// a word that is too long alone still gets a line.
std::string wrapped(const std::string& words, const std::string& indent) {
    std::string out, line;
    size_t pos = 0;
    while (pos < words.size()) {
        size_t end = words.find(' ', pos);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > kHelpWidth) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

void registerQuit() {
    // The empty body makes the reply just "ok".
    registerCommand("quit", "  stops the lab once this reply has gone out", [](const auto&) {
        requestQuit();
        return std::string();
    });
}
LAB_REGISTER(registerQuit);

}  // namespace

// A second registration under the same name replaces the first without notice.
void registerCommand(const std::string& name, const std::string& help, CommandHandler handler) {
    commands()[name] = Command{help, std::move(handler)};
}

std::string commandHelp() {
    // help is "ARGUMENTS  what it does": the usage line, then the description below it.
    std::string text;
    // Listed in the map's order, sorted by name. Help without a double space prints only the
    // usage; help that starts with two spaces leaves the name alone on its line.
    for (const auto& [name, command] : commands()) {
        const size_t gap = command.help.find("  ");
        const std::string usage = command.help.substr(0, gap);
        text += "  " + name + (usage.empty() ? "" : " " + usage) + "\n";
        if (gap != std::string::npos) text += wrapped(command.help.substr(gap + 2), "      ");
    }
    return text;
}

std::string runCommand(const std::vector<std::string>& args) {
    try {
        if (args.empty()) throw std::runtime_error("empty command");
        // The longest name spelled by the first words: "card log" before "card".
        for (size_t words = std::min<size_t>(args.size(), 3); words > 0; --words) {
            std::string name = args[0];
            for (size_t i = 1; i < words; ++i) name += " " + args[i];
            auto it = commands().find(name);
            if (it == commands().end()) continue;
            // The handler sees the matched name as one token, then the rest: ["card","log","5"]
            // matched as "card log" gives {"card log","5"}. Names longer than three words can
            // never match.
            std::vector<std::string> call{name};
            call.insert(call.end(), args.begin() + static_cast<long>(words), args.end());
            std::string body = it->second.handler(call);
            // A body always ends in a newline, so the client can read it by lines.
            if (!body.empty() && body.back() != '\n') body += '\n';
            return "ok\n" + body;
        }
        throw std::runtime_error("unknown command '" + args[0] + "' (see ulvo-lab --help)");
    } catch (const std::exception& e) {
        // Line feeds are flattened so the whole message stays on the reply's first line.
        std::string what = e.what();
        for (char& c : what) {
            if (c == '\n') c = ' ';
        }
        return "error: " + what + "\n";
    }
}

void startControl() { g_control.start(); }

void stopControl() { g_control.stop(); }

void requestQuit() { g_quit = true; }

void registerService(Service service) { services().push_back(std::move(service)); }

// Services of the network are skipped when pcOnly is set. On a throw, the services already started
// are stopped in reverse order. The failing service was never added to g_started, so its stop is
// not called, and the error is rethrown with the service's name in front.
void startServices(bool pcOnly) {
    for (const Service& s : services()) {
        if (pcOnly && s.ofTheNetwork) continue;
        try {
            if (s.start) s.start();
        } catch (const std::exception& e) {
            stopServices();
            throw std::runtime_error("service " + s.name + ": " + e.what());
        }
        g_started.push_back(s);
    }
}

void stopServices() {
    // A second call finds the list empty and does nothing.
    while (!g_started.empty()) {
        if (g_started.back().stop) g_started.back().stop();
        g_started.pop_back();
    }
}

void registerInitStep(const std::string& name, InitStep step) {
    initSteps().emplace_back(name, std::move(step));
}

void runInitSteps(World& world) {
    // Steps run in registration order, which depends on the static initialisers of different
    // files. The first step that throws ends the run, later steps do not run, and its message is
    // prefixed with "init NAME: ".
    for (const auto& [name, step] : initSteps()) {
        try {
            step(world);
        } catch (const std::exception& e) {
            throw std::runtime_error("init " + name + ": " + e.what());
        }
    }
}

}  // namespace lab
