// The access point's syslog messages as the logging workers read them: one UDP socket on the
// PC's syslog port, and the message form "<priority>hex code ..." up to the first carriage
// return. Internal to the library.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavrel {

// The event of one syslog datagram.
struct SyslogEvent {
    int priority = 0;
    int code = 0;
};

// Reads "<%d>%x %d" from the start of text with all three fields (the numbers as sscanf
// takes them: leading blanks, a sign, "0x" before the hexadecimal one). A number that
// does not fit an int, or a missing field, gives nothing.
std::optional<SyslogEvent> parseSyslogEvent(std::string_view text);

// One received datagram: the text is cut at the first carriage return (or NUL) and at
// 4,095 bytes, and always followed by a NUL.
struct SyslogDatagram {
    static constexpr size_t kUsedBytes = 4095;
    char bytes[kUsedBytes + 1] = {};
    size_t length = 0;
    in_addr source{};
    char sourceText[16] = {};  // dotted source address

    std::string_view text() const { return {bytes, length}; }
};

// The listening socket of a logging worker, closed when it goes.
class SyslogListener {
public:
    SyslogListener() = default;
    ~SyslogListener();
    SyslogListener(const SyslogListener&) = delete;
    SyslogListener& operator=(const SyslogListener&) = delete;

    // A UDP socket with address reuse, bound to any address on port. 0, or the Winsock
    // error of the step that failed.
    int open(uint16_t port);
    int fd() const { return fd_; }
    // Takes one waiting datagram. 0, or the Winsock error of the receive.
    int receive(SyslogDatagram* datagram);

private:
    int fd_ = -1;
};

}  // namespace kavrel
