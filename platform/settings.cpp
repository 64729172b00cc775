/*
 * Looks up named settings in the environment first, then in settings.conf of the machine folder,
 * with an empty value at either place counting as unset. Numbers and the broadcast address replace
 * their defaults only when the text is well formed.
 */
#include "platform/settings.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>

#include "platform/machine.h"
#include "platform/text_file.h"

namespace ulvo::plat {
namespace {

uint16_t portSetting(const char* key, uint16_t fallback) {
    // Port 0 and text such as "70000" or "abc" leave the fallback.
    return static_cast<uint16_t>(numberSetting(key, 1, 65535).value_or(fallback));
}

}  // namespace

std::string setting(const char* key, const char* fallback) {
    if (const char* env = std::getenv(key); env != nullptr && *env != '\0') return env;
    // Read anew on each call, so a change to the file counts at the next lookup.
    const auto conf = detail::readKeyValues(machineFolderHandle(), "settings.conf");
    if (auto it = conf.find(key); it != conf.end() && !it->second.empty()) return it->second;
    return fallback;
}

std::optional<int> numberSetting(const char* key, int first, int last) {
    const std::string text = setting(key, "");
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading spaces or plus sign, and "80x" stops short of the end, so it is
    // rejected too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < first || value > last) {
        return std::nullopt;
    }
    return value;
}

NetSettings netSettings() {
    NetSettings settings;
    settings.snmpPort = portSetting("ULVO_SNMP_PORT", settings.snmpPort);
    settings.mgmtPort = portSetting("ULVO_MGMT_PORT", settings.mgmtPort);
    settings.syslogPort = portSetting("ULVO_SYSLOG_PORT", settings.syslogPort);
    const std::string broadcast = setting("ULVO_BROADCAST", settings.broadcast.c_str());
    in_addr parsed{};
    // A text that does not parse as an IPv4 address keeps the default.
    if (inet_pton(AF_INET, broadcast.c_str(), &parsed) == 1) settings.broadcast = broadcast;
    return settings;
}

}  // namespace ulvo::plat
