// The lab's control interface: one text command per connection on the Unix socket
// lab.sock of the machine folder; the reply is "ok" or "error: ..." on its first line,
// then any further lines, then the connection closes. `ulvo-lab ctl COMMAND...` sends one.
// Each service of the lab registers its own commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lab {

// args[0] is the command name. Returns the reply's lines after "ok"; throws
// std::runtime_error (reply "error: what") on a bad command.
using CommandHandler = std::function<std::string(const std::vector<std::string>& args)>;

void registerCommand(const std::string& name, const std::string& help, CommandHandler handler);
std::string commandHelp();
std::string runCommand(const std::vector<std::string>& args);  // the whole reply text

}  // namespace lab

namespace lab {

// A running part of the lab (the card driver, an access point's agent, ...). Every
// service registers itself from its own file with LAB_SERVICE; `ulvo-lab serve` starts
// them all in registration order and stops them in reverse order.
struct Service {
    std::string name;
    std::function<void()> start;
    std::function<void()> stop;
};
void registerService(Service service);
void startServices();
void stopServices();

}  // namespace lab

#define LAB_CONCAT2(a, b) a##b
#define LAB_CONCAT(a, b) LAB_CONCAT2(a, b)
// Runs fn() once at program start; fn registers commands and services.
#define LAB_REGISTER(fn) static const bool LAB_CONCAT(labRegistered_, __LINE__) = ((fn)(), true)
