/*
 * Sends one encoded command line to a lab's control socket, reads everything until the lab closes
 * the connection, and parses the reply. The first line "ok" carries the remaining text as the
 * reply; "error: " carries a message; anything else is reported as unexpected.
 */
#include "lab/lab_client.h"

#include "lab/control.h"
#include "lab/unix_socket.h"

namespace lab {
namespace {

// The wait for the whole reply is 30 seconds; a slower lab counts as not answering.
constexpr int kReplyTimeoutMs = 30000;

}  // namespace

Reply sendCommand(const std::filesystem::path& socket, const std::vector<std::string>& args) {
    Reply reply;
    Fd fd = connectUnix(socket);
    if (!fd) {
        reply.text = "no lab serving " + socket.string();
        return reply;
    }
    std::string raw;
    if (!writeAll(fd.get(), encodeCommand(args) + "\n") || !readToEnd(fd.get(), &raw, kReplyTimeoutMs)) {
        reply.text = "the lab did not answer";
        return reply;
    }
    // A reply without a newline is all first line, so its text is empty.
    const size_t nl = raw.find('\n');
    const std::string first = raw.substr(0, nl);
    const std::string rest = nl == std::string::npos ? std::string() : raw.substr(nl + 1);
    if (first == "ok") {
        reply.ok = true;
        reply.text = rest;
    } else if (first.rfind("error: ", 0) == 0) {
        // Skips the seven characters of "error: ".
        reply.text = first.substr(7);
    } else {
        reply.text = "unexpected reply: " + first;
    }
    return reply;
}

Reply sendCommand(const std::vector<std::string>& args) {
    return sendCommand(controlSocketPath(), args);
}

}  // namespace lab
