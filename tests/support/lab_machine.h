// A machine for one test: a temporary machine folder with ports and a loopback subnet of
// its own, the lab initialised with chosen facts and serving in a child process.
//
//   LabMachine lab({.windows = "nt4", .set = {"card.nt4Index=3"}});
//   lab.ctl("world set card.port 5");
//   lab.ctl({"world", "set", "card.desiredSsid", "with spaces"});
//
// While it lives, this process's environment points at it (ULVO_MACHINE, the ports,
// ULVO_BROADCAST, SNMPCONFPATH), so libraries and child programs started now use it. Its
// destructor stops the lab and removes the folder; the lab also ends when this process
// dies, however it dies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lab/lab_client.h"

namespace ulvo::test {

std::vector<std::string> splitWords(const std::string& text);

struct LabOptions {
    std::string windows = "xp";    // 95, 98, me, nt4, 2000, xp
    int locale = 1033;
    std::string computer = "ULVOPC";
    std::vector<std::string> set;  // world.conf KEY=VALUE given to ulvo-lab init
    // A card no first run has set up (no key), in place of one that holds access point
    // 1's key; set entries naming card.key or card.encryptionText give the card's key.
    bool freshCard = false;
    bool serve = true;             // start `ulvo-lab serve` at once
    // The SNMP time-out (seconds) and retries of this machine's programs and of Net-SNMP's
    // command-line tools: a silent peer costs 1 s, not 6. Nothing (-1): the library's own.
    int snmpTimeout = 1;
    int snmpRetries = 0;
};

class LabMachine {
public:
    explicit LabMachine(const LabOptions& options = {});
    ~LabMachine();
    LabMachine(const LabMachine&) = delete;
    LabMachine& operator=(const LabMachine&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& subnet() const { return subnet_; }  // "127.A.B"
    std::string address(int host) const { return subnet_ + "." + std::to_string(host); }
    uint16_t snmpPort() const { return ports_[0]; }
    uint16_t mgmtPort() const { return ports_[1]; }
    uint16_t syslogPort() const { return ports_[2]; }

    void start();  // `ulvo-lab serve`; returns once its control socket answers
    // Stops the lab (SIGTERM, then SIGKILL after a grace period). Returns its exit status
    // as waitpid gives it, or nothing when it was not running.
    std::optional<int> stop();
    bool running() const { return pid_ > 0; }
    // Holds the lab still until resume: every request to its card, access points and
    // services waits meanwhile, as on a machine that stalls.
    void pause() const;
    void resume() const;

    // One control command. ctl throws std::runtime_error with the lab's message on an
    // error reply. In the second form the first text is split on spaces and every further
    // argument is one token: ctl("world set card.desiredSsid", "with spaces").
    lab::Reply command(const std::vector<std::string>& args) const;
    std::string ctl(const std::vector<std::string>& args) const;
    template <typename... Tokens>
    std::string ctl(const std::string& words, const Tokens&... tokens) const {
        std::vector<std::string> args = splitWords(words);
        (args.push_back(std::string(tokens)), ...);
        return ctl(args);
    }

    // The card driver's log as parsed lines (key=value fields), after sequence number
    // since; clearCardLog empties it.
    std::vector<std::map<std::string, std::string>> cardLog(uint64_t since = 0) const;
    void clearCardLog() const;

    std::string labOutput() const;  // what `ulvo-lab serve` printed

private:
    void runInit(const LabOptions& options);
    void release();  // stops the lab, restores the environment, removes the folder

    std::filesystem::path folder_;
    std::string subnet_;
    uint16_t ports_[3] = {};
    int portLock_ = -1;  // the lock that reserves the ports for this lab
    pid_t pid_ = -1;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

// Splits "a=1 b=2 c=" into its fields.
std::map<std::string, std::string> parseFields(const std::string& line);

}  // namespace ulvo::test
