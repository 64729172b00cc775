// ulvo-lab: the emulated card and access points that the suite's programs and tests talk
// to. The machine folder ($ULVO_MACHINE) holds everything: machine facts, registry, the
// world file and the sockets.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/control.h"
#include "lab/join.h"
#include "lab/lab_client.h"
#include "lab/world.h"
#include "platform/machine.h"

namespace {

// --help prints this, then the control commands' help and the world keys with their defaults.
constexpr const char* kUsage =
    "usage:\n"
    "  ulvo-lab init [--windows 95|98|me|nt4|2000|xp] [--locale N] [--computer NAME]\n"
    "                [--subnet 127.A.B] [--join FOLDER] [--card registered|fresh]\n"
    "                [--set KEY=VALUE]...\n"
    "      makes the machine folder's default world: machine facts, the registry the\n"
    "      services need and world.conf with one factory-fresh access point in range (its\n"
    "      network name its station ID, its key the ID's last five characters).\n"
    "      --set changes one world.conf key before it is saved (card.model=2, ...).\n"
    "      --card registered (the default): the card as a first run leaves it, holding the\n"
    "      key of access point 1 as the --set keys leave it, unless they set card.key or\n"
    "      card.encryptionText; --card fresh: a card no first run has set up, with no key.\n"
    "      --join makes a second PC (give it its own --computer) that joins the lab of the\n"
    "      machine folder FOLDER: its card hears that lab's access points and its programs\n"
    "      share that lab's peer-to-peer component; its card and adapter have addresses of\n"
    "      their own.\n"
    "  ulvo-lab serve\n"
    "      loads world.conf, starts every service and the control socket lab.sock, and runs\n"
    "      until SIGTERM, SIGINT or the quit command. A PC that joins another lab runs only\n"
    "      its own services (card, adapters) and takes that lab's access points as they are\n"
    "      when it starts; the lab it joins must be serving.\n"
    "  ulvo-lab ctl COMMAND [ARG]...\n"
    "      sends one command to the running lab and prints its reply (exit 1 on error).\n"
    "  ulvo-lab --help\n"
    "\n"
    "The machine folder is $ULVO_MACHINE (default ~/.local/state/ulvo/machine).\n"
    "\n"
    "Control commands:\n";

// Exit code 2 marks a usage error; main returns 1 for failures thrown while a command runs.
int usageError(const std::string& message) {
    std::cerr << "ulvo-lab: " << message << "\n(see ulvo-lab --help)\n";
    return 2;
}

// A card registered at init holds the key of this access point of the lab.
constexpr int kRegisteredAp = 1;

// The keys of a default world with one access point; ap.1 stands for every ap.N.
std::string worldKeys() {
    // Works on the process's shared world and resets it before and after, so printing help leaves
    // no access point or card behind.
    lab::World& w = lab::world();
    w.reset();
    w.registerCard(w.addAp());
    std::string text;
    for (const auto& [key, value] : w.values()) text += "  " + key + "=" + value + "\n";
    w.reset();
    return text;
}

// Each option takes the next argument as its value. Machine facts start as Windows "2000" and are
// written before the world is built, so --windows and the other options override that default.
int init(const std::vector<std::string>& args) {
    ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    ulvo::plat::factsForWindows("2000", &facts);
    lab::World& w = lab::world();
    w.reset();
    std::vector<std::pair<std::string, std::string>> sets;
    std::string joins;
    bool registered = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        // Every option needs a value, so a trailing option on its own is a usage error.
        if (i + 1 >= args.size()) return usageError("missing value for " + opt);
        const std::string& value = args[++i];
        if (opt == "--windows") {
            if (!ulvo::plat::factsForWindows(value, &facts)) return usageError("unknown Windows " + value);
        } else if (opt == "--locale") {
            // strtoul gives 0 for text that is not a number, so a bad --locale becomes locale 0
            // without an error.
            facts.defaultLocale = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (opt == "--computer") {
            if (value.empty() || value.size() > 15) return usageError("a computer name has 1 to 15 characters");
            facts.computerName = value;
        } else if (opt == "--join") {
            joins = value;
        } else if (opt == "--card") {
            if (value != "registered" && value != "fresh") return usageError("--card is registered or fresh");
            registered = value == "registered";
        } else if (opt == "--subnet") {
            w.setValue("subnet", value);
        } else if (opt == "--set") {
            const size_t eq = value.find('=');
            if (eq == std::string::npos) return usageError("--set needs KEY=VALUE");
            sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else {
            return usageError("unknown option " + opt);
        }
    }
    ulvo::plat::writeMachineFacts(facts);
    std::vector<lab::AccessPoint> heard;
    // A joining PC gets no access point of its own; its card hears the first lab's, as prepareJoin
    // returns them.
    if (joins.empty()) w.addAp();
    else heard = lab::prepareJoin(w, joins);
    // --set keys are applied after the defaults and after prepareJoin, so they override what
    // either wrote.
    for (const auto& [key, value] : sets) {
        w.setValue(key, value);
        // A card whose key the caller gives is not one the first run left.
        if (key == "card.key" || key == "card.encryptionText") registered = false;
    }
    // Read after the --set keys, so a registered card holds access point 1's key as those keys
    // left it.
    if (joins.empty()) heard = w.aps;
    const auto ap = std::find_if(heard.begin(), heard.end(),
                                 [](const lab::AccessPoint& a) { return a.id == kRegisteredAp; });
    // A card is registered only when access point 1 exists among those heard.
    if (registered && ap != heard.end()) w.registerCard(*ap);
    lab::runInitSteps(w);
    lab::saveWorld(w, lab::worldFile());
    return 0;
}

int serve() {
    // Every thread inherits the blocked signals, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The signals are blocked before any service thread starts, because a thread takes its mask
    // from the thread that creates it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a client that has gone away return an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    bool joined = false;
    {
        lab::World& w = lab::world();
        std::lock_guard lock(w.lock);
        lab::loadWorld(w, lab::worldFile());
        joined = lab::joinNetwork(w);
    }
    lab::startServices(joined);
    // If the control socket cannot start, what was already started is undone before the error
    // reaches main, which exits with 1.
    try {
        lab::startControl();
    } catch (...) {
        lab::stopServices();
        lab::leaveNetwork();
        throw;
    }
    std::cout << "ulvo-lab serving " << lab::controlSocketPath().string() << std::endl;
    int signo = 0;
    // Returns on SIGTERM or SIGINT. The shutdown then runs in the reverse order of startup:
    // control socket, services, then the component link.
    sigwait(&stopSignals, &signo);
    lab::stopControl();
    lab::stopServices();
    lab::leaveNetwork();
    return 0;
}

int ctl(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("ctl needs a command");
    // Uses the current machine folder's control socket. The reply text is printed as it is,
    // without an added newline.
    const lab::Reply reply = lab::sendCommand(args);
    if (!reply.ok) {
        std::cerr << "error: " << reply.text << "\n";
        return 1;
    }
    std::cout << reply.text;
    return 0;
}

}  // namespace

// The first argument picks the command and the rest go to it. Any std::exception thrown by a
// command becomes a message on stderr and exit code 1.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command");
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << kUsage << lab::commandHelp() << "\nWorld keys (world.conf, world set, init --set), with their defaults:\n"
                      << worldKeys();
            return 0;
        }
        if (command == "init") return init(args);
        if (command == "serve") return serve();
        if (command == "ctl") return ctl(args);
        return usageError("unknown command " + command);
    } catch (const std::exception& e) {
        std::cerr << "ulvo-lab: " << e.what() << "\n";
        return 1;
    }
}
