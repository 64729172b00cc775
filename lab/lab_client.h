// Talks to a running lab through its control socket: one command, one reply.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lab {

struct Reply {
    bool ok = false;
    std::string text;  // the lines after "ok", or the message after "error: "
};

// Encodes args (spaces and the like are escaped) and sends them as one command to the lab
// serving socket. A lab that does not answer gives ok = false and a message.
Reply sendCommand(const std::filesystem::path& socket, const std::vector<std::string>& args);
// The same for the lab of the current machine folder.
Reply sendCommand(const std::vector<std::string>& args);

}  // namespace lab
