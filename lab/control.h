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
