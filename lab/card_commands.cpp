// The card driver as a lab service, and its control commands: the request log, fault
// rules, the scan's answer and unsolicited records. The card's facts themselves (firmware,
// quality, port status, presence, ...) are world keys: `world set card.firmware 6.04`.
#include <algorithm>
#include <stdexcept>

#include "lab/card_driver.h"
#include "lab/control.h"

namespace lab::card {
namespace {

using namespace ulvo::card;

// Checks the count of arguments after the command name, which is args[0]: need(args, 2, 4, ...)
// accepts three to five entries in all. Otherwise it throws an error that shows the command's
// usage.
void need(const std::vector<std::string>& args, size_t least, size_t most, const char* usage) {
    if (args.size() < least + 1 || args.size() > most + 1) {
        throw std::runtime_error(std::string("usage: ") + args[0] + " " + usage);
    }
}

std::string lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "0xFD40" and "get:0xfd40" name rules the same way the driver matches them.
std::string ruleKind(const std::string& text) {
    // Only the text is lowered, so "GET:0xFD40" becomes "get:0xfd40": prefix "get:", type
    // "0xfd40", result "get:0x" plus four lowercase hex digits. A kind with no colon has an empty
    // prefix and applies to any request.
    const std::string kind = lower(text);
    const size_t colon = kind.find(':');
    const std::string type = colon == std::string::npos ? kind : kind.substr(colon + 1);
    const std::string prefix = colon == std::string::npos ? "" : kind.substr(0, colon + 1);
    // The three session and frame kinds take no type and pass through as lowered.
    if (kind == "open-session" || kind == "close-session" || kind == "send-frame") return kind;
    if (!prefix.empty() && prefix != "get:" && prefix != "put:" && prefix != "action:") {
        throw std::runtime_error("unknown fault kind " + text);
    }
    // "0x", four hex digits and the terminator need seven bytes; masking with 0xffff keeps the
    // digits to four.
    char normal[8];
    std::snprintf(normal, sizeof normal, "0x%04x", parseInt(type) & 0xffff);
    return prefix + normal;
}

template <typename F>
std::string locked(F&& body) {
    // Every command body runs with the world lock held. The lock_guard also releases it when the
    // body throws, and the body's string becomes the command's reply.
    World& w = world();
    std::lock_guard lock(w.lock);
    return body(w, state());
}

std::string show(const std::vector<std::string>& args) {
    need(args, 0, 0, "");
    // The first group of lines is derived from the world by the driver's helpers. The rest are raw
    // card fields followed by the driver's own counters.
    return locked([](World& w, DriverState& s) {
        const Card& c = w.card;
        std::string out;
        auto line = [&out](const std::string& k, const std::string& v) { out += k + "=" + v + "\n"; };
        line("present", c.present ? "1" : "0");
        line("portStatus", std::to_string(portStatus(w)));
        line("associatedAp", std::to_string(c.associatedAp));
        line("bssid", formatMac(bssid(w)));
        line("currentSsid", currentSsid(w));
        line("channel", std::to_string(channel(w)));
        line("quality", std::to_string(quality(w)));
        line("rate", std::to_string(rateCode(w)));
        line("encryption", std::to_string(encryptionFlag(w)));
        line("desiredSsid", c.desiredSsid);
        line("ownSsid", c.ownSsid);
        line("ownName", c.ownName);
        line("encryptionText", c.encryptionText);
        line("key", c.key);
        line("createIbss", std::to_string(c.createIbss));
        line("ownChannel", std::to_string(c.ownChannel));
        line("pendingRecords", std::to_string(c.pendingRecords.size()));
        line("staged", std::to_string(s.staged.size()));
        line("overlaps", std::to_string(s.overlaps));
        line("activeConn", std::to_string(s.activeConn));
        line("openHandles", std::to_string(s.openConnections));
        return out;
    });
}

std::string logCommand(const std::vector<std::string>& args) {
    need(args, 0, 1, "[SINCE]");
    // With no SINCE every entry with a sequence number above 0 is printed. A SINCE that is not a
    // number makes std::stoull throw.
    const uint64_t since = args.size() > 1 ? std::stoull(args[1]) : 0;
    return locked([since](World&, DriverState& s) {
        std::string out;
        for (const LogEntry& e : s.log) {
            if (e.seq > since) out += e.line + "\n";
        }
        return out;
    });
}

std::string logClear(const std::vector<std::string>& args) {
    need(args, 0, 0, "");
    return locked([](World&, DriverState& s) {
        s.log.clear();
        // The overlap counter is reset together with the log.
        s.overlaps = 0;
        return std::string();
    });
}

std::string fail(const std::vector<std::string>& args) {
    need(args, 2, 4, "KIND COUNT|always|off [after N]");
    // The kind is normalised before any state is touched, so an unknown kind throws and leaves the
    // rules as they were.
    const std::string kind = ruleKind(args[1]);
    FailRule rule;
    if (args[2] == "off") rule.remaining = 0;
    else if (args[2] == "always") rule.remaining = -1;
    else rule.remaining = parseInt(args[2]);
    if (args.size() > 3) {
        // The "after" form needs exactly five entries, for example "card fail get:0xfd40 2 after
        // 3".
        if (args.size() != 5 || args[3] != "after") throw std::runtime_error("expected: after N");
        // skip is the number of matching requests that pass before failures begin.
        rule.skip = parseInt(args[4]);
    }
    return locked([&](World&, DriverState& s) {
        // "off" deletes the rule instead of storing one with nothing remaining.
        if (args[2] == "off") s.fails.erase(kind);
        else s.fails[kind] = rule;
        return std::string();
    });
}

std::string failClear(const std::vector<std::string>& args) {
    need(args, 0, 0, "");
    return locked([](World&, DriverState& s) {
        s.fails.clear();
        return std::string();
    });
}

std::string unusable(const std::vector<std::string>& args) {
    need(args, 1, 2, "NAME [off]|clear");
    // The name becomes a socket file of devices/: nothing that leaves that folder.
    if (args[1].empty() || args[1][0] == '.' || args[1].find('/') != std::string::npos) {
        throw std::runtime_error("bad device name '" + args[1] + "'");
    }
    locked([&](World&, DriverState& s) {
        // The names in s.unusable are added to the wanted devices and served as refusing ones.
        if (args[1] == "clear") s.unusable.clear();
        else if (args.size() > 2 && args[2] == "off") s.unusable.erase(args[1]);
        else s.unusable.insert(args[1]);
        return std::string();
    });
    // refreshDevices takes the world lock itself through wantedDevices, so it is called only after
    // locked has released it. It returns once the device loop has applied the change.
    refreshDevices();
    return {};
}

std::string scan(const std::vector<std::string>& args) {
    need(args, 1, 3, "add SSID [LENGTH] | fill N [PREFIX] | clear | delay N|never");
    const std::string& what = args[1];
    return locked([&](World&, DriverState& s) {
        // "add" appends to any entries already injected. "fill" replaces them all.
        if (what == "add") {
            if (args.size() < 3) throw std::runtime_error("usage: card scan add SSID [LENGTH]");
            ScanEntryFault e;
            e.ssid = args[2];
            // LENGTH overrides the ssidLength field that is sent, whatever the SSID's real length
            // is.
            if (args.size() > 3) e.ssidLength = parseInt(args[3]);
            s.scanInjected = true;
            s.scanEntries.push_back(e);
        } else if (what == "fill") {
            if (args.size() < 3) throw std::runtime_error("usage: card scan fill N [PREFIX]");
            const int n = parseInt(args[2]);
            const std::string prefix = args.size() > 3 ? args[3] : "net";
            s.scanInjected = true;
            s.scanEntries.clear();
            // "fill 3" yields net01, net02 and net03, each with 16 bytes of driver data set to its
            // index. A count of zero or less leaves an empty injected list. snprintf cuts names at
            // 39 characters.
            for (int i = 1; i <= n; ++i) {
                ScanEntryFault e;
                char name[40];
                std::snprintf(name, sizeof name, "%s%02d", prefix.c_str(), i);
                e.ssid = name;
                e.driverData.assign(16, static_cast<uint8_t>(i));
                s.scanEntries.push_back(e);
            }
        } else if (what == "clear") {
            // "clear" also resets the delay, so the scan again answers with the access points in
            // range.
            s.scanInjected = false;
            s.scanEntries.clear();
            s.scanDelay = 0;
        } else if (what == "delay" && args.size() == 3) {
            // "never" is stored as -1. A number is the count of empty polls before the answer.
            s.scanDelay = args[2] == "never" ? -1 : parseInt(args[2]);
        } else {
            throw std::runtime_error("unknown scan command " + what);
        }
        return std::string();
    });
}

std::string push(const std::vector<std::string>& args) {
    need(args, 1, 3, "TYPE [HEX] [COUNT]");
    // The type is cut to 16 bits. Without HEX the record has an empty value.
    const uint16_t type = static_cast<uint16_t>(parseInt(args[1]));
    const std::vector<uint8_t> value = args.size() > 2 ? parseHex(args[2]) : std::vector<uint8_t>{};
    const int count = args.size() > 3 ? parseInt(args[3]) : 1;
    return locked([&](World& w, DriverState&) {
        // Each copy is queued separately, and a count of zero or less queues nothing.
        for (int i = 0; i < count; ++i) w.pushRecord(type, value);
        return std::string();
    });
}

std::string answerLength(const std::vector<std::string>& args) {
    need(args, 2, 2, "TYPE N|auto");
    const uint16_t type = static_cast<uint16_t>(parseInt(args[1]));
    return locked([&](World&, DriverState& s) {
        // "auto" drops the override, so answers claim their real length again.
        if (args[2] == "auto") s.answerLengths.erase(type);
        else s.answerLengths[type] = parseInt(args[2]) & 0xffff;
        return std::string();
    });
}

std::string flood(const std::vector<std::string>& args) {
    need(args, 1, 1, "TYPE|off");
    return locked([&](World&, DriverState& s) {
        // -1 means no flood. Any other value is masked to a 16-bit record type.
        s.floodType = args[1] == "off" ? -1 : (parseInt(args[1]) & 0xffff);
        return std::string();
    });
}

void registerCard() {
    // Starting the service also registers refreshDevices as a world listener. After that, each
    // world change, such as card presence, brings the device sockets back in line.
    registerService(Service{"card driver",
                            [] {
                                addWorldListener(refreshDevices);
                                startDevices();
                            },
                            [] { stopDevices(); }});
    // Each help text starts with the command's argument syntax, then two spaces and a description.
    registerCommand("card show", "  prints what the card reports now and the driver's counters", show);
    registerCommand("card log",
                    "[SINCE]  prints the driver's log after sequence number SINCE, one line each: "
                    "seq=N conn=C dev=NAME then either event=connect|disconnect|overlap|bad-ioctl, or "
                    "code= type= len= zero=(whole value area zero) value=(record bytes of writes and "
                    "frames, hex) -> ok=0|1 and for reads atype= alen= avalue=",
                    logCommand);
    registerCommand("card log-clear", "  empties the log and the overlap counter", logClear);
    registerCommand("card fail",
                    "KIND COUNT|always|off [after N]  fails requests of KIND (open-session, "
                    "close-session, send-frame, get:TYPE, put:TYPE, action:CODE or TYPE for any) "
                    "COUNT times or always, after N have passed",
                    fail);
    registerCommand("card fail-clear", "  drops every fault rule", failClear);
    registerCommand("card unusable",
                    "NAME [off]|clear  serves device NAME as one that refuses every request",
                    unusable);
    registerCommand("card scan",
                    "add SSID [LENGTH] | fill N [PREFIX] | clear | delay N|never  "
                    "shapes the scan's answer: injected entries in place of the access points in "
                    "range (LENGTH: the ssidLength field as sent), N empty polls before it",
                    scan);
    registerCommand("card answer-length",
                    "TYPE N|auto  makes answers of record TYPE claim recordLength N, whatever they hold",
                    answerLength);
    registerCommand("card push", "TYPE [HEX] [COUNT]  queues an unsolicited record for RecPoll", push);
    registerCommand("card flood", "TYPE|off  makes every RecPoll answer a record of TYPE", flood);
}
LAB_REGISTER(registerCard);

}  // namespace
}  // namespace lab::card
