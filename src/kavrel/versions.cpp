// The versions of the card and the access point, and the access point's MAC address.
// Both calls open SNMP sessions of their own, so they never wait for the shared session.
#include <cstdio>
#include <cstring>
#include <string>

#include "src/kavrel/card_channel.h"
#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "src/kavrel/snmp_session.h"

namespace kavrel {
namespace {

using namespace ulvo::card;

constexpr apoid::Ids kSysDescrOid = apoid::parse(apoid::kSysDescr);
constexpr apoid::Ids kApMacOid = oidRow(apoid::kIfPhysAddress, 1);

constexpr size_t kMaxDescription = 255;
constexpr size_t kMacBytes = 6;

enum class Got { Value, CannotBuild, Failed };

// One GET whose answer must carry no error status and an OCTET STRING first variable.
Got getOctetString(netsnmp_session* session, const apoid::Ids& name, std::string* value) {
    SnmpExchange exchange(session, SNMP_MSG_GET);
    if (!exchange.addNull(name)) return Got::CannotBuild;
    if (exchange.send() != STAT_SUCCESS || exchange.errorStatus() != SNMP_ERR_NOERROR)
        return Got::Failed;
    const netsnmp_variable_list* variable = exchange.firstOctetString();
    if (!variable) return Got::Failed;
    value->assign(reinterpret_cast<const char*>(variable->val.string), variable->val_len);
    return Got::Value;
}

// "word V3.80" or "word 3.80". A description without a blank, or without both numbers
// after it, gives no version.
bool parseVersion(const std::string& value, int32_t* major, int32_t* minor) {
    char text[kMaxDescription + 1] = {};
    std::strncpy(text, value.c_str(), kMaxDescription);  // stops at an embedded NUL
    const char* blank = std::strchr(text, ' ');
    if (!blank) return false;
    char word[kMaxDescription + 1];
    int a = 0, b = 0;
    const char* format = blank[1] == 'V' ? "%255s V%d.%d" : "%255s %d.%d";
    if (std::sscanf(text, format, word, &a, &b) != 3) return false;
    *major = a;
    *minor = b;
    return true;
}

// An answer shorter than a MAC address is no MAC address.
bool formatMac(const std::string& value, char* out) {
    if (value.size() < kMacBytes) return false;
    const auto* m = reinterpret_cast<const unsigned char*>(value.data());
    std::snprintf(out, 18, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return true;
}

int32_t systemVersion(const char* apAddress, SystemVersionInfo* info) {
    if (!info || !isDottedAddress(apAddress)) return -1;
    SystemVersionInfo found{};

    CardChannel card;
    if (!card.isOpen()) return -1;
    if (!card.readRecord(kRecDriverIdentity, 6)) {
        card.close();
        return -1;
    }
    found.driverMajor = card.word(2);
    found.driverMinor = card.word(3);
    *info = found;
    if (!card.readRecord(kRecFirmwareIdentity, 6)) {
        card.close();
        return 1;
    }
    found.firmwareMajor = card.word(2);
    found.firmwareMinor = card.word(3);
    *info = found;
    card.close();

    OwnSession session(apAddress);
    if (!session.get()) return 2;
    std::string description;
    if (getOctetString(session.get(), kSysDescrOid, &description) != Got::Value) return 2;
    if (!parseVersion(description, &found.apMajor, &found.apMinor)) return 2;
    *info = found;

    std::string mac;
    switch (getOctetString(session.get(), kApMacOid, &mac)) {
    case Got::CannotBuild: return 3;
    case Got::Failed: return 2;
    case Got::Value: break;
    }
    if (!formatMac(mac, found.apMacText)) return 2;
    *info = found;
    return 0;
}

int32_t macAddress(const char* apAddress, char* macText) {
    if (!macText) return -1;
    // Windows Sockets needs no start-up here; the session is closed on every path.
    OwnSession session(apAddress);
    if (!session.get()) return -1;
    std::string mac;
    if (getOctetString(session.get(), kApMacOid, &mac) != Got::Value) return -1;
    return formatMac(mac, macText) ? 0 : -1;
}

}  // namespace
}  // namespace kavrel

using ulvo::guardedExport;

extern "C" {

int32_t GetSystemVersion(char* apAddress, SystemVersionInfo* info) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::systemVersion(apAddress, info); });
}

int32_t GetMacAddress(char* apAddress, char* macText) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::macAddress(apAddress, macText); });
}

}  // extern "C"
