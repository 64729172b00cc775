// The access points' modem and PPPoE link, and the syslog datagrams that tell the PC about
// them. One thread runs every access point's pending events, the idle hang-ups and the
// syslog floods; the state lives beside the world and is changed under world().lock.
#include "lab/ap_modem.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/common/modem_events.h"
#include "lab/ap_agent.h"
#include "lab/control.h"
#include "lab/unix_socket.h"
#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"
#include "platform/settings.h"

namespace lab {
namespace {

using namespace modemevent;
using Clock = std::chrono::steady_clock;

// Where the access point sends its syslog: the PC, which listens on every address.
constexpr char kPcAddress[] = "127.0.0.1";
// Gives every syslog line the "<30>" prefix.
constexpr int kSyslogPriority = 30;  // daemon.info
// The mode value that pppLink compares against; any other mode reports no PPP link.
constexpr long kModeDsl = 5;
// The link kind pppLink reports in DSL mode.
constexpr int kPppoeLinkKind = 2;
// The interval between idle checks, so an idle hang-up can come up to this much late.
constexpr auto kIdleCheck = std::chrono::milliseconds(100);

constexpr uint8_t kModemHangup = MGMT_CMD_MODEM_HANGUP;
constexpr uint8_t kModemConnect = MGMT_CMD_MODEM_CONNECT;

// What one access point's WAN side is doing, and how it will answer the next dial.
struct WanSide {
    // Idle becomes Dialling when a dial starts. Dialling becomes Connected at the last step of a
    // successful script, or Idle on a failure or a hang-up. Connected becomes Idle on a hang-up or
    // an idle timeout.
    enum class Modem { Idle, Dialling, Connected };
    Modem modem = Modem::Idle;
    std::string number = "5551234";  // dialled when the command brings none
    long speed = 28800;
    int32_t result = 0;              // 0: the dial connects; else the event code it fails with
    // The spacing between the events of a script: step i falls due i × step after it is scheduled.
    std::chrono::milliseconds step{20};
    int idleSeconds = 0;             // 0: never hangs up by itself
    // Reset on connect, by the traffic command and when the idle setting changes.
    Clock::time_point lastTraffic{};
    // Dials, hang-ups, idle hang-ups and PPPoE scripts all bump this number, and runStep skips any
    // step that carries an older one.
    uint64_t script = 0;             // a hang-up cancels the steps of the dial before it
    std::string user, password, phone1, phone2;  // of the last dial
    // The last PPPoE state set by a script step; shown as pppoe= and reported through pppLink.
    int pppoe = 0;
};

// A function-local static keyed by AccessPoint::id and changed under the world lock.
std::map<int, WanSide>& wanSides() {
    static std::map<int, WanSide> sides;
    return sides;
}

// operator[] creates a default WanSide the first time an access point is looked up, so each one
// starts idle with the defaults above.
WanSide& wanOf(const AccessPoint& ap) { return wanSides()[ap.id]; }

// Formats "<30>SEQ CODE TEXT" with the sequence in hex, e.g. the first call with code 12 and
// "dialling" gives "<30>1 12 dialling".
std::string syslogText(int32_t code, const std::string& text) {
    static uint32_t sequence = 0;
    char head[48];
    std::snprintf(head, sizeof head, "<%d>%x %d ", kSyslogPriority, ++sequence, code);
    return head + text;
}

// One datagram from a loopback address of the lab to the PC's syslog port.
void sendSyslog(const std::string& from, const std::string& text) {
    // A fresh socket is bound to the source address so the datagram carries that access point's
    // address. An unparsable source, or a socket or bind that fails, means nothing is sent.
    sockaddr_in source{}, target{};
    source.sin_family = target.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1) return;
    ::inet_pton(AF_INET, kPcAddress, &target.sin_addr);
    target.sin_port = htons(ulvo::plat::netSettings().syslogPort);
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return;
    ::sendto(fd.get(), text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&target),
             sizeof target);
}

// A step of an access point's script: runs under the world lock and gives the syslog text
// to send, if any.
using Step = std::function<std::optional<std::string>(AccessPoint& ap, WanSide& wan)>;

// A single thread works through a time-ordered queue of steps and a set of syslog floods, one per
// source address, with mutex_ guarding both and stopping_. run releases mutex_ before taking the
// world lock, while schedule takes mutex_ under the world lock, so the order is always the world
// lock first.
class Events {
public:
    void start() {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
    }

    // stopping_ is set under the mutex and then notified so that a waiting run sees it, and
    // whatever is still pending is dropped.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        pending_.clear();
        floods_.clear();
    }

    // script 0: runs whatever the modem did meanwhile.
    void schedule(Clock::duration delay, int apId, uint64_t script, Step step) {
        {
            // With a step of 0, all of a script's steps share one time, and the multimap still
            // runs them in the order they were added.
            std::lock_guard lock(mutex_);
            pending_.emplace(Clock::now() + delay, Pending{apId, script, std::move(step)});
        }
        wake_.notify_all();
    }

    // A rate at or below 0 removes the flood for that source. Otherwise the gap is 1/rate, e.g. 4
    // per second gives 250 ms, and the first send falls due at once.
    void flood(const std::string& from, double perSecond, const std::string& text) {
        {
            std::lock_guard lock(mutex_);
            if (perSecond <= 0) {
                floods_.erase(from);
            } else {
                const auto gap = std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(1.0 / perSecond));
                floods_[from] = Flood{gap, text, Clock::now()};
            }
        }
        wake_.notify_all();
    }

private:
    struct Pending {
        int apId;
        uint64_t script;
        Step step;
    };
    struct Flood {
        Clock::duration gap;
        std::string text;
        Clock::time_point next;
    };

    // Sleeps until the earliest of the next idle check, pending step or flood. It collects the due
    // work under mutex_, then releases the mutex for the steps, the idle check and the sends,
    // which take the world lock and do I/O.
    void run() {
        std::unique_lock lock(mutex_);
        auto nextIdleCheck = Clock::now();
        while (!stopping_) {
            auto until = nextIdleCheck;
            if (!pending_.empty()) until = std::min(until, pending_.begin()->first);
            for (const auto& [from, f] : floods_) until = std::min(until, f.next);
            // A spurious or early wake does no harm: only work that is actually due is collected,
            // and the wait is recomputed.
            wake_.wait_until(lock, until);
            if (stopping_) break;
            const auto now = Clock::now();
            std::vector<Pending> due;
            while (!pending_.empty() && pending_.begin()->first <= now) {
                due.push_back(std::move(pending_.begin()->second));
                pending_.erase(pending_.begin());
            }
            std::vector<std::pair<std::string, std::string>> sends;
            for (auto& [from, f] : floods_) {
                if (f.next > now) continue;
                sends.emplace_back(from, f.text);
                // Normally the next send is one gap after the previous due time, which keeps the
                // rate steady, e.g. due at 1000 ms with a 250 ms gap, the next is at 1250 ms.
                f.next += f.gap;
                if (f.next < now) f.next = now + f.gap;  // a late thread does not burst
            }
            lock.unlock();
            for (Pending& p : due) runStep(p);
            if (now >= nextIdleCheck) {
                hangUpIdleModems(now);
                nextIdleCheck = now + kIdleCheck;
            }
            for (const auto& [from, text] : sends) sendSyslog(from, text);
            lock.lock();
        }
    }

    // Skips the step when its access point is gone or its script number no longer matches, because
    // a later dial, hang-up or PPPoE script has run. Script 0 always runs. The syslog is sent
    // after the lock is released, from the address the access point had when the step ran.
    static void runStep(Pending& p) {
        std::optional<std::string> text;
        std::string from;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            AccessPoint* ap = w.ap(p.apId);
            if (ap == nullptr) return;
            WanSide& wan = wanOf(*ap);
            if (p.script != 0 && p.script != wan.script) return;
            text = p.step(*ap, wan);
            from = ap->address;
        }
        if (text) sendSyslog(from, *text);
    }

    // Hangs up connected modems with idle above 0 once their last traffic is at least idleSeconds
    // old, e.g. idle 30 with the last traffic 31 s ago. Bumping script cancels any steps still
    // pending.
    static void hangUpIdleModems(Clock::time_point now) {
        std::vector<std::pair<std::string, std::string>> sends;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            for (AccessPoint& ap : w.aps) {
                WanSide& wan = wanOf(ap);
                if (wan.modem != WanSide::Modem::Connected || wan.idleSeconds <= 0 ||
                    now - wan.lastTraffic < std::chrono::seconds(wan.idleSeconds)) {
                    continue;
                }
                wan.modem = WanSide::Modem::Idle;
                ++wan.script;
                ap.modem.operStatus = 2;
                sends.emplace_back(ap.address, syslogText(kLinkDown, "idle timeout, line dropped"));
            }
        }
        for (const auto& [from, text] : sends) sendSyslog(from, text);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = true;
    std::multimap<Clock::time_point, Pending> pending_;
    std::map<std::string, Flood> floods_;
    std::thread thread_;
};

Events g_events;

// ---- The modem ----

// The texts of a connect command with parameters; false for a malformed one.
bool readDialParameters(std::span<const uint8_t> d, std::string* phone1, std::string* phone2,
                        std::string* user, std::string* password) {
    // Layout: byte 0 is the command, then the phone-numbers marker and one byte that is skipped,
    // two length-prefixed texts, the account marker and another skipped byte, two more texts, and
    // a trailer that must end the datagram exactly sizeof kAccountTrailer bytes later.
    size_t pos = 1;
    const auto text = [&](std::string* out) {
        // Each text is a length byte followed by that many bytes; parsing fails if either runs
        // past the end, e.g. at pos 3 with d[3] = 4 the datagram needs at least 8 bytes.
        if (pos >= d.size() || pos + 1 + d[pos] > d.size()) return false;
        out->assign(reinterpret_cast<const char*>(&d[pos + 1]), d[pos]);
        pos += 1 + d[pos];
        return true;
    };
    if (d.size() < 3 || d[pos] != kPhoneNumbersItem) return false;
    pos += 2;
    if (!text(phone1) || !text(phone2)) return false;
    if (pos + 2 > d.size() || d[pos] != kAccountItem) return false;
    pos += 2;
    return text(user) && text(password) && pos + sizeof kAccountTrailer == d.size();
}

// With no ISP user configured, any credentials are accepted.
bool providerTakes(const AccessPoint& ap, const std::string& user, const std::string& password) {
    return ap.ispUser.empty() || (user == ap.ispUser && password == ap.ispPassword);
}

void dial(AccessPoint& ap, WanSide& wan) {
    // Dials only when a modem is present, adminStatus is 1 and the modem is idle; otherwise the
    // command is ignored without any syslog.
    if (!ap.modem.present || ap.modem.adminStatus != 1 || wan.modem != WanSide::Modem::Idle) return;
    wan.modem = WanSide::Modem::Dialling;
    const uint64_t script = ++wan.script;
    // phone1, from the command or the configuration, wins, and the modem's own number is the
    // fallback.
    const std::string number = wan.phone1.empty() ? wan.number : wan.phone1;
    // A configured success still fails with kAuthenticationFailed when the provider refuses the
    // credentials; a configured failure code is used as given.
    const int32_t result =
        wan.result == 0 && !providerTakes(ap, wan.user, wan.password) ? kAuthenticationFailed : wan.result;
    const long speed = wan.speed;
    std::vector<Step> steps;
    steps.push_back([](AccessPoint&, WanSide&) { return syslogText(kDialling, "dialling"); });
    steps.push_back([number](AccessPoint&, WanSide&) {
        return syslogText(kModemTrace, std::string(kTraceDial) + "T" + number);
    });
    const auto connectTrace = [speed](AccessPoint&, WanSide&) {
        return syslogText(kModemTrace, std::string(kTraceConnect) + " " + std::to_string(speed));
    };
    const auto down = [](int32_t code, const char* why) {
        return [code, why](AccessPoint& a, WanSide& w) -> std::optional<std::string> {
            w.modem = WanSide::Modem::Idle;
            a.modem.operStatus = 2;
            return syslogText(code, why);
        };
    };
    // Success runs dialling, dial trace, connect trace and link up (4 steps). An authentication
    // failure runs dialling, dial trace, connect trace, the failure code and link down (5). Any
    // other code runs dialling, dial trace and dial failed (3).
    if (result == 0) {
        steps.push_back(connectTrace);
        steps.push_back([](AccessPoint& a, WanSide& w) -> std::optional<std::string> {
            w.modem = WanSide::Modem::Connected;
            w.lastTraffic = Clock::now();
            a.modem.operStatus = 1;
            return syslogText(kConnected, "PPP link up");
        });
    } else if (result == kAuthenticationFailed || result == kAuthenticationRefused) {
        steps.push_back(connectTrace);
        steps.push_back([result](AccessPoint&, WanSide&) {
            return syslogText(result, "authentication failed");
        });
        steps.push_back(down(kLinkDown, "PPP link down"));
    } else {
        steps.push_back(down(result, "dial failed"));
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        // Step i falls due at i × step, e.g. a 20 ms step with 4 steps gives 0, 20, 40 and 60 ms.
        g_events.schedule(wan.step * static_cast<int>(i), ap.id, script, std::move(steps[i]));
    }
}

// Does nothing when idle; otherwise the state changes at once and only the syslog line is queued.
void hangUp(AccessPoint& ap, WanSide& wan) {
    if (wan.modem == WanSide::Modem::Idle) return;
    const bool wasDialling = wan.modem == WanSide::Modem::Dialling;
    wan.modem = WanSide::Modem::Idle;
    ++wan.script;
    ap.modem.operStatus = 2;
    // A dial broken off answers the modem's "OK"; a connection that ends, its link going down.
    const std::string text = wasDialling ? syslogText(kModemTrace, kTraceOk)
                                         : syslogText(kLinkDown, "hang-up, line dropped");
    // Scheduled as script 0 so that the script bump just made does not cancel this message.
    g_events.schedule(Clock::duration::zero(), ap.id, 0,
                      [text](AccessPoint&, WanSide&) { return text; });
}

// ---- The PPPoE link ----

int32_t pppoeCode(PppoeState state) {
    // Finds the syslog code for a state in kPppoeEvents.
    const auto e = std::find_if(std::begin(kPppoeEvents), std::end(kPppoeEvents),
                                [state](const PppoeEvent& p) { return p.state == state; });
    return e->code;
}

// Each state is applied and announced one step apart under a fresh script number, so a later PPPoE
// script, dial or hang-up cancels whatever remains.
void pppoeScript(AccessPoint& ap, WanSide& wan, std::vector<PppoeState> states) {
    const uint64_t script = ++wan.script;
    for (size_t i = 0; i < states.size(); ++i) {
        const PppoeState s = states[i];
        // The link reports disconnected after a refused login, as the PPP status does.
        g_events.schedule(wan.step * static_cast<int>(i), ap.id, script,
                          [s](AccessPoint&, WanSide& w) {
                              w.pppoe = s;
                              return syslogText(pppoeCode(s), "PPPoE");
                          });
    }
}

// ---- Control commands ----

AccessPoint& apOf(World& w, const std::string& id) {
    AccessPoint* ap = w.ap(parseInt(id));
    if (ap == nullptr) throw std::runtime_error("no access point " + id);
    return *ap;
}

// An access point id, or a loopback address of the lab's own.
std::string sourceAddress(const std::string& from) {
    // Dotted text must be a loopback address. Anything inet_pton does not take, such as "3", is
    // looked up as an access point id under the world lock.
    in_addr a{};
    if (::inet_pton(AF_INET, from.c_str(), &a) == 1) {
        if ((ntohl(a.s_addr) >> 24) != 127) throw std::runtime_error("not a loopback address: " + from);
        return from;
    }
    World& w = world();
    std::lock_guard lock(w.lock);
    return apOf(w, from).address;
}

const char* modemName(WanSide::Modem m) {
    switch (m) {
    case WanSide::Modem::Dialling: return "dialling";
    case WanSide::Modem::Connected: return "connected";
    default: return "idle";
    }
}

std::string modemShow(const std::vector<std::string>& args) {
    if (args.size() != 2) throw std::runtime_error("usage: modem show ID");
    World& w = world();
    std::lock_guard lock(w.lock);
    AccessPoint& ap = apOf(w, args[1]);
    const WanSide& wan = wanOf(ap);
    // account= shows the configuration's account user, while user= shows the last dial's user.
    return std::string("state=") + modemName(wan.modem) + "\nnumber=" + wan.number +
           "\nspeed=" + std::to_string(wan.speed) + "\nresult=" + std::to_string(wan.result) +
           "\nidle=" + std::to_string(wan.idleSeconds) + "\nuser=" + wan.user +
           "\nphone1=" + wan.phone1 + "\nphone2=" + wan.phone2 +
           "\noperStatus=" + std::to_string(ap.modem.operStatus) +
           "\ninOctets=" + std::to_string(ap.modem.inOctets) +
           "\noutOctets=" + std::to_string(ap.modem.outOctets) +
           "\npppoe=" + std::to_string(wan.pppoe) + "\naccount=" + wanAccount(ap).user + "\n";
}

std::string modemSet(const std::vector<std::string>& args) {
    // Needs the id plus one or more key/value pairs, so an even count of at least 4, e.g. "set 3
    // speed 9600". Pairs are applied in order, so an unknown key throws after the earlier pairs
    // have already taken effect.
    if (args.size() < 4 || args.size() % 2 != 0) throw std::runtime_error("usage: modem set ID KEY VALUE...");
    World& w = world();
    std::lock_guard lock(w.lock);
    AccessPoint& ap = apOf(w, args[1]);
    WanSide& wan = wanOf(ap);
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        const std::string& key = args[i];
        const std::string& value = args[i + 1];
        if (key == "number") {
            wan.number = value;
        } else if (key == "speed") {
            wan.speed = parseInt(value);
        } else if (key == "result") {
            // "connect" stands for result 0, the dial succeeding.
            wan.result = value == "connect" ? 0 : parseInt(value);
        } else if (key == "step") {
            // Negative values are clamped to 0.
            wan.step = std::chrono::milliseconds(std::max(0, parseInt(value)));
        } else if (key == "idle") {
            wan.idleSeconds = std::max(0, parseInt(value));
            // Restarts the idle clock so that a modem already connected is not dropped at once.
            wan.lastTraffic = Clock::now();
        } else {
            throw std::runtime_error("unknown modem key " + key);
        }
    }
    return {};
}

std::string modemDial(const std::vector<std::string>& args) {
    if (args.size() != 2) throw std::runtime_error("usage: modem dial ID");
    World& w = world();
    std::lock_guard lock(w.lock);
    // A one-byte connect, which makes modemCommand dial with the configuration's account and
    // numbers.
    const uint8_t connect[] = {kModemConnect};
    modemCommand(apOf(w, args[1]), connect);
    return {};
}

std::string modemTraffic(const std::vector<std::string>& args) {
    if (args.size() != 4) throw std::runtime_error("usage: modem traffic ID IN OUT");
    World& w = world();
    std::lock_guard lock(w.lock);
    AccessPoint& ap = apOf(w, args[1]);
    // The counters are 32-bit and wrap around. Adding traffic also restarts the idle clock.
    ap.modem.inOctets += static_cast<uint32_t>(std::stoul(args[2]));
    ap.modem.outOctets += static_cast<uint32_t>(std::stoul(args[3]));
    wanOf(ap).lastTraffic = Clock::now();
    return {};
}

std::string pppoe(const std::vector<std::string>& args) {
    if (args.size() != 3) throw std::runtime_error("usage: pppoe ID up|refuse|down");
    World& w = world();
    std::lock_guard lock(w.lock);
    AccessPoint& ap = apOf(w, args[1]);
    WanSide& wan = wanOf(ap);
    const WanAccount account = wanAccount(ap);
    // "up" with credentials the provider takes runs connecting, negotiating and connected. "up"
    // with refused credentials takes the same path as "refuse".
    if (args[2] == "up" && providerTakes(ap, account.user, account.password)) {
        pppoeScript(ap, wan, {kPppoeConnecting, kPppoeNegotiating, kPppoeConnected});
    } else if (args[2] == "up" || args[2] == "refuse") {
        pppoeScript(ap, wan, {kPppoeConnecting, kPppoeNegotiating, kPppoeAuthenticationFailed,
                              kPppoeDisconnected});
    } else if (args[2] == "down") {
        pppoeScript(ap, wan, {kPppoeDisconnected});
    } else {
        throw std::runtime_error("pppoe takes up, refuse or down");
    }
    return {};
}

std::string syslogSend(const std::vector<std::string>& args) {
    if (args.size() != 3) throw std::runtime_error("usage: syslog send ID|ADDRESS TEXT");
    sendSyslog(sourceAddress(args[1]), args[2]);
    return {};
}

std::string syslogFlood(const std::vector<std::string>& args) {
    if (args.size() != 3 && args.size() != 4) {
        throw std::runtime_error("usage: syslog flood ID|ADDRESS PER_SECOND [TEXT]");
    }
    // The rate may be fractional, e.g. 0.5 sends one every 2 s, and a rate at or below 0 stops the
    // flood.
    const double rate = std::stod(args[2]);
    // The default text uses code 999 and takes its syslog sequence number when the command runs.
    const std::string text = args.size() == 4 ? args[3] : syslogText(999, "flood");
    g_events.flood(sourceAddress(args[1]), rate, text);
    return {};
}

void registerApModem() {
    registerCommand("modem show", "ID  prints the modem's state, its next dial and its counters",
                    modemShow);
    registerCommand("modem set",
                    "ID KEY VALUE...  number TEXT (dialled when the command brings none), speed N, "
                    "result connect|CODE (how the next dials end), step MS (between events), "
                    "idle S (hang-up after S seconds without traffic; 0 never)",
                    modemSet);
    registerCommand("modem dial",
                    "ID  dials as a connect command alone does: with the configuration's account and number",
                    modemDial);
    registerCommand("modem traffic", "ID IN OUT  adds octets to the modem's counters (traffic)",
                    modemTraffic);
    registerCommand("pppoe",
                    "ID up|refuse|down  runs the PPPoE link up (with the image's account, refused "
                    "when the provider does not take it: ap set ID ispUser=... ispPassword=...), to "
                    "a refused login, or down",
                    pppoe);
    registerCommand("syslog send",
                    "ID|ADDRESS TEXT  sends TEXT as one syslog datagram from the access point (or "
                    "the loopback address) to the PC",
                    syslogSend);
    registerCommand("syslog flood",
                    "ID|ADDRESS PER_SECOND [TEXT]  keeps sending TEXT (an event no logger takes) "
                    "at that rate; 0 stops",
                    syslogFlood);
    registerService({"ap-modem", [] { g_events.start(); }, [] { g_events.stop(); }, true});
}
LAB_REGISTER(registerApModem);

}  // namespace

// Runs under the world lock, called from answerOf and modemDial. A hang-up must be exactly one
// byte. A connect of one byte dials with the configuration's values, and a longer one must parse
// or it is ignored.
void modemCommand(AccessPoint& ap, std::span<const uint8_t> datagram) {
    if (datagram.empty()) return;
    WanSide& wan = wanOf(ap);
    if (datagram[0] == kModemHangup && datagram.size() == 1) {
        hangUp(ap, wan);
    } else if (datagram[0] == kModemConnect) {
        // A connect alone dials with the account and numbers of the configuration.
        const WanAccount account = wanAccount(ap);
        wan.user = account.user;
        wan.password = account.password;
        wan.phone1 = account.phone1;
        wan.phone2 = account.phone2;
        if (datagram.size() > 1 &&
            !readDialParameters(datagram, &wan.phone1, &wan.phone2, &wan.user, &wan.password)) {
            return;  // the access point ignores a command it cannot read
        }
        dial(ap, wan);
    }
}

// Outside DSL mode it returns a default-constructed PppLink; in DSL mode it returns kind 2 with
// the last PPPoE state.
PppLink pppLink(const AccessPoint& ap) {
    if (ap.mode != kModeDsl) return {};
    return {kPppoeLinkKind, wanOf(ap).pppoe};
}

}  // namespace lab
