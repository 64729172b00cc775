// Inside the access points' SNMP agents: each access point's SNMP state (transfers,
// faults, the log of received PDUs) and the object model the Net-SNMP handler serves.
// Everything here runs under world().lock.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/common/ap_oids.h"
#include "lab/world.h"

namespace lab::apsnmp {

using Oid = std::vector<oid>;

Oid oidOf(const char* text);                    // one of apoid's names
Oid withIndex(const char* prefix, long index);  // a table object's row
std::string oidText(const Oid& name);           // ".1.3.6..."
bool startsWith(const Oid& name, const Oid& prefix);

// One variable's value, as received or as answered.
struct Value {
    u_char type = ASN_NULL;
    long integer = 0;            // INTEGER and the unsigned kinds
    std::vector<uint8_t> bytes;  // OCTET STRING, IpAddress, Opaque
    Oid objid;                   // OBJECT IDENTIFIER

    static Value number(u_char type, long value);
    static Value text(std::string_view value);
    static Value octets(std::vector<uint8_t> value);
};

Value valueOf(const netsnmp_variable_list& var);
void setValue(netsnmp_variable_list* var, const Value& value);
std::string describe(const Value& value);  // "integer:17336", "string:e9b5...", "null"

// What a community may do at one access point: the setup password everything; the default
// community reading and the station scan, or everything while the access point has no
// password or is in its reset mode; any other community nothing (it gets no answer).
enum class Access { None, Read, Full };
Access communityAccess(const AccessPoint& ap, std::string_view community);

// A fault injected into one access point's answers. The target names the objects it
// hits: every object whose name begins with it (empty: every object).
struct Fault {
    enum class Kind {
        Silence,  // the request gets no answer
        Delay,    // the answer leaves value milliseconds late
        Status,   // the answer carries error status value
        Type,     // the object is answered with ASN type value
        Length,   // an OCTET STRING answer is cut or zero-padded to value bytes
        Extra,    // the answer carries one more variable after the object's
        Omit,     // a GET's answer leaves the object's variable out
        Checksum, // chunk reads serve the image with a wrong checksum (its transfer sum right)
    };
    Kind kind;
    Oid target;
    long value = 0;
};

// The chunk stream that reads serve, kept while the access point's values and image are
// the ones it was made from: building it sums the whole image twice.
struct ServedStream {
    std::string ssid, key;
    int channel = 0, mode = 0;
    bool wrongChecksum = false;
    std::vector<uint8_t> image;
    std::vector<uint8_t> stream;
};

struct ApSnmp {
    long transferState = apoid::kTransferReady;
    long readFlagPrimary = 1, readFlagSecondary = 0;

    // The upload in progress: the configuration image, or after apUpgradeStart the
    // firmware.
    bool upgrading = false;
    long imageLength = 0;
    std::map<long, std::vector<uint8_t>> chunks;
    std::vector<uint8_t> firmware;  // the last firmware accepted

    long scanValue[2] = {0, 0}, scanControl[2] = {0, 0};

    ServedStream served;

    std::vector<Fault> faults;
    std::deque<std::string> log;     // one line per PDU received
    std::deque<std::string> events;  // transfers taken or refused, scans started
};

ApSnmp& apSnmp(int apId);
void forgetApSnmp(int apId);
const Fault* findFault(const ApSnmp& state, Fault::Kind kind, const Oid& name);
void remember(std::deque<std::string>& lines, std::string line);  // keeps the latest lines

// The objects. Reads answer false for a name the community cannot read (noSuchName).
bool readObject(AccessPoint& ap, ApSnmp& state, Access access, const Oid& name, Value* out);
// The first readable object after `after` whose name begins with `within`.
bool nextObject(AccessPoint& ap, ApSnmp& state, Access access, const Oid& after,
                const Oid& within, Oid* name, Value* out);
// A SET's check of one variable, and its effect once every variable passed; both give an
// SNMPv1 error status (0: none).
int checkWrite(ApSnmp& state, Access access, const Oid& name, const Value& value);
void applyWrite(AccessPoint& ap, ApSnmp& state, const Oid& name, const Value& value);

// The type and length faults on an answered value.
void applyValueFaults(const ApSnmp& state, const Oid& name, Value* value);

// Object names as the control commands take them: "apReadChunk.5", "sysDescr",
// ".1.3.6.1.4.1.59876.2.1.7.0"; "*" or "all" stands for every object.
bool parseTarget(const std::string& text, Oid* out);
bool parseType(const std::string& text, u_char* type);
bool parseErrorStatus(const std::string& text, long* status);

}  // namespace lab::apsnmp
