// Ports and addresses that the access point fixes keep their values as defaults; an
// environment variable, or the same key in settings.conf of the machine folder, changes
// them (the environment wins).
#pragma once

#include "platform/plat_api.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ulvo::plat {

struct NetSettings {
    uint16_t snmpPort = 161;              // ULVO_SNMP_PORT
    uint16_t mgmtPort = 192;              // ULVO_MGMT_PORT
    uint16_t syslogPort = 514;            // ULVO_SYSLOG_PORT
    std::string broadcast = "255.255.255.255";  // ULVO_BROADCAST
};

ULVO_PLAT_API NetSettings netSettings();

// One named setting: the environment, then settings.conf, then the fallback.
ULVO_PLAT_API std::string setting(const char* key, const char* fallback);

// A named setting that is a whole number from first to last; nothing when it is unset or
// anything else.
ULVO_PLAT_API std::optional<int> numberSetting(const char* key, int first, int last);

}  // namespace ulvo::plat
