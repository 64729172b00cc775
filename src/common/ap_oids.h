// The SNMP objects of the access point that the suite and the lab's access point use:
// MIB-II and the enterprise subtree .1.3.6.1.4.1.59876.2. Each object is written once as
// text; its numeric form is derived at compile time for code that registers or compares
// numeric names. Table objects (chunks, interfaces, stations) are prefixes to which the
// index is appended as the last sub-identifier.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace apoid {

// A numeric object name; sub-identifiers have the width of Net-SNMP's oid.
struct Ids {
    std::array<unsigned long, 32> ids{};
    size_t len = 0;

    const unsigned long* data() const { return ids.data(); }
    size_t size() const { return len; }
};

constexpr Ids parse(const char* text) {
    Ids out;
    size_t i = 0;
    if (text[i] == '.') ++i;
    unsigned long value = 0;
    bool any = false;
    for (;; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned long>(c - '0');
            any = true;
        } else {
            if (any) out.ids[out.len++] = value;
            value = 0;
            any = false;
            if (c == '\0') break;
        }
    }
    return out;
}

// MIB-II.
inline constexpr char kSysDescr[] = ".1.3.6.1.2.1.1.1.0";
inline constexpr char kSysName[] = ".1.3.6.1.2.1.1.5.0";
inline constexpr char kIfDescr[] = ".1.3.6.1.2.1.2.2.1.2";          // .n, n = interface index
inline constexpr char kIfType[] = ".1.3.6.1.2.1.2.2.1.3";           // .n
inline constexpr char kIfPhysAddress[] = ".1.3.6.1.2.1.2.2.1.6";    // .n
inline constexpr char kIfAdminStatus[] = ".1.3.6.1.2.1.2.2.1.7";    // .n
inline constexpr char kIfOperStatus[] = ".1.3.6.1.2.1.2.2.1.8";     // .n
inline constexpr char kIfInOctets[] = ".1.3.6.1.2.1.2.2.1.10";      // .n
inline constexpr char kIfOutOctets[] = ".1.3.6.1.2.1.2.2.1.16";     // .n

// The access point's enterprise subtree.
inline constexpr char kEnterprise[] = ".1.3.6.1.4.1.59876.2";
inline constexpr char kApImageLength[] = ".1.3.6.1.4.1.59876.2.1.2.0";
inline constexpr char kApTransferCommit[] = ".1.3.6.1.4.1.59876.2.1.3.0";
inline constexpr char kApReadFlagPrimary[] = ".1.3.6.1.4.1.59876.2.1.4.0";
inline constexpr char kApReadFlagSecondary[] = ".1.3.6.1.4.1.59876.2.1.5.0";
inline constexpr char kApTransferState[] = ".1.3.6.1.4.1.59876.2.1.7.0";
inline constexpr char kApUpgradeStart[] = ".1.3.6.1.4.1.59876.2.1.9.0";
inline constexpr char kApReadChunk[] = ".1.3.6.1.4.1.59876.2.2.1.1";            // .n, n = 1..
inline constexpr char kApWriteChunk[] = ".1.3.6.1.4.1.59876.2.3.1.1";           // .n, n = 1..
inline constexpr char kApStationName[] = ".1.3.6.1.4.1.59876.2.5.2.1.3";        // .i
inline constexpr char kApStationScanControl[] = ".1.3.6.1.4.1.59876.2.5.4";     // .r
inline constexpr char kApStationScanValue[] = ".1.3.6.1.4.1.59876.2.5.5";       // .r

// The community of every exchange that takes no setup password. It is a setting (the
// environment or settings.conf, see platform/settings.h) whose default is the access
// point's factory value.
inline constexpr char kDefaultCommunityKey[] = "ULVO_AP_COMMUNITY";
inline constexpr char kDefaultCommunityFallback[] = "ravelk";

// Values the objects carry.
inline constexpr long kTransferReady = 6;         // apTransferState
inline constexpr long kUpgradeStartValue = 1;     // apUpgradeStart
inline constexpr long kStationScanControlValue = 3;
inline constexpr long kStationScanValueValue = 50;

// The text name of a table object's row: prefix, a dot, the index in decimal.
inline std::string indexed(const char* prefix, long index) {
    return std::string(prefix) + "." + std::to_string(index);
}

}  // namespace apoid
