// The objects an access point's agent serves: MIB-II's system and interface objects and
// the enterprise subtree with the image transfer, the firmware upgrade and the station
// scan.
#include <algorithm>
#include <cstdlib>

#include "src/dorvex/config_image.h"
#include "lab/ap_agent.h"
#include "lab/image_sums.h"
#include "lab/ap_agent_state.h"
#include "lab/ap_firmware.h"

namespace lab::apsnmp {
namespace {

// MIB-II interface indexes: the Ethernet port, the wireless port, the modem.
constexpr long kIfEthernet = 1, kIfWireless = 2, kIfModem = 3;
// Row 1 reports type 6 and row 2 reports type 71, the standard ifType values for Ethernet and IEEE
// 802.11; row 3 takes its type from the modem record instead.
constexpr long kIfTypeEthernet = 6, kIfTypeIeee80211 = 71;
// A firmware upload may be at most this many chunks (1 MiB); the image length that tells
// its true size only comes after the chunks.
constexpr long kMaxFirmwareChunks = 4096;
// remember() keeps at most this many event lines and drops the oldest first.
constexpr size_t kLogLines = 20000;

// readableNames lists these columns one after another, and interfaceValue answers each of them;
// its final branch serves the last column, out-octets.
const char* const kIfColumns[] = {apoid::kIfDescr,       apoid::kIfType,      apoid::kIfPhysAddress,
                                  apoid::kIfAdminStatus, apoid::kIfOperStatus, apoid::kIfInOctets,
                                  apoid::kIfOutOctets};

// The row index when name is prefix followed by exactly one sub-identifier.
bool rowOf(const Oid& name, const char* prefix, long* index) {
    const Oid p = oidOf(prefix);
    // The size test requires exactly one arc after the prefix. A prefix of 10 arcs therefore
    // matches only names of 11 arcs, and the 11th arc becomes the index. On a failed match, *index
    // is left untouched.
    if (name.size() != p.size() + 1 || !startsWith(name, p)) return false;
    *index = static_cast<long>(name.back());
    return true;
}

// Only an exact name matches here; a name with an instance index appended does not.
bool is(const Oid& name, const char* object) { return name == oidOf(object); }

// The modem row, index 3, exists only while a modem is present; otherwise the table stops at row
// 2.
long interfaceCount(const AccessPoint& ap) { return ap.modem.present ? kIfModem : kIfWireless; }

Value counter(uint32_t value) { return Value::number(ASN_COUNTER, static_cast<long>(value)); }

bool interfaceValue(const AccessPoint& ap, const char* column, long i, Value* out) {
    // This range check comes before any lookup in names (two entries) or types (three entries).
    // Index 3 gets through only when a modem is present, and that index never reaches names.
    if (i < 1 || i > interfaceCount(ap)) return false;
    const ApModem& modem = ap.modem;
    const std::string_view column_ = column;
    if (column_ == apoid::kIfDescr) {
        static const char* const names[] = {"10Base-T Ethernet", "IEEE 802.11 Wireless LAN"};
        *out = Value::text(i == kIfModem ? modem.description : names[i - 1]);
    } else if (column_ == apoid::kIfType) {
        const long types[] = {kIfTypeEthernet, kIfTypeIeee80211, modem.ifType};
        *out = Value::number(ASN_INTEGER, types[i - 1]);
    } else if (column_ == apoid::kIfPhysAddress) {
        *out = i == kIfModem ? Value::octets({}) : Value::octets({ap.mac.begin(), ap.mac.end()});
    } else if (column_ == apoid::kIfAdminStatus) {
        *out = Value::number(ASN_INTEGER, i == kIfModem ? modem.adminStatus : 1);
    } else if (column_ == apoid::kIfOperStatus) {
        *out = Value::number(ASN_INTEGER, i == kIfModem ? modem.operStatus : 1);
    } else if (column_ == apoid::kIfInOctets) {
        *out = counter(i == kIfModem ? modem.inOctets : 0);
    } else {
        *out = counter(i == kIfModem ? modem.outOctets : 0);
    }
    // Any index within range returns true. A column that none of the earlier branches name is
    // answered as out-octets.
    return true;
}

// Every object the community may read at this access point, in name order.
std::vector<Oid> readableNames(const AccessPoint& ap, Access access) {
    // The push order does not matter, because the list is sorted before it is returned.
    std::vector<Oid> names = {oidOf(apoid::kSysDescr), oidOf(apoid::kSysName)};
    for (const char* column : kIfColumns) {
        for (long i = 1; i <= interfaceCount(ap); ++i) names.push_back(withIndex(column, i));
    }
    names.push_back(oidOf(apoid::kApReadFlagPrimary));
    names.push_back(oidOf(apoid::kApReadFlagSecondary));
    names.push_back(oidOf(apoid::kApTransferState));
    // Read chunks are listed only for Full access, matching the refusal in readObject.
    if (access == Access::Full) {
        for (long n = 1; n <= dorvex::kImageChunks; ++n) names.push_back(withIndex(apoid::kApReadChunk, n));
    }
    for (size_t i = 1; i <= ap.stations.size(); ++i) {
        names.push_back(withIndex(apoid::kApStationName, static_cast<long>(i)));
    }
    // The list is sorted with the library's OID comparison, so nextObject can find a successor by
    // scanning forward.
    std::sort(names.begin(), names.end(), [](const Oid& a, const Oid& b) {
        return snmp_oid_compare(a.data(), a.size(), b.data(), b.size()) < 0;
    });
    return names;
}

// The cached stream is reused only if it is non-empty, was built with the same checksum fault
// state, and the access point's values and every image byte are unchanged.
bool servedStreamIsCurrent(const AccessPoint& ap, const ServedStream& s, bool wrongChecksum) {
    return !s.stream.empty() && s.wrongChecksum == wrongChecksum && s.ssid == ap.ssid && s.key == ap.key &&
           s.channel == ap.channel && s.mode == ap.mode && s.image == ap.image;
}

std::vector<uint8_t> readChunk(AccessPoint& ap, ApSnmp& state, long n) {
    // A Checksum fault applies if its target is a prefix of this chunk's name, so one fault placed
    // on the table covers every chunk.
    const bool wrongChecksum = findFault(state, Fault::Kind::Checksum, withIndex(apoid::kApReadChunk, n)) != nullptr;
    ServedStream& s = state.served;
    if (!servedStreamIsCurrent(ap, s, wrongChecksum)) {
        // Values changed since the last image are written in first, and the image is built from
        // factory values if it has the wrong size.
        storeApValues(ap);  // the image says what the access point runs with now
        std::vector<uint8_t> served = ap.image;
        // Only the served copy gets its checksum raised by one; ap.image keeps a correct sum.
        if (wrongChecksum) {
            const size_t at = dorvex::img::kChecksum;
            dorvex::putWord(served, at, static_cast<uint16_t>(dorvex::getWord(served, at) + 1));
        }
        // The cache records ap.image, not the altered copy, because servedStreamIsCurrent compares
        // against ap.image.
        s = ServedStream{ap.ssid, ap.key, ap.channel, ap.mode, wrongChecksum, ap.image,
                         imagesum::chunkStream(served)};
    }
    // Chunk n covers bytes (n-1)*kChunkSize up to n*kChunkSize, so chunk 2 starts at kChunkSize.
    // readObject has already limited n to 1..kImageChunks.
    const auto begin = s.stream.begin() + static_cast<std::ptrdiff_t>(dorvex::kChunkSize) * (n - 1);
    return std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(dorvex::kChunkSize));
}

// The stream of dataBytes that the written chunks carry, or the reason there is none.
bool assembleStream(const ApSnmp& state, size_t dataBytes, std::vector<uint8_t>* stream,
                    std::string* reason) {
    const int count = dorvex::chunkCount(dataBytes);
    stream->clear();
    // Chunks are taken in order from 1 to count. The first gap refuses the stream, and chunks
    // written beyond count are ignored.
    for (long n = 1; n <= count; ++n) {
        auto it = state.chunks.find(n);
        if (it == state.chunks.end()) {
            *reason = "chunk " + std::to_string(n) + " missing";
            return false;
        }
        stream->insert(stream->end(), it->second.begin(), it->second.end());
    }
    if (!imagesum::streamSumHolds(*stream, dataBytes)) {
        *reason = "transfer sum wrong";
        return false;
    }
    return true;
}

// Whether a commit of `length` data bytes can be taken; the stream on success.
bool commitAcceptable(const ApSnmp& state, long length, std::vector<uint8_t>* stream,
                      std::string* reason) {
    if (state.upgrading) {
        // The existing comment gives 4096 chunks as 1 MiB, so the limit is 1,048,576 bytes minus
        // the trailing transfer sum.
        const long limit = kMaxFirmwareChunks * static_cast<long>(dorvex::kChunkSize) -
                           static_cast<long>(dorvex::kTransferSumSize);
        // The firmware length must match the image length written earlier; if none was written,
        // imageLength stays 0 and every length is refused.
        if (length <= 0 || length > limit || length != state.imageLength) {
            *reason = "length " + std::to_string(length) + ", image length " +
                      std::to_string(state.imageLength);
            return false;
        }
        return assembleStream(state, static_cast<size_t>(length), stream, reason);
    }
    // A configuration image commit must state exactly the image size.
    if (length != static_cast<long>(dorvex::kImageSize)) {
        *reason = "length " + std::to_string(length);
        return false;
    }
    if (!assembleStream(state, dorvex::kImageSize, stream, reason)) return false;
    // An image must satisfy two checks: the transfer sum over the stream, and the image's own
    // checksum over its first kImageSize bytes.
    if (!imagesum::checksumHolds(std::span<const uint8_t>(*stream).first(dorvex::kImageSize))) {
        *reason = "image checksum wrong";
        return false;
    }
    return true;
}

// Called after any commit, after a refused commit, and at upgrade start, so chunks never carry
// over from one upload to the next.
void endTransfer(ApSnmp& state) {
    state.chunks.clear();
    state.upgrading = false;
    state.imageLength = 0;
}

// A station-scan object's row 1 or 2.
long* scanCell(ApSnmp& state, const Oid& name) {
    long r = 0;
    // Only rows 1 and 2 exist; they map to array slots 0 and 1.
    if (rowOf(name, apoid::kApStationScanValue, &r) && (r == 1 || r == 2)) return &state.scanValue[r - 1];
    if (rowOf(name, apoid::kApStationScanControl, &r) && (r == 1 || r == 2)) return &state.scanControl[r - 1];
    return nullptr;
}

}  // namespace

// The setup password is checked first, so a password equal to the default community gives Full.
// The default community gives only Read once a password is set, unless the access point is in
// reset mode.
Access communityAccess(const AccessPoint& ap, std::string_view community) {
    const std::string password = setupPassword(ap);
    if (!password.empty() && community == password) return Access::Full;
    if (community == defaultCommunity()) {
        return password.empty() || ap.resetMode ? Access::Full : Access::Read;
    }
    return Access::None;
}

static std::map<int, ApSnmp>& states() {
    // A single map holds every access point's state, created on first use.
    static std::map<int, ApSnmp> all;
    return all;
}

// operator[] creates a default state for an id it has not seen yet.
ApSnmp& apSnmp(int apId) { return states()[apId]; }

void forgetApSnmp(int apId) { states().erase(apId); }

const Fault* findFault(const ApSnmp& state, Fault::Kind kind, const Oid& name) {
    // The first fault in list order wins when several targets cover the same name.
    for (const Fault& f : state.faults) {
        if (f.kind == kind && startsWith(name, f.target)) return &f;
    }
    return nullptr;
}

void remember(std::deque<std::string>& lines, std::string line) {
    lines.push_back(std::move(line));
    while (lines.size() > kLogLines) lines.pop_front();
}

// Scalars match exactly and table objects match by row. An out-of-range row returns false, so
// nextObject treats it as absent.
bool readObject(AccessPoint& ap, ApSnmp& state, Access access, const Oid& name, Value* out) {
    long i = 0;
    if (is(name, apoid::kSysDescr)) {
        *out = Value::text(apSysDescr(ap));
        return true;
    }
    if (is(name, apoid::kSysName)) {
        *out = Value::text(apSysName(ap));
        return true;
    }
    for (const char* column : kIfColumns) {
        if (rowOf(name, column, &i)) return interfaceValue(ap, column, i, out);
    }
    if (is(name, apoid::kApReadFlagPrimary)) {
        *out = Value::number(ASN_INTEGER, state.readFlagPrimary);
        return true;
    }
    if (is(name, apoid::kApReadFlagSecondary)) {
        *out = Value::number(ASN_INTEGER, state.readFlagSecondary);
        return true;
    }
    if (is(name, apoid::kApTransferState)) {
        *out = Value::number(ASN_INTEGER, state.transferState);
        return true;
    }
    if (rowOf(name, apoid::kApReadChunk, &i)) {
        if (access != Access::Full || i < 1 || i > dorvex::kImageChunks) return false;
        *out = Value::octets(readChunk(ap, state, i));
        return true;
    }
    if (rowOf(name, apoid::kApStationName, &i)) {
        if (i < 1 || i > static_cast<long>(ap.stations.size())) return false;
        *out = Value::text(ap.stations[static_cast<size_t>(i - 1)]);
        return true;
    }
    return false;
}

// The whole sorted list is rebuilt on every call. The first name after `after`, inside `within`,
// that readObject can answer is returned.
bool nextObject(AccessPoint& ap, ApSnmp& state, Access access, const Oid& after,
                const Oid& within, Oid* name, Value* out) {
    for (const Oid& candidate : readableNames(ap, access)) {
        if (snmp_oid_compare(candidate.data(), candidate.size(), after.data(), after.size()) <= 0) continue;
        if (!startsWith(candidate, within)) continue;
        // Reading a chunk here may rebuild the served stream, just as a direct read does.
        if (!readObject(ap, state, access, candidate, out)) continue;
        *name = candidate;
        return true;
    }
    return false;
}

// Validation before applyWrite. Scan cells accept Read or Full access; transfer objects need Full,
// and anything else reads as no such name.
int checkWrite(ApSnmp& state, Access access, const Oid& name, const Value& value) {
    long n = 0;
    if (scanCell(state, name) != nullptr) {
        if (access == Access::None) return SNMP_ERR_NOSUCHNAME;
        return value.type == ASN_INTEGER ? SNMP_ERR_NOERROR : SNMP_ERR_BADVALUE;
    }
    const bool transferObject = is(name, apoid::kApImageLength) || is(name, apoid::kApTransferCommit) ||
                                is(name, apoid::kApUpgradeStart) || rowOf(name, apoid::kApWriteChunk, &n);
    if (!transferObject || access != Access::Full) return SNMP_ERR_NOSUCHNAME;

    if (rowOf(name, apoid::kApWriteChunk, &n)) {
        // During a firmware upgrade, chunk indexes run up to 4096 instead of the image's chunk
        // count.
        const long last = state.upgrading ? kMaxFirmwareChunks : dorvex::kImageChunks;
        if (n < 1 || n > last) return SNMP_ERR_NOSUCHNAME;
        // Each chunk must be an octet string of exactly kChunkSize bytes.
        if (value.type != ASN_OCTET_STR || value.bytes.size() != dorvex::kChunkSize) return SNMP_ERR_BADVALUE;
        return SNMP_ERR_NOERROR;
    }
    if (value.type != ASN_INTEGER) return SNMP_ERR_BADVALUE;
    if (is(name, apoid::kApUpgradeStart) && value.integer != apoid::kUpgradeStartValue) return SNMP_ERR_BADVALUE;
    // The commit is fully assembled and checked here as well. A refusal clears the upload already
    // in this phase, so applyWrite never sees it.
    if (is(name, apoid::kApTransferCommit)) {
        std::vector<uint8_t> stream;
        std::string reason;
        if (!commitAcceptable(state, value.integer, &stream, &reason)) {
            // A refused commit ends the upload: the access point keeps what it runs with.
            remember(state.events, std::string(state.upgrading ? "firmware" : "image") + " refused: " + reason);
            endTransfer(state);
            return SNMP_ERR_BADVALUE;
        }
    }
    return SNMP_ERR_NOERROR;
}

void applyWrite(AccessPoint& ap, ApSnmp& state, const Oid& name, const Value& value) {
    long n = 0;
    if (long* cell = scanCell(state, name)) {
        *cell = value.integer;
        remember(state.events, "station scan " + oidText(name) + "=" + std::to_string(value.integer));
    } else if (rowOf(name, apoid::kApWriteChunk, &n)) {
        // Writing the same chunk again replaces its earlier bytes.
        state.chunks[n] = value.bytes;
    } else if (is(name, apoid::kApImageLength)) {
        state.imageLength = value.integer;
    } else if (is(name, apoid::kApUpgradeStart)) {
        // Chunks written before the upgrade start are discarded, so firmware chunks must follow
        // it.
        endTransfer(state);
        state.upgrading = true;
        remember(state.events, "upgrade started");
    } else if (is(name, apoid::kApTransferCommit)) {
        std::vector<uint8_t> stream;
        std::string reason;
        // Nothing changes state between checkWrite and this call, so this second check normally
        // passes.
        if (!commitAcceptable(state, value.integer, &stream, &reason)) return;  // checked before
        if (state.upgrading) {
            // Trimming to the declared length drops the transfer sum and any padding in the last
            // chunk.
            stream.resize(static_cast<size_t>(value.integer));
            state.firmware = std::move(stream);
            remember(state.events, "firmware stored: " + std::to_string(state.firmware.size()) + " bytes");
            // runFirmware reports success with an empty reason.
            if (const std::string why = runFirmware(ap, state.firmware); why.empty()) {
                world().associate();
                remember(state.events, "firmware running: " + ap.firmware + " ssid=" + ap.ssid + " channel=" +
                                           std::to_string(ap.channel) + " mode=" + std::to_string(ap.mode));
            } else {
                remember(state.events, "firmware not run: " + why);
            }
        } else {
            // Only the first kImageSize bytes are adopted; the transfer sum after them is left
            // out.
            adoptApImage(ap, std::span<const uint8_t>(stream.data(), dorvex::kImageSize));
            world().associate();
            remember(state.events, "image adopted: ssid=" + ap.ssid + " channel=" +
                                       std::to_string(ap.channel) + " mode=" + std::to_string(ap.mode));
        }
        // Both firmware and image commits end the upload, whether or not the firmware ran.
        endTransfer(state);
    }
}

void applyValueFaults(const ApSnmp& state, const Oid& name, Value* value) {
    if (const Fault* f = findFault(state, Fault::Kind::Type, name)) {
        const u_char type = static_cast<u_char>(f->value);
        // Any type other than these four is treated as carrying an integer.
        const bool wasNumber = value->type != ASN_OCTET_STR && value->type != ASN_IPADDRESS &&
                               value->type != ASN_OPAQUE && value->type != ASN_OBJECT_ID;
        const std::string text = wasNumber ? std::to_string(value->integer)
                                           : std::string(value->bytes.begin(), value->bytes.end());
        Value changed;
        changed.type = type;
        if (type == ASN_OCTET_STR || type == ASN_OPAQUE) {
            changed.bytes.assign(text.begin(), text.end());
        } else if (type == ASN_IPADDRESS) {
            // A number becomes an address most significant byte first, so 0x0A000001 gives
            // 10.0.0.1. Octets are padded or cut to four bytes.
            changed.bytes = wasNumber ? std::vector<uint8_t>{uint8_t(value->integer >> 24), uint8_t(value->integer >> 16),
                                                             uint8_t(value->integer >> 8), uint8_t(value->integer)}
                                      : value->bytes;
            changed.bytes.resize(4, 0);
        } else if (type == ASN_OBJECT_ID) {
            // An object-identifier value is given the requested name itself.
            changed.objid = name;
        } else if (type != ASN_NULL) {
            char* end = nullptr;
            const long parsed = std::strtol(text.c_str(), &end, 10);
            // Text is parsed only if it is an entire decimal number, so "42" gives 42, while "4x"
            // falls back to its byte count, 2.
            changed.integer = wasNumber ? value->integer
                              : (!text.empty() && *end == '\0') ? parsed
                                                                : static_cast<long>(value->bytes.size());
        }
        *value = std::move(changed);
    }
    // This runs after the type fault, so a value just turned into an octet string is also padded
    // with zeros or cut to the fault's length.
    if (const Fault* f = findFault(state, Fault::Kind::Length, name)) {
        if (value->type == ASN_OCTET_STR) value->bytes.resize(static_cast<size_t>(f->value), 0);
    }
}

}  // namespace lab::apsnmp
