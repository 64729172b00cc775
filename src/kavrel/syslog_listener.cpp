#include "src/kavrel/syslog_listener.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <limits>

#include "platform/winerror.h"

namespace kavrel {

namespace {

// sscanf's view of a number: blanks, a sign, "0x" before hexadecimal digits, digits of the
// base. Moves pos past it; false when there are no digits or the value leaves the range
// [lowest, highest].
bool scanNumber(std::string_view text, size_t* pos, int base, long long lowest,
                long long highest, long long* value) {
    size_t i = *pos;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (base == 16 && i + 2 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        i += 2;
    }
    const size_t first = i;
    constexpr unsigned long long kCap = 1ULL << 40;  // far above any value accepted
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int digit = std::isdigit(c) ? c - '0'
                          : (base == 16 && std::isxdigit(c)) ? std::tolower(c) - 'a' + 10
                                                               : -1;
        if (digit < 0) break;
        if (magnitude < kCap) magnitude = magnitude * base + digit;
    }
    if (i == first) return false;
    *pos = i;
    if (magnitude >= kCap) return false;
    const long long signedValue =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (signedValue < lowest || signedValue > highest) return false;
    *value = signedValue;
    return true;
}

}  // namespace

std::optional<SyslogEvent> parseSyslogEvent(std::string_view text) {
    constexpr long long kIntMin = std::numeric_limits<int>::min();
    constexpr long long kIntMax = std::numeric_limits<int>::max();
    size_t pos = 0;
    long long priority = 0, tag = 0, code = 0;
    if (text.empty() || text[0] != '<') return std::nullopt;
    pos = 1;
    if (!scanNumber(text, &pos, 10, kIntMin, kIntMax, &priority)) return std::nullopt;
    if (pos >= text.size() || text[pos] != '>') return std::nullopt;
    ++pos;
    // The hexadecimal field is an unsigned int to sscanf; its value is not used.
    if (!scanNumber(text, &pos, 16, -static_cast<long long>(UINT32_MAX), UINT32_MAX, &tag)) {
        return std::nullopt;
    }
    if (!scanNumber(text, &pos, 10, kIntMin, kIntMax, &code)) return std::nullopt;
    return SyslogEvent{static_cast<int>(priority), static_cast<int>(code)};
}

SyslogListener::~SyslogListener() {
    if (fd_ >= 0) ::close(fd_);
}

int SyslogListener::open(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return ulvo::plat::winsockError(errno);
    const int on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        return ulvo::plat::winsockError(errno);
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return ulvo::plat::winsockError(errno);
    }
    return 0;
}

int SyslogListener::receive(SyslogDatagram* datagram) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd_, datagram->bytes, SyslogDatagram::kUsedBytes, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
        // Readiness without a datagram (a checksum that failed late) is no failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            datagram->length = 0;
            return 0;
        }
        return ulvo::plat::winsockError(errno);
    }
    // The message is a C text: it ends at the first carriage return or NUL.
    size_t length = 0;
    while (length < static_cast<size_t>(n) && datagram->bytes[length] != '\r' &&
           datagram->bytes[length] != '\0') {
        ++length;
    }
    datagram->bytes[length] = '\0';
    datagram->length = length;
    datagram->source = from.sin_addr;
    if (!::inet_ntop(AF_INET, &from.sin_addr, datagram->sourceText, sizeof datagram->sourceText)) {
        datagram->sourceText[0] = '\0';
    }
    return 0;
}

}  // namespace kavrel
