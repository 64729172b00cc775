// Object names and values of the access points' agents, between Net-SNMP's variables, the
// PDU log and the control commands.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lab/ap_agent_state.h"
#include "lab/control.h"

namespace lab::apsnmp {
namespace {

struct TypeName {
    u_char type;
    const char* name;
};
// The same names serve describe's output and parseType's input, so a type name seen in the log can
// be used in a control command.
constexpr TypeName kTypes[] = {
    {ASN_INTEGER, "integer"},    {ASN_OCTET_STR, "string"},     {ASN_NULL, "null"},
    {ASN_OBJECT_ID, "oid"},      {ASN_IPADDRESS, "ipaddress"},  {ASN_COUNTER, "counter"},
    {ASN_GAUGE, "gauge"},        {ASN_TIMETICKS, "timeticks"},  {ASN_OPAQUE, "opaque"},
    {ASN_COUNTER64, "counter64"},
};

struct ObjectName {
    const char* name;
    const char* oid;
};
// These are the names parseTarget accepts before an optional index.
constexpr ObjectName kObjects[] = {
    {"sysDescr", apoid::kSysDescr},
    {"sysName", apoid::kSysName},
    {"ifDescr", apoid::kIfDescr},
    {"ifType", apoid::kIfType},
    {"ifPhysAddress", apoid::kIfPhysAddress},
    {"ifAdminStatus", apoid::kIfAdminStatus},
    {"ifOperStatus", apoid::kIfOperStatus},
    {"ifInOctets", apoid::kIfInOctets},
    {"ifOutOctets", apoid::kIfOutOctets},
    {"apImageLength", apoid::kApImageLength},
    {"apTransferCommit", apoid::kApTransferCommit},
    {"apReadFlagPrimary", apoid::kApReadFlagPrimary},
    {"apReadFlagSecondary", apoid::kApReadFlagSecondary},
    {"apTransferState", apoid::kApTransferState},
    {"apUpgradeStart", apoid::kApUpgradeStart},
    {"apReadChunk", apoid::kApReadChunk},
    {"apWriteChunk", apoid::kApWriteChunk},
    {"apStationName", apoid::kApStationName},
    {"apStationScanControl", apoid::kApStationScanControl},
    {"apStationScanValue", apoid::kApStationScanValue},
};

struct StatusName {
    long status;
    const char* name;
};
// parseErrorStatus takes these names, and also any positive number.
constexpr StatusName kStatuses[] = {
    {SNMP_ERR_TOOBIG, "tooBig"},     {SNMP_ERR_NOSUCHNAME, "noSuchName"}, {SNMP_ERR_BADVALUE, "badValue"},
    {SNMP_ERR_READONLY, "readOnly"}, {SNMP_ERR_GENERR, "genErr"},
};

// The whole text must be a decimal number: "12" parses and "12x" fails. A sign is allowed, so
// callers reject negatives themselves.
bool parseNumber(const std::string& text, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

}  // namespace


Oid oidOf(const char* text) {
    const apoid::Ids ids = apoid::parse(text);
    return Oid(ids.data(), ids.data() + ids.size());
}

Oid withIndex(const char* prefix, long index) {
    Oid name = oidOf(prefix);
    name.push_back(static_cast<oid>(index));
    return name;
}

// Each subidentifier gets a leading dot, so {1,3,6} gives ".1.3.6" and an empty name gives "".
std::string oidText(const Oid& name) {
    std::string text;
    for (oid id : name) text += "." + std::to_string(id);
    return text;
}

bool startsWith(const Oid& name, const Oid& prefix) {
    // An empty prefix matches every name.
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin());
}

Value Value::number(u_char type, long value) {
    Value v;
    v.type = type;
    v.integer = value;
    return v;
}

Value Value::text(std::string_view value) { return octets(std::vector<uint8_t>(value.begin(), value.end())); }

Value Value::octets(std::vector<uint8_t> value) {
    Value v;
    v.type = ASN_OCTET_STR;
    v.bytes = std::move(value);
    return v;
}

// A missing value pointer gives zero or empty. The 32-bit kinds keep only their low 32 bits. A
// Counter64 joins high<<32 with low and is then cast to long.
Value valueOf(const netsnmp_variable_list& var) {
    Value v;
    v.type = var.type;
    switch (var.type) {
    case ASN_INTEGER:
        v.integer = var.val.integer ? *var.val.integer : 0;
        break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        v.integer = var.val.integer ? static_cast<long>(static_cast<u_long>(*var.val.integer) & 0xFFFFFFFFul) : 0;
        break;
    case ASN_COUNTER64:
        v.integer = var.val.counter64
                        ? static_cast<long>((static_cast<uint64_t>(var.val.counter64->high) << 32) | var.val.counter64->low)
                        : 0;
        break;
    case ASN_OBJECT_ID:
        // val_len counts bytes, so dividing by sizeof(oid) gives the number of subidentifiers.
        if (var.val.objid) v.objid.assign(var.val.objid, var.val.objid + var.val_len / sizeof(oid));
        break;
    case ASN_NULL:
        break;
    default:
        // OCTET STRING, IpAddress, Opaque and any unlisted type are kept as raw bytes.
        if (var.val.string) v.bytes.assign(var.val.string, var.val.string + var.val_len);
        break;
    }
    return v;
}

// The inverse of valueOf. Numeric kinds are handed to the library as one long; a Counter64 is
// split into its high and low 32 bits.
void setValue(netsnmp_variable_list* var, const Value& value) {
    switch (value.type) {
    case ASN_NULL:
        snmp_set_var_typed_value(var, ASN_NULL, nullptr, 0);
        break;
    case ASN_OBJECT_ID:
        snmp_set_var_typed_value(var, ASN_OBJECT_ID, value.objid.data(), value.objid.size() * sizeof(oid));
        break;
    case ASN_COUNTER64: {
        struct counter64 c{static_cast<u_long>(static_cast<uint64_t>(value.integer) >> 32),
                           static_cast<u_long>(value.integer & 0xFFFFFFFF)};
        snmp_set_var_typed_value(var, ASN_COUNTER64, &c, sizeof c);
        break;
    }
    case ASN_INTEGER:
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS: {
        const long number = value.integer;
        snmp_set_var_typed_value(var, value.type, &number, sizeof number);
        break;
    }
    default:
        snmp_set_var_typed_value(var, value.type, value.bytes.data(), value.bytes.size());
        break;
    }
}

// A type not in kTypes is named by its code and its bytes shown in hex, so 0x47 gives "type0x47:"
// followed by the bytes.
std::string describe(const Value& value) {
    const char* name = nullptr;
    for (const TypeName& t : kTypes) {
        if (t.type == value.type) name = t.name;
    }
    char unknown[16];
    if (name == nullptr) {
        std::snprintf(unknown, sizeof unknown, "type0x%02x", value.type);
        name = unknown;
    }
    switch (value.type) {
    case ASN_NULL:
        return name;
    case ASN_OBJECT_ID:
        return std::string(name) + ":" + oidText(value.objid);
    case ASN_INTEGER:
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_COUNTER64:
        return std::string(name) + ":" + std::to_string(value.integer);
    default:
        return std::string(name) + ":" + lab::hexText(value.bytes.data(), value.bytes.size());
    }
}

bool parseTarget(const std::string& text, Oid* out) {
    if (text == "*" || text == "all") {
        out->clear();
        return true;
    }
    // Dotted form: each part must be a non-negative decimal, so ".1.3.6" gives {1,3,6}, while ".",
    // ".1..2" and ".1." fail. On failure out is left unchanged.
    if (!text.empty() && text[0] == '.') {
        Oid name;
        size_t at = 1;
        while (at <= text.size()) {
            const size_t dot = text.find('.', at);
            const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
            long id = 0;
            if (!parseNumber(part, &id) || id < 0) return false;
            name.push_back(static_cast<oid>(id));
            if (dot == std::string::npos) break;
            at = dot + 1;
        }
        *out = name;
        return true;
    }
    // Named form: only one index may follow the name. "apReadChunk.5" gives that object's name
    // plus 5, while "apReadChunk.5.1" fails because "5.1" is not a number.
    const size_t dot = text.find('.');
    const std::string base = text.substr(0, dot);
    for (const ObjectName& o : kObjects) {
        if (base != o.name) continue;
        Oid name = oidOf(o.oid);
        if (dot != std::string::npos) {
            long index = 0;
            if (!parseNumber(text.substr(dot + 1), &index) || index < 0) return false;
            name.push_back(static_cast<oid>(index));
        }
        *out = name;
        return true;
    }
    return false;
}

bool parseType(const std::string& text, u_char* type) {
    for (const TypeName& t : kTypes) {
        if (text == t.name) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

bool parseErrorStatus(const std::string& text, long* status) {
    for (const StatusName& s : kStatuses) {
        if (text == s.name) {
            *status = s.status;
            return true;
        }
    }
    // A name is tried first; otherwise the text must be a number above 0, so "0" and "-1" fail.
    return parseNumber(text, status) && *status > 0;
}

}  // namespace lab::apsnmp
