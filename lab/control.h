// The lab's control interface: one text command per connection on the Unix socket
// lab.sock of the machine folder; the reply is "ok" or "error: ..." on its first line,
// then any further lines, then the connection closes. `ulvo-lab ctl COMMAND...` sends one.
// Each service of the lab registers its own commands.
//
// A command line is tokens separated by spaces. Inside a token a backslash escapes:
// "\s" a space, "\\" a backslash, "\n" a line feed, "\t" a tab, "\xHH" any byte, and a
// token that is exactly "\e" is the empty text. encodeCommand() and decodeCommand() are
// the two directions; `ulvo-lab ctl` and the lab client encode for their callers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lab {

// args[0] is the command name (which may be several words, "card log"); args[1...] are
// its arguments. Returns the reply's lines after "ok"; throws std::runtime_error (reply
// "error: what") on a bad command.
using CommandHandler = std::function<std::string(const std::vector<std::string>& args)>;

// help: the arguments, two spaces, then what the command does ("N|off  fails ...").
void registerCommand(const std::string& name, const std::string& help, CommandHandler handler);
std::string commandHelp();
// The whole reply text. The longest registered name that the first tokens spell wins.
std::string runCommand(const std::vector<std::string>& args);

std::string encodeToken(const std::string& token);
std::string encodeCommand(const std::vector<std::string>& args);
std::vector<std::string> decodeCommand(const std::string& line);  // throws on a bad escape

// Arguments of commands: a decimal or 0x-prefixed number, the same within int's range, and
// hex bytes ("0a0b"). All throw std::runtime_error with a message fit for the reply.
long parseNumber(const std::string& text);
int parseInt(const std::string& text);
std::vector<uint8_t> parseHex(const std::string& text);
// The other way, for logs and replies: lower-case hex digits, two a byte ("0a0b").
std::string hexText(const uint8_t* bytes, size_t length);

std::filesystem::path controlSocketPath();

// Serves the control socket on its own thread until stopControl().
void startControl();
void stopControl();
// Set by the quit command; `ulvo-lab serve` ends once the reply has gone out.
void requestQuit();

}  // namespace lab

namespace lab {

// A running part of the lab (the card driver, an access point's agent, ...). Every
// service registers itself from its own file with LAB_REGISTER; `ulvo-lab serve` starts
// them all in registration order and stops them in reverse order.
struct Service {
    std::string name;
    std::function<void()> start;
    std::function<void()> stop;
    // A service of the network that PCs share (the access points, the peer-to-peer
    // component) rather than of this PC: a PC that joins another's lab leaves it to that lab.
    bool ofTheNetwork = false;
};
void registerService(Service service);
// Every service, or only this PC's own when it joins another's lab.
void startServices(bool pcOnly = false);
void stopServices();

// A step of `ulvo-lab init`, run after the machine facts and the default world are made
// and before the world is saved: a service writes what the machine holds for it (the
// card's registry keys, ...). It may change the world.
struct World;
using InitStep = std::function<void(World& world)>;
void registerInitStep(const std::string& name, InitStep step);
void runInitSteps(World& world);

}  // namespace lab

#define LAB_CONCAT2(a, b) a##b
#define LAB_CONCAT(a, b) LAB_CONCAT2(a, b)
// Runs fn() once at program start; fn registers commands, services and init steps.
#define LAB_REGISTER(fn) static const bool LAB_CONCAT(labRegistered_, __LINE__) = ((fn)(), true)
