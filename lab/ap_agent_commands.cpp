// Control commands of the access points: add, remove and change them, the stations they
// hear, their image and firmware, and the SNMP agents' faults and logs.
#include <algorithm>
#include <stdexcept>

#include "src/dorvex/config_image.h"
#include "lab/ap_agent.h"
#include "lab/image_sums.h"
#include "lab/ap_agent_state.h"
#include "lab/control.h"

namespace lab {
namespace {

using namespace apsnmp;

// Every argument error below is thrown through here as a runtime_error carrying the text to
// report.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The reply names the argument that is not a number.
long number(const std::string& text, const std::string& what) {
    // fail never returns, so the catch needs no value after it.
    try {
        return parseNumber(text);
    } catch (const std::runtime_error&) {
        fail("bad " + what + " '" + text + "'");
    }
}

// Four spellings each way are accepted; any other text, upper-case ones included, is an error.
bool flag(const std::string& text, const std::string& what) {
    if (text == "1" || text == "on" || text == "true" || text == "yes") return true;
    if (text == "0" || text == "off" || text == "false" || text == "no") return false;
    fail("bad " + what + " '" + text + "'");
}

// count includes args[0]: need(args, 2, ...) asks for one argument after it.
void need(const std::vector<std::string>& args, size_t count, const std::string& usage) {
    if (args.size() < count) fail("usage: " + args[0] + " " + usage);
}

// The returned reference points into world(), so callers hold world().lock while they use it.
AccessPoint& apArg(const std::string& text) {
    AccessPoint* ap = world().ap(static_cast<int>(number(text, "access point")));
    if (ap == nullptr) fail("no access point " + text);
    return *ap;
}

// OFFSET and LENGTH arguments of a dump, checked against the data.
std::string dump(const std::vector<uint8_t>& data, const std::vector<std::string>& args, size_t first) {
    // Offset defaults to 0 and length to the rest of the data. Example: 100 bytes with offset 90
    // and no length dump 10 bytes; offset 90 with length 20 fails, as 110 passes the end.
    const long offset = args.size() > first ? number(args[first], "offset") : 0;
    const long length = args.size() > first + 1 ? number(args[first + 1], "length")
                                                  : static_cast<long>(data.size()) - offset;
    if (offset < 0 || length < 0 || offset + length > static_cast<long>(data.size())) fail("range outside the data");
    return lab::hexText(data.data() + offset, static_cast<size_t>(length));
}

// One KEY=VALUE of `ap set`; true when the address changed.
bool setKey(AccessPoint& ap, const std::string& item) {
    // Only the first '=' splits, so a value may itself hold '='.
    const size_t eq = item.find('=');
    if (eq == std::string::npos) fail("expected KEY=VALUE, got '" + item + "'");
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    ApSnmp& state = apSnmp(ap.id);
    ApModem& modem = ap.modem;
    if (key == "password") {
        // The length limits are checked before the setter is called.
        if (value.size() > 31) fail("a setup password has at most 31 characters");
        setSetupPassword(ap, value);
    } else if (key == "sysName") {
        if (value.size() > 63) fail("a system name has at most 63 characters");
        setApSysName(ap, value);
    } else if (key == "sysDescr") ap.sysDescr = value;
    else if (key == "model") ap.model = value;
    else if (key == "resetMode") ap.resetMode = flag(value, key);
    else if (key == "stations") fail("use ap stations");
    else if (key == "modem.present") modem.present = flag(value, key);
    else if (key == "modem.description") modem.description = value;
    else if (key == "modem.ifType") modem.ifType = static_cast<int>(number(value, key));
    else if (key == "modem.adminStatus") modem.adminStatus = static_cast<int>(number(value, key));
    else if (key == "modem.operStatus") modem.operStatus = static_cast<int>(number(value, key));
    else if (key == "modem.inOctets") modem.inOctets = static_cast<uint32_t>(number(value, key));
    else if (key == "modem.outOctets") modem.outOctets = static_cast<uint32_t>(number(value, key));
    else if (key == "transferState") state.transferState = number(value, key);
    else if (key == "readFlagPrimary") state.readFlagPrimary = number(value, key);
    else if (key == "readFlagSecondary") state.readFlagSecondary = number(value, key);
    else {
        // The mode range is checked before the world sees it; number() throws on a non-number
        // either way.
        if (key == "mode" && (number(value, key) < 1 || number(value, key) > 5)) fail("a mode is 1 to 5");
        // The old address and the model-plus-station name are taken before the change, so a moved
        // address and an untouched default name can be told after it.
        const std::string oldAddress = ap.address, oldSysName = ap.model + " " + ap.stationId();
        const bool defaultName = apSysName(ap) == oldSysName;
        world().setValue("ap." + std::to_string(ap.id) + "." + key, value);
        // A new MAC gives a new station ID, which the factory system name carries.
        if (key == "mac" && defaultName) setApSysName(ap, ap.model + " " + ap.stationId());
        // Only keys passed to the world's setter can report a moved address; the keys handled
        // directly above return false.
        return ap.address != oldAddress;
    }
    return false;
}

// Needs world().lock held by the caller. Prints the world's fields, image-derived values and the
// SNMP state, the setup password only as whether one is set.
std::string show(const AccessPoint& ap) {
    const ApSnmp& state = apSnmp(ap.id);
    std::string out;
    auto line = [&out](const std::string& key, const std::string& value) { out += key + "=" + value + "\n"; };
    line("id", std::to_string(ap.id));
    line("address", ap.address);
    line("mac", formatMac(ap.mac));
    line("station", ap.stationId());
    line("ssid", ap.ssid);
    line("channel", std::to_string(ap.channel));
    line("key", ap.key);
    line("mode", std::to_string(ap.mode));
    line("firmware", ap.firmware);
    line("inRange", ap.inRange ? "1" : "0");
    line("model", ap.model);
    line("sysName", apSysName(ap));
    line("sysDescr", apSysDescr(ap));
    line("passwordSet", setupPassword(ap).empty() ? "0" : "1");
    line("resetMode", ap.resetMode ? "1" : "0");
    line("modem.present", ap.modem.present ? "1" : "0");
    line("modem.description", ap.modem.description);
    line("modem.ifType", std::to_string(ap.modem.ifType));
    line("modem.adminStatus", std::to_string(ap.modem.adminStatus));
    line("modem.operStatus", std::to_string(ap.modem.operStatus));
    line("modem.inOctets", std::to_string(ap.modem.inOctets));
    line("modem.outOctets", std::to_string(ap.modem.outOctets));
    line("stations", std::to_string(ap.stations.size()));
    line("transferState", std::to_string(state.transferState));
    line("readFlagPrimary", std::to_string(state.readFlagPrimary));
    line("readFlagSecondary", std::to_string(state.readFlagSecondary));
    line("upgrading", state.upgrading ? "1" : "0");
    line("chunksWritten", std::to_string(state.chunks.size()));
    line("firmwareBytes", std::to_string(state.firmware.size()));
    line("imageChecksumValid", imagesum::checksumHolds(ap.image) ? "1" : "0");
    return out;
}

// Prints one of an access point's line lists, and empties it on "clear".
CommandHandler linesCommand(std::deque<std::string> ApSnmp::*list) {
    // The pointer to member picks which list of the SNMP state is read, so log and events share
    // this body. The listing is built before a clear, so a clearing call still prints what it
    // removes.
    return [list](const std::vector<std::string>& args) {
        need(args, 2, "ID [clear]");
        std::lock_guard<std::mutex> lock(world().lock);
        std::deque<std::string>& all = apSnmp(apArg(args[1]).id).*list;
        std::string out;
        for (const std::string& l : all) out += l + "\n";
        if (args.size() > 2 && args[2] == "clear") all.clear();
        return out;
    };
}

Oid targetArg(const std::string& text) {
    Oid target;
    if (!parseTarget(text, &target)) fail("unknown object '" + text + "'");
    return target;
}

// args[2] is the kind; a value, where needed, is args[3] and the object follows it, otherwise the
// object is args[3]. Example: ID delay 250 sysDescr gives a 250 ms delay on sysDescr; without the
// object the target is an empty Oid, which faultText prints as *.
Fault faultArgs(const std::vector<std::string>& args) {
    const std::string& kind = args[2];
    auto target = [&](size_t at, bool required) {
        if (args.size() <= at) {
            if (required) fail(kind + " needs an object");
            return Oid{};
        }
        return targetArg(args[at]);
    };
    auto value = [&](size_t at) {
        if (args.size() <= at) fail(kind + " needs a value");
        return args[at];
    };
    if (kind == "silence") return Fault{Fault::Kind::Silence, target(3, false), 0};
    if (kind == "delay") {
        const long ms = number(value(3), "delay");
        if (ms <= 0) fail("a delay is a positive number of milliseconds");
        return Fault{Fault::Kind::Delay, target(4, false), ms};
    }
    if (kind == "status") {
        long status = 0;
        if (!parseErrorStatus(value(3), &status)) fail("unknown error status '" + args[3] + "'");
        return Fault{Fault::Kind::Status, target(4, true), status};
    }
    if (kind == "type") {
        u_char type = 0;
        // The agent library takes a NULL answer to a GET for no answer at all.
        if (!parseType(value(3), &type) || type == ASN_NULL) fail("unknown type '" + args[3] + "'");
        return Fault{Fault::Kind::Type, target(4, true), type};
    }
    if (kind == "length") {
        const long bytes = number(value(3), "length");
        if (bytes < 0 || bytes > 1400) fail("a length is 0 to 1400 bytes");
        return Fault{Fault::Kind::Length, target(4, true), bytes};
    }
    if (kind == "extra") return Fault{Fault::Kind::Extra, target(3, true), 0};
    if (kind == "omit") return Fault{Fault::Kind::Omit, target(3, true), 0};
    // checksum always targets the chunk-read object, whatever arguments follow.
    if (kind == "checksum") return Fault{Fault::Kind::Checksum, oidOf(apoid::kApReadChunk), 0};
    fail("unknown fault '" + kind + "'");
}

std::string faultText(const Fault& f) {
    // Indexed by Fault::Kind, so this order must match the enum's declaration order.
    static const char* const names[] = {"silence", "delay", "status", "type", "length", "extra", "omit", "checksum"};
    return std::string(names[static_cast<int>(f.kind)]) + " value=" + std::to_string(f.value) +
           " object=" + (f.target.empty() ? "*" : oidText(f.target));
}

// The add and its keys happen under the lock and are undone if a KEY=VALUE fails; the agents are
// then synced without the lock, as syncApAgents requires. If the transport cannot be opened, the
// access point is removed again and the sync's lines become the error.
std::string apAdd(const std::vector<std::string>& args) {
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(world().lock);
        AccessPoint& ap = world().addAp();
        id = ap.id;
        try {
            for (size_t i = 1; i < args.size(); ++i) setKey(ap, args[i]);
        } catch (...) {
            forgetApSnmp(id);
            world().aps.pop_back();
            throw;
        }
        storeApValues(ap);
        world().associate();
    }
    // The lock is released here; syncApAgents blocks until the agent thread has finished.
    const std::string problems = syncApAgents();
    std::lock_guard<std::mutex> lock(world().lock);
    if (!problems.empty()) {
        auto& aps = world().aps;
        aps.erase(std::remove_if(aps.begin(), aps.end(), [id](const AccessPoint& a) { return a.id == id; }), aps.end());
        forgetApSnmp(id);
        world().associate();
        fail(problems);
    }
    // Looked up again by id, because the lock was released during the sync.
    const AccessPoint& ap = *world().ap(id);
    return "id=" + std::to_string(id) + "\naddress=" + ap.address + "\nmac=" + formatMac(ap.mac) +
           "\nstation=" + ap.stationId() + "\n";
}

// The agents are synced after the lock is released, so the removed access point's transport is
// closed.
std::string apRemove(const std::vector<std::string>& args) {
    need(args, 2, "ID");
    {
        std::lock_guard<std::mutex> lock(world().lock);
        const int id = apArg(args[1]).id;
        auto& aps = world().aps;
        aps.erase(std::remove_if(aps.begin(), aps.end(), [id](const AccessPoint& a) { return a.id == id; }), aps.end());
        forgetApSnmp(id);
        world().associate();
    }
    syncApAgents();
    return "";
}

// All keys apply under one lock, then the image and association follow the new values; the agents
// resync only when an address moved, returning any lines about transports that would not open.
std::string apSet(const std::vector<std::string>& args) {
    need(args, 3, "ID KEY=VALUE...");
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(world().lock);
        AccessPoint& ap = apArg(args[1]);
        // |= does not short-circuit, so every later key is still applied after one reports a move.
        for (size_t i = 2; i < args.size(); ++i) moved |= setKey(ap, args[i]);
        storeApValues(ap);
        world().associate();
    }
    return moved ? syncApAgents() : "";
}

void registerApCommands() {
    registerCommand("ap add", "[KEY=VALUE...]  adds an access point (keys as ap set); prints its id, address, mac",
                    apAdd);
    registerCommand("ap remove", "ID  removes an access point", apRemove);
    registerCommand("ap set",
                    "ID KEY=VALUE...  address mac ssid channel key firmware mode inRange quality rateCode ispUser ispPassword "
                    "password sysName sysDescr model resetMode modem.present modem.description modem.ifType "
                    "modem.adminStatus modem.operStatus modem.inOctets modem.outOctets transferState "
                    "readFlagPrimary readFlagSecondary",
                    apSet);
    registerCommand("ap show", "ID  the access point's values, one KEY=VALUE a line", [](const auto& args) {
        need(args, 2, "ID");
        std::lock_guard<std::mutex> lock(world().lock);
        return show(apArg(args[1]));
    });
    registerCommand("ap stations", "ID [NAME...]  the stations the access point hears (none without names)",
                    [](const auto& args) {
                        need(args, 2, "ID [NAME...]");
                        std::lock_guard<std::mutex> lock(world().lock);
                        // Replaces the whole list; with no names the access point hears no
                        // stations.
                        apArg(args[1]).stations.assign(args.begin() + 2, args.end());
                        return std::string();
                    });
    registerCommand("ap image", "ID [OFFSET [LENGTH]]  the configuration image in hex", [](const auto& args) {
        need(args, 2, "ID [OFFSET [LENGTH]]");
        std::lock_guard<std::mutex> lock(world().lock);
        AccessPoint& ap = apArg(args[1]);
        // The image is brought in line with the world's values before the dump, so the hex shows
        // the current fields.
        storeApValues(ap);
        return dump(ap.image, args, 2) + "\n";
    });
    registerCommand("ap firmware", "ID [OFFSET [LENGTH]]  the last firmware taken: its length, then hex",
                    [](const auto& args) {
                        need(args, 2, "ID [OFFSET [LENGTH]]");
                        std::lock_guard<std::mutex> lock(world().lock);
                        const std::vector<uint8_t>& firmware = apSnmp(apArg(args[1]).id).firmware;
                        return "length=" + std::to_string(firmware.size()) + "\n" + dump(firmware, args, 2) + "\n";
                    });

    registerCommand("snmp fault",
                    "ID silence [OBJ] | delay MS [OBJ] | status STATUS OBJ | type TYPE OBJ | length BYTES OBJ | "
                    "extra OBJ | omit OBJ | checksum | clear  injects a fault into the agent's answers (omit: a GET's "
                    "answer leaves OBJ out; checksum: chunk reads serve the image with a wrong checksum; OBJ: "
                    "apReadChunk.5, sysDescr, "
                    ".1.3...; STATUS: tooBig noSuchName badValue readOnly genErr or a number; TYPE: integer "
                    "string oid ipaddress counter gauge timeticks opaque)",
                    [](const auto& args) {
                        need(args, 3, "ID KIND ...");
                        std::lock_guard<std::mutex> lock(world().lock);
                        ApSnmp& state = apSnmp(apArg(args[1]).id);
                        // clear removes every fault at once; otherwise one fault is appended, so
                        // several can be in force together.
                        if (args[2] == "clear") {
                            state.faults.clear();
                        } else {
                            state.faults.push_back(faultArgs(args));
                        }
                        return std::string();
                    });
    registerCommand("snmp faults", "ID  the faults in force", [](const auto& args) {
        need(args, 2, "ID");
        std::lock_guard<std::mutex> lock(world().lock);
        std::string out;
        for (const Fault& f : apSnmp(apArg(args[1]).id).faults) out += faultText(f) + "\n";
        return out;
    });
    registerCommand("snmp log", "ID [clear]  every PDU the agent received: type, community, OID=type:value",
                    linesCommand(&ApSnmp::log));
    registerCommand("snmp events", "ID [clear]  uploads taken or refused, upgrades and scans started",
                    linesCommand(&ApSnmp::events));
}

LAB_REGISTER(registerApCommands);

}  // namespace
}  // namespace lab
