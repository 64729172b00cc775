/*
 * Sets up and tears down one lab per test. The constructor makes a temporary folder, picks a
 * random loopback subnet and a locked block of free UDP ports, and writes settings.conf and
 * snmp.conf. It then points this process's environment at the folder, runs `init`, and optionally
 * starts `serve`. release undoes this in reverse order: it stops the lab, restores the
 * environment, removes the folder and drops the port lock. start, command, ctl and cardLog all
 * talk to the running lab through lab.sock in the folder.
 */
#include "tests/support/lab_machine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"

#ifndef ULVO_LAB_PROGRAM
#error "ULVO_LAB_PROGRAM names the ulvo-lab program (ulvo_testsupport defines it)"
#endif

namespace ulvo::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 30s;  // sanitizer builds start slowly
constexpr auto kStopGrace = 10s;
// Below the kernel's ephemeral range (32768 up): a port that another test's client socket
// took between our check and the lab's bind would end the lab at its start.
constexpr int kPortLow = 20000;
constexpr int kPortHigh = 32000;

// One engine per process, seeded once from random_device on first use, so every lab draws from the
// same sequence.
std::mt19937& random() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

// Both ends are inclusive: randomIn(1, 254) can return 1 or 254.
int randomIn(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random()); }

// Tests that run side by side pick their labs' ports at random, and between one lab's check
// and its bind another could pick the same ones. So each aligned block of four ports is
// reserved by a lock on a file of its own, held while the lab lives (and dropped by the
// kernel when the process ends). -1 when another process holds the block.
constexpr int kPortBlock = 4;
constexpr char kPortLockFolder[] = "/tmp/ulvo-ports";

// The lock file is named after the block's base port, so every process that picks that block
// contends for the same file. The mkdir result is ignored because the folder usually exists
// already. LOCK_NB makes a held block fail at once instead of waiting. The caller owns the
// returned descriptor, and closing it releases the block. O_CLOEXEC keeps spawned children from
// holding the descriptor.
int reservePortBlock(int base) {
    ::mkdir(kPortLockFolder, 0777);
    const std::string path = std::string(kPortLockFolder) + "/" + std::to_string(base);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Binds a throwaway datagram socket on all addresses and closes it at once. The answer only holds
// for that instant, which is why the block lock is taken first. It returns false when no socket
// can be made at all.
bool udpPortFree(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Returns the whole file as text, or an empty string when nothing could be read.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the lab program with args; its output goes to logFile. The child gets SIGTERM
// when this process ends, so a crashed test leaves no lab behind.
pid_t spawnLab(const std::vector<std::string>& args, const std::filesystem::path& logFile) {
    std::vector<std::string> argv{ULVO_LAB_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // Appending means a lab restarted with start() after stop() adds to lab.log rather than
    // overwriting what the earlier run printed.
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot open " + logFile.string());
    try {
        // Our copy of the log descriptor is closed on both the success and the throwing path.
        const pid_t pid = spawnChild(argv, {.output = out});
        close(out);
        return pid;
    } catch (...) {
        close(out);
        throw;
    }
}

}  // namespace

// Splits on any run of whitespace and has no quoting: "a  b\n" gives {"a", "b"}, and empty text
// gives no words.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Words without '=' are skipped, and each word is split at its first '='. So "k=a=b" gives k →
// "a=b", and "c=" gives c → "". Because emplace is used, the first of duplicate keys wins.
std::map<std::string, std::string> parseFields(const std::string& line) {
    std::map<std::string, std::string> fields;
    for (const std::string& word : splitWords(line)) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) continue;
        fields.emplace(word.substr(0, eq), word.substr(eq + 1));
    }
    return fields;
}

// The environment is set before runInit so that the init and serve children started afterwards see
// this lab's folder, ports and SNMP settings.
LabMachine::LabMachine(const LabOptions& options) {
    // Short, so that device socket paths stay within the 108 bytes of a Unix address.
    char folderTemplate[] = "/tmp/ulvo-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = folderTemplate;
    // Gives for example "127.34.201"; address(host) appends the host number to it.
    subnet_ = "127." + std::to_string(randomIn(1, 254)) + "." + std::to_string(randomIn(1, 254));
    // Gives up after 101 attempts.
    for (int attempt = 0;; ++attempt) {
        if (attempt > 100) throw std::runtime_error("no free ports");
        // (32000 - 20000) / 4 - 1 = 2999, so the block index runs from 0 to 2999 and the base from
        // 20000 to 31996 in steps of four. For example, index 10 gives base 20040 and ports
        // 20040-20042. Only three of the block's four ports are used.
        const int base = kPortLow + kPortBlock * randomIn(0, (kPortHigh - kPortLow) / kPortBlock - 1);
        portLock_ = reservePortBlock(base);
        // A block that another process holds is skipped without probing its ports.
        if (portLock_ < 0) continue;
        bool free = true;
        for (int i = 0; i < 3; ++i) {
            ports_[i] = static_cast<uint16_t>(base + i);
            free = free && udpPortFree(ports_[i]);
        }
        // The lock stays in portLock_ for the lab's lifetime. If any of the three ports was busy,
        // the lock is released and another block is tried.
        if (free) break;
        close(portLock_);
        portLock_ = -1;
    }

    std::string settings = "ULVO_SNMP_PORT=" + std::to_string(ports_[0]) + "\n" +
                           "ULVO_MGMT_PORT=" + std::to_string(ports_[1]) + "\n" +
                           "ULVO_SYSLOG_PORT=" + std::to_string(ports_[2]) + "\n" +
                           "ULVO_BROADCAST=127.255.255.255\n";
    // The suite's programs take the timing from the settings; Net-SNMP's command-line
    // tools, which some tests run, from snmp.conf.
    std::string snmpConf = "mibs :\n";
    // A negative value leaves the key out of both files, so each program falls back to its library
    // default.
    if (options.snmpTimeout >= 0) {
        settings += "ULVO_SNMP_TIMEOUT=" + std::to_string(options.snmpTimeout) + "\n";
        snmpConf += "timeout " + std::to_string(options.snmpTimeout) + "\n";
    }
    if (options.snmpRetries >= 0) {
        settings += "ULVO_SNMP_RETRIES=" + std::to_string(options.snmpRetries) + "\n";
        snmpConf += "retries " + std::to_string(options.snmpRetries) + "\n";
    }
    // Each stream is a temporary, so it is flushed and closed at the end of its statement, before
    // init reads the files.
    std::ofstream(folder_ / "settings.conf") << settings;
    std::ofstream(folder_ / "snmp.conf") << snmpConf;

    const std::pair<const char*, std::string> env[] = {
        {"ULVO_MACHINE", folder_.string()},
        {"ULVO_SNMP_PORT", std::to_string(ports_[0])},
        {"ULVO_MGMT_PORT", std::to_string(ports_[1])},
        {"ULVO_SYSLOG_PORT", std::to_string(ports_[2])},
        {"ULVO_BROADCAST", "127.255.255.255"},
        {"SNMPCONFPATH", folder_.string()},
    };
    for (const auto& [name, value] : env) {
        const char* old = std::getenv(name);
        // Records whether the variable existed, so release can unset it rather than set it to an
        // empty value.
        savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    // A constructor that throws never runs the destructor, so release is called here to stop the
    // lab, restore the environment, remove the folder and free the ports.
    try {
        runInit(options);
        if (options.serve) start();
    } catch (...) {
        release();
        throw;
    }
}

LabMachine::~LabMachine() { release(); }

// Safe to call more than once: it clears savedEnv_, folder_ and portLock_, so a second call finds
// nothing left to undo. Setting ULVO_KEEP_MACHINE leaves the folder in place for inspection, and
// removal errors are ignored.
void LabMachine::release() {
    stop();
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
        if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
        else unsetenv(it->first.c_str());
    }
    savedEnv_.clear();
    if (!folder_.empty() && std::getenv("ULVO_KEEP_MACHINE") == nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    folder_.clear();
    if (portLock_ >= 0) close(portLock_);
    portLock_ = -1;
}

// Each entry of options.set becomes its own "--set" argument pair. Exiting nonzero or by a signal
// throws, with the init log as the message.
void LabMachine::runInit(const LabOptions& options) {
    std::vector<std::string> args{"init", "--windows", options.windows, "--locale",
                                  std::to_string(options.locale), "--computer", options.computer,
                                  "--subnet", subnet_, "--card", options.freshCard ? "fresh" : "registered"};
    for (const std::string& s : options.set) {
        args.push_back("--set");
        args.push_back(s);
    }
    const int status = waitChild(spawnLab(args, folder_ / "lab-init.log"));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("ulvo-lab init failed: " + readFile(folder_ / "lab-init.log"));
    }
}

// Does nothing when a lab is already running. Every 5 ms it first reaps a child that has already
// exited, clearing pid_ and reporting lab.log. It then tries a harmless control command until one
// succeeds or kStartTimeout passes, in which case the lab is stopped and the start fails.
void LabMachine::start() {
    if (pid_ > 0) return;
    pid_ = spawnLab({"serve"}, folder_ / "lab.log");
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("ulvo-lab serve ended at start: " + labOutput());
        }
        if (command({"world", "show", "subnet"}).ok) return;
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("ulvo-lab serve did not answer: " + labOutput());
        }
        std::this_thread::sleep_for(5ms);
    }
}

// SIGSTOP/SIGCONT freeze and thaw the whole lab process; this does nothing when no lab is running.
void LabMachine::pause() const {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void LabMachine::resume() const {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

// Sends SIGTERM and polls every 2 ms for up to kStopGrace. After that it sends SIGKILL and waits
// for the child to end. An interrupted waitpid keeps polling. The raw status is meant for
// WIFEXITED and related macros.
std::optional<int> LabMachine::stop() {
    if (pid_ <= 0) return std::nullopt;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            status = waitChild(pid_);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    pid_ = -1;
    return status;
}

lab::Reply LabMachine::command(const std::vector<std::string>& args) const {
    return lab::sendCommand(folder_ / "lab.sock", args);
}

// Joins args with single spaces for the error message, so {"card", "show"} reads as "card show".
std::string LabMachine::ctl(const std::vector<std::string>& args) const {
    const lab::Reply reply = command(args);
    if (!reply.ok) {
        std::string line;
        for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
        throw std::runtime_error("lab command '" + line + "': " + reply.text);
    }
    return reply.text;
}

// since is sent as decimal text. Blank lines are skipped and every other line becomes a field map
// through parseFields. An error reply throws through ctl.
std::vector<std::map<std::string, std::string>> LabMachine::cardLog(uint64_t since) const {
    std::vector<std::map<std::string, std::string>> entries;
    std::istringstream in(ctl({"card", "log", std::to_string(since)}));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) entries.push_back(parseFields(line));
    }
    return entries;
}

void LabMachine::clearCardLog() const { ctl({"card", "log-clear"}); }

// Only the serve log; init's output goes to lab-init.log.
std::string LabMachine::labOutput() const { return readFile(folder_ / "lab.log"); }

}  // namespace ulvo::test
