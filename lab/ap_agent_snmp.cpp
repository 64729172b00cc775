// The access points' SNMPv1 agents on Net-SNMP's agent library. The library is one
// process-wide agent and not thread-safe, so it lives on one thread of its own: every
// access point gets a transport on its own address, and the handler learns from the
// session a request came in on which access point it asks.
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "lab/ap_agent.h"
#include "lab/ap_agent_state.h"
#include "lab/control.h"
#include "platform/settings.h"
#include "platform/snmp_init.h"

namespace lab {
namespace {

using namespace apsnmp;
using Clock = std::chrono::steady_clock;

// Gives a view over the PDU's community bytes, which carry a length and no terminating NUL; the
// view is valid only while the PDU lives.
std::string_view communityOf(const netsnmp_pdu& pdu) {
    return {reinterpret_cast<const char*>(pdu.community), pdu.community_len};
}

// Names the PDU command codes for the log. Any other code gives nullptr, and logLine then prints
// the number instead.
const char* commandName(int command) {
    switch (command) {
    case SNMP_MSG_GET: return "GET";
    case SNMP_MSG_GETNEXT: return "GETNEXT";
    case SNMP_MSG_SET: return "SET";
    case SNMP_MSG_RESPONSE: return "RESPONSE";
    case SNMP_MSG_TRAP: return "TRAP";
    case SNMP_MSG_GETBULK: return "GETBULK";
    case SNMP_MSG_INFORM: return "INFORM";
    case SNMP_MSG_TRAP2: return "TRAP2";
    case SNMP_MSG_REPORT: return "REPORT";
    default: return nullptr;
    }
}

// The setup password is a secret: the log names it only by its role.
std::string shownCommunity(const AccessPoint& ap, std::string_view community) {
    if (community == defaultCommunity()) return std::string(community);
    if (community == setupPassword(ap)) return "<setup-password>";
    // Any other community appears only by its length: a 5-byte community that is neither of the
    // two logs as "<other:5>".
    return "<other:" + std::to_string(community.size()) + ">";
}

// Builds one log line. It starts with a version prefix only when the PDU is not SNMPv1, then the
// command, the community as shownCommunity shows it, and each variable as name=describe(value).
// The line is built before any access check, so refused requests are logged too.
std::string logLine(const AccessPoint& ap, const netsnmp_pdu& pdu) {
    std::string line;
    if (pdu.version != SNMP_VERSION_1) line += pdu.version == SNMP_VERSION_2c ? "v2c " : "v3 ";
    if (const char* name = commandName(pdu.command)) {
        line += name;
    } else {
        char unknown[16];
        // A command code with no name prints in hex, so 0x99 shows as "PDU0x99".
        std::snprintf(unknown, sizeof unknown, "PDU0x%02x", pdu.command);
        line += unknown;
    }
    line += " community=" + shownCommunity(ap, communityOf(pdu));
    for (const netsnmp_variable_list* v = pdu.variables; v; v = v->next_variable) {
        line += " " + oidText(Oid(v->name, v->name + v->name_length)) + "=" + describe(valueOf(*v));
    }
    return line;
}

// Runs fn under the world lock for the access point served by session; false when the
// session serves none (any more).
bool withAp(netsnmp_session* session, const std::function<void(AccessPoint&, ApSnmp&)>& fn);

// The one process-wide agent. start, stop and sync may be called from other threads, and they hand
// their work to the agent thread through post and the wake pipe. apOf and delay are called from
// library callbacks that run on that thread.
class Agent {
public:
    static Agent& instance() {
        static Agent agent;
        return agent;
    }

    void start() {
        // The pipe is non-blocking, so post never blocks on a full pipe, and runTasks' drain loop
        // stops once the pipe is empty.
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("snmp agents: no pipe");
        std::promise<void> ready;
        std::future<void> started = ready.get_future();
        running_ = true;
        // ready is a local of this call. The thread may use it through the reference because start
        // does not return until run has set a value or an exception on it.
        thread_ = std::thread([this, &ready] { run(&ready); });
        try {
            // This returns once run has finished init and the first reconcile. If init threw, run
            // has already returned, so the join below cannot wait forever before the exception is
            // rethrown.
            started.get();
        } catch (...) {
            thread_.join();
            ::close(wake_[0]);
            ::close(wake_[1]);
            throw;
        }
    }

    // This does nothing when the agent never started or was already stopped. Otherwise running_ is
    // cleared on the agent thread itself, and the posted byte wakes select so the loop sees the
    // change after the current round.
    void stop() {
        if (!thread_.joinable()) return;
        post([this] { running_ = false; });
        thread_.join();
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    // Gives "" when the agent is not running. On the agent thread, for example in a world listener
    // fired from a handler, it reconciles directly, because posting and then waiting for its own
    // thread would never finish. Other threads block until the agent thread has run the task; done
    // stays on this stack until get returns.
    std::string sync() {
        if (!thread_.joinable() || !running_) return "";
        if (std::this_thread::get_id() == thread_.get_id()) return reconcile();
        std::promise<std::string> done;
        std::future<std::string> result = done.get_future();
        post([this, &done] { done.set_value(reconcile()); });
        return result.get();
    }

    // 0 means the session serves no access point, for instance after close has unmapped it. An
    // access point with id 0 would therefore read as none.
    int apOf(netsnmp_session* session) const {
        auto it = apOfSession_.find(session);
        return it == apOfSession_.end() ? 0 : it->second;
    }

    // Hands a request to the agent after a delay (a fault); the session may close first.
    void delay(netsnmp_session* session, netsnmp_pdu* pdu, long ms) {
        // The copy is taken because onPacket returns 1 after this and the library frees the
        // original PDU. delayed_ owns the copy until fireDelayed or close frees it. If cloning
        // fails, the request gets no answer.
        if (netsnmp_pdu* copy = snmp_clone_pdu(pdu)) {
            delayed_.push_back({Clock::now() + std::chrono::milliseconds(ms), session, copy});
        }
    }

private:
    struct Served {
        // The address is kept so that reconcile can tell when an access point has moved and must
        // be served on a new transport.
        std::string address;
        netsnmp_session* session = nullptr;
    };
    struct Delayed {
        Clock::time_point due;
        netsnmp_session* session;
        netsnmp_pdu* pdu;
    };

    // The task is queued under the lock, then one byte wakes select. The write's result is
    // ignored: if the pipe is full it already holds wake bytes, so select still returns.
    void post(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(tasksLock_);
            tasks_.push_back(std::move(task));
        }
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
    }

    // The pipe is drained first, then the queue is swapped out under the lock and the tasks run
    // without it. A task may therefore post another; that one waits for the next round, and its
    // own byte wakes select again.
    void runTasks() {
        char drain[64];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(tasksLock_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
    }

    void init();
    void run(std::promise<void>* ready);
    std::string reconcile();
    bool open(int apId, const std::string& address, std::string* problems);
    void close(int apId);
    void fireDelayed(bool all);
    timeval untilNextDelayed() const;

    std::thread thread_;
    // This is atomic because sync reads it from other threads.
    std::atomic<bool> running_{false};
    // Element [0] is the read end that select watches; element [1] is the write end that post
    // writes to.
    int wake_[2] = {-1, -1};
    std::mutex tasksLock_;
    std::deque<std::function<void()>> tasks_;
    // Owned by the agent thread.
    std::map<int, Served> served_;
    // The reverse of served_, so a handler can find the access point from the session its request
    // came in on. open and close change both maps together.
    std::map<netsnmp_session*, int> apOfSession_;
    // Kept in no order; untilNextDelayed scans the whole vector for the earliest entry.
    std::vector<Delayed> delayed_;
};

// The omit fault: the variables it names leave the request before the agent sees it, so
// the answer carries only the others.
void omitVariables(netsnmp_session* session, netsnmp_pdu* pdu) {
    withAp(session, [pdu](AccessPoint&, ApSnmp& state) {
        // The walk holds a pointer to the link rather than to the variable, so unlinking the head
        // needs no special case. The variables that remain keep their order.
        for (netsnmp_variable_list** link = &pdu->variables; *link != nullptr;) {
            netsnmp_variable_list* v = *link;
            if (findFault(state, Fault::Kind::Omit, Oid(v->name, v->name + v->name_length))) {
                *link = v->next_variable;
                v->next_variable = nullptr;
                snmp_free_var(v);
            } else {
                link = &v->next_variable;
            }
        }
    });
}

// Every request reaches the agent through here first: the PDU is logged, a community
// that may do nothing and any version but SNMPv1 get no answer, and the silence and
// delay faults act.
int onPacket(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu, void* magic) {
    // Any operation other than a received message goes straight to the library's handler
    // unfiltered.
    if (op != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) return handle_snmp_packet(op, session, reqid, pdu, magic);
    bool answer = false;
    long delayMs = 0;
    // When the session serves no access point, the lambda never runs, answer stays false and the
    // request is dropped without a log line.
    withAp(session, [&](AccessPoint& ap, ApSnmp& state) {
        remember(state.log, logLine(ap, *pdu));
        // Requests in other versions are logged but never answered.
        if (pdu->version != SNMP_VERSION_1) return;
        if (communityAccess(ap, communityOf(*pdu)) == Access::None) return;
        answer = true;
        std::vector<Oid> names;
        for (const netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) {
            names.emplace_back(v->name, v->name + v->name_length);
        }
        // A PDU with no variables is checked under one empty name. Going by the header's rule for
        // targets, only faults aimed at every object can then match.
        if (names.empty()) names.emplace_back();
        // One silenced variable silences the whole request. Delays take the longest: faults of 200
        // and 500 ms on two variables give 500.
        for (const Oid& name : names) {
            if (findFault(state, Fault::Kind::Silence, name)) answer = false;
            if (const Fault* f = findFault(state, Fault::Kind::Delay, name)) delayMs = std::max(delayMs, f->value);
        }
    });
    if (!answer) return 1;  // the library frees the PDU
    // This runs in a second withAp after the first has released the world lock. Only a GET loses
    // variables this way.
    if (pdu->command == SNMP_MSG_GET) omitVariables(session, pdu);
    // The community is checked; the library's view-based access control (unconfigured
    // here) would refuse everything.
    pdu->flags |= UCD_MSG_FLAG_ALWAYS_IN_VIEW;
    // The flag is set before the PDU is cloned, so a delayed request skips the view check just as
    // an immediate one does.
    if (delayMs > 0) {
        Agent::instance().delay(session, pdu, delayMs);
        return 1;
    }
    return handle_snmp_packet(op, session, reqid, pdu, magic);
}

// An answer that carries one more variable after the object's: the next row's name with
// the same value.
void appendExtra(netsnmp_agent_request_info* reqinfo, const Oid& name, const Value& value) {
    Oid next = name;
    // The last subidentifier goes up by one, so an object whose name ends in .5 gets an extra
    // variable ending in .6.
    next.back() += 1;
    netsnmp_variable_list* extra =
        snmp_varlist_add_variable(&reqinfo->asp->pdu->variables, next.data(), next.size(), ASN_NULL, nullptr, 0);
    if (extra) setValue(extra, value);
}

// A Status fault turns this variable into that error status and sends no value. Otherwise the type
// and length faults change the value, and the variable takes the answered name. The renaming
// matters for GETNEXT, where the found name differs from the one asked.
void answerRead(netsnmp_agent_request_info* reqinfo, netsnmp_request_info* request, const ApSnmp& state,
                const Oid& name, Value value) {
    if (const Fault* f = findFault(state, Fault::Kind::Status, name)) {
        netsnmp_set_request_error(reqinfo, request, static_cast<int>(f->value));
        return;
    }
    applyValueFaults(state, name, &value);
    snmp_set_var_objid(request->requestvb, name.data(), name.size());
    setValue(request->requestvb, value);
    if (findFault(state, Fault::Kind::Extra, name)) appendExtra(reqinfo, name, value);
}

// The library calls this once per registered subtree with that subtree's requests. The community's
// access is worked out once per call. Errors are set on each request, so the handler itself always
// returns success.
int handleRequests(netsnmp_mib_handler*, netsnmp_handler_registration* registration,
                   netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    // The registration's root bounds GETNEXT to this subtree, so that the library moves on to the
    // next registration once this one holds no more objects.
    const Oid within(registration->rootoid, registration->rootoid + registration->rootoid_len);
    const bool served = withAp(reqinfo->asp->session, [&](AccessPoint& ap, ApSnmp& state) {
        const Access access = communityAccess(ap, communityOf(*reqinfo->asp->pdu));
        for (netsnmp_request_info* r = requests; r; r = r->next) {
            if (r->processed) continue;
            const Oid name(r->requestvb->name, r->requestvb->name + r->requestvb->name_length);
            Value value;
            switch (reqinfo->mode) {
            case MODE_GET:
                if (readObject(ap, state, access, name, &value)) {
                    answerRead(reqinfo, r, state, name, std::move(value));
                } else {
                    // An object that is unknown or that the community may not read gets
                    // noSuchObject for this variable only.
                    netsnmp_set_request_error(reqinfo, r, SNMP_NOSUCHOBJECT);
                }
                break;
            case MODE_GETNEXT: {
                Oid found;
                if (nextObject(ap, state, access, name, within, &found, &value)) {
                    answerRead(reqinfo, r, state, found, std::move(value));
                }
                break;  // nothing found here: the agent goes on to the next subtree
            }
            // The library runs RESERVE1 for every variable, and ACTION and COMMIT follow only when
            // none failed. So applyWrite never runs unless every checkWrite passed. A Status fault
            // takes the place of checkWrite's verdict.
            case MODE_SET_RESERVE1: {
                int status = SNMP_ERR_NOERROR;
                if (const Fault* f = findFault(state, Fault::Kind::Status, name)) {
                    status = static_cast<int>(f->value);
                } else {
                    status = checkWrite(state, access, name, valueOf(*r->requestvb));
                }
                if (status != SNMP_ERR_NOERROR) netsnmp_set_request_error(reqinfo, r, status);
                break;
            }
            case MODE_SET_ACTION:
                applyWrite(ap, state, name, valueOf(*r->requestvb));
                break;
            case MODE_SET_COMMIT:
                // The answer echoes the variables; a type fault changes the echo.
                if (findFault(state, Fault::Kind::Type, name)) {
                    value = valueOf(*r->requestvb);
                    applyValueFaults(state, name, &value);
                    setValue(r->requestvb, value);
                }
                break;
            default:
                break;
            }
        }
    });
    // The session lost its access point, or the access point left the world, between the packet
    // and this call; every request then gets genErr.
    if (!served) netsnmp_request_set_error_all(requests, SNMP_ERR_GENERR);
    return SNMP_ERR_NOERROR;
}

bool withAp(netsnmp_session* session, const std::function<void(AccessPoint&, ApSnmp&)>& fn) {
    // The session is looked up before the world lock is taken. The world lock is held while fn
    // runs, so fn must not take it again.
    const int apId = Agent::instance().apOf(session);
    if (apId == 0) return false;
    std::lock_guard<std::mutex> lock(world().lock);
    AccessPoint* ap = world().ap(apId);
    // The id may be mapped while the world no longer has that access point; this also counts as
    // unserved.
    if (ap == nullptr) return false;
    fn(*ap, apSnmp(apId));
    return true;
}

// Registers the read-write handler at root. A failure throws out of init, so start rethrows it to
// its caller.
void registerSubtree(const char* name, Oid root) {
    netsnmp_handler_registration* registration = netsnmp_create_handler_registration(
        name, handleRequests, root.data(), root.size(), HANDLER_CAN_RWRITE);
    if (registration == nullptr || netsnmp_register_handler(registration) != MIB_REGISTERED_OK) {
        throw std::runtime_error(std::string("snmp agents: cannot register ") + name);
    }
}

void Agent::init() {
    // An agent of our own: no configuration or persistent files, no signals for alarms.
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 0);
    ulvo::plat::snmpWithoutFiles();
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_ALARM_DONT_USE_SIG, 1);
    // Without an access-control configuration (it checks communities itself) the library
    // would only warn about its absence.
    netsnmp_log_handler* quiet = netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    init_agent("ulvo-lab");
    init_snmp("ulvo-lab");
    netsnmp_remove_loghandler(quiet);
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_STDERR, LOG_WARNING);

    Oid system = oidOf(apoid::kSysDescr);
    // Dropping the last two subidentifiers of sysDescr's name gives the subtree that holds it;
    // ifDescr's name loses one to give its table entry.
    system.resize(system.size() - 2);
    Oid ifEntry = oidOf(apoid::kIfDescr);
    ifEntry.pop_back();
    registerSubtree("ap-system", system);
    registerSubtree("ap-interfaces", ifEntry);
    registerSubtree("ap-enterprise", oidOf(apoid::kEnterprise));
}

// init and the first reconcile run under the shared SNMP mutex before ready is set. An init
// failure goes back to start as an exception. Access points that cannot be served are only printed
// and do not fail the start.
void Agent::run(std::promise<void>* ready) {
    {
        std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
        try {
            init();
        } catch (...) {
            running_ = false;
            ready->set_exception(std::current_exception());
            return;
        }
        const std::string problems = reconcile();
        if (!problems.empty()) std::fprintf(stderr, "%s", problems.c_str());
    }
    ready->set_value();

    while (running_) {
        fd_set fds;
        FD_ZERO(&fds);
        int numfds = 0, block = 1;
        timeval libraryTimeout{};
        {
            std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
            snmp_select_info(&numfds, &fds, &libraryTimeout, &block);
        }
        FD_SET(wake_[0], &fds);
        numfds = std::max(numfds, wake_[0] + 1);
        // block means the library has no timer pending; with no delayed requests either, select
        // then waits for a packet or a wake byte.
        timeval* timeout = block ? nullptr : &libraryTimeout;
        timeval delayTimeout{};
        if (!delayed_.empty()) {
            delayTimeout = untilNextDelayed();
            // The sooner deadline wins: a library timeout of 1 s and a delayed answer due in 0.2 s
            // make select wait 0.2 s.
            if (timeout == nullptr || timercmp(&delayTimeout, timeout, <)) timeout = &delayTimeout;
        }
        const int count = ::select(numfds, &fds, nullptr, nullptr, timeout);
        // On EINTR the loop goes on with count -1, so neither snmp_read nor snmp_timeout runs, but
        // delayed requests and tasks still do.
        if (count < 0 && errno != EINTR) {
            std::perror("snmp agents: select");
            break;
        }
        std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
        if (count > 0) {
            snmp_read(&fds);  // before the tasks, which may close a session whose socket was ready
        } else if (count == 0) {
            snmp_timeout();
        }
        fireDelayed(false);
        netsnmp_check_outstanding_agent_requests();
        runTasks();
    }

    // Waiting callers of sync() get their answer; whatever they opened closes with the rest.
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    // Tasks still queued run so that waiting sync callers are answered. Delayed requests are then
    // freed unanswered, and every session closes.
    runTasks();
    fireDelayed(true);
    while (!served_.empty()) close(served_.begin()->first);
}

// Wanted addresses are read under the world lock. Sessions for access points that left or moved
// close before any opens, so a freed address can be taken again in the same pass. Access points
// that fail to open stay unserved and are tried again on the next reconcile; the returned text
// lists them.
std::string Agent::reconcile() {
    std::map<int, std::string> wanted;
    {
        std::lock_guard<std::mutex> lock(world().lock);
        for (AccessPoint& ap : world().aps) {
            if (ap.image.empty()) storeApValues(ap);
            wanted[ap.id] = ap.address;
        }
    }
    std::vector<int> gone;
    for (const auto& [id, s] : served_) {
        auto it = wanted.find(id);
        // A moved access point is closed here and, no longer being in served_, opened again at its
        // new address below.
        if (it == wanted.end() || it->second != s.address) gone.push_back(id);
    }
    for (int id : gone) close(id);
    std::string problems;
    for (const auto& [id, address] : wanted) {
        if (served_.count(id) == 0) open(id, address, &problems);
    }
    return problems;
}

bool Agent::open(int apId, const std::string& address, std::string* problems) {
    const std::string endpoint = "udp:" + address + ":" + std::to_string(ulvo::plat::netSettings().snmpPort);
    netsnmp_transport* transport = netsnmp_transport_open_server("snmp", endpoint.c_str());
    if (transport == nullptr) {
        *problems += "access point " + std::to_string(apId) + ": cannot serve SNMP at " + endpoint + "\n";
        return false;
    }
    netsnmp_session settings;
    snmp_sess_init(&settings);
    settings.version = SNMP_DEFAULT_VERSION;
    // Every request on this session passes through onPacket first.
    settings.callback = onPacket;
    settings.authenticator = nullptr;
    settings.flags = netsnmp_ds_get_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_FLAGS);
    settings.isAuthoritative = SNMP_SESS_AUTHORITATIVE;
    netsnmp_session* session = snmp_add(&settings, transport, netsnmp_agent_check_packet, netsnmp_agent_check_parse);
    if (session == nullptr) {
        *problems += "access point " + std::to_string(apId) + ": no agent session at " + endpoint + "\n";
        return false;
    }
    served_[apId] = Served{address, session};
    apOfSession_[session] = apId;
    return true;
}

// Delayed requests for the session are freed first, because they hold its pointer. The session is
// then unmapped before closing, so no later lookup finds it.
void Agent::close(int apId) {
    auto it = served_.find(apId);
    if (it == served_.end()) return;
    netsnmp_session* session = it->second.session;
    for (auto d = delayed_.begin(); d != delayed_.end();) {
        if (d->session == session) {
            snmp_free_pdu(d->pdu);
            d = delayed_.erase(d);
        } else {
            ++d;
        }
    }
    apOfSession_.erase(session);
    snmp_close(session);  // closes the transport too
    served_.erase(it);
}

// Due entries are moved out before any is handled, so handling a PDU cannot disturb the walk over
// delayed_. With all set, every entry is freed without being handled.
void Agent::fireDelayed(bool all) {
    const Clock::time_point now = Clock::now();
    std::vector<Delayed> due;
    for (auto d = delayed_.begin(); d != delayed_.end();) {
        if (all || d->due <= now) {
            due.push_back(*d);
            d = delayed_.erase(d);
        } else {
            ++d;
        }
    }
    for (const Delayed& d : due) {
        if (!all) handle_snmp_packet(NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE, d.session, d.pdu->reqid, d.pdu, nullptr);
        snmp_free_pdu(d.pdu);
    }
}

// This needs at least one delayed entry, since it reads front. A deadline already past gives zero,
// so select returns at once; 1 500 000 µs gives {1, 500000}.
timeval Agent::untilNextDelayed() const {
    Clock::time_point next = delayed_.front().due;
    for (const Delayed& d : delayed_) next = std::min(next, d.due);
    const auto wait = std::max(Clock::duration::zero(), next - Clock::now());
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    return timeval{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
}

void registerApAgents() {
    // The agent starts and stops as a service. Each world change re-syncs the transports and
    // prints whatever could not be opened.
    registerService(Service{"snmp agents", [] { Agent::instance().start(); }, [] { Agent::instance().stop(); }, true});
    // `world set` may add access points or move them.
    addWorldListener([] {
        const std::string problems = Agent::instance().sync();
        if (!problems.empty()) std::fprintf(stderr, "%s", problems.c_str());
    });
}

LAB_REGISTER(registerApAgents);

}  // namespace

// Gives the problems of a reconcile, or "" when the agent is not running.
std::string syncApAgents() { return Agent::instance().sync(); }

}  // namespace lab
