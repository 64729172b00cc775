// The modem logger: the access point's syslog events and the minute poll of its modem
// interface, as the ModemLogStatus record and ModemLogChanged show them.
#include <arpa/inet.h>
#include <signal.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/winerror.h"
#include "src/kavrel/snmp_session.h"
#include "tests/kavrel_modem/modem_fixture.h"

namespace {

using namespace std::chrono_literals;
using modemtest::ModemLabTest;
using modemtest::text;

class ModemLoggerTest : public ModemLabTest {
protected:
    int32_t portStatusResult() {
        int32_t status = 0;
        return GetPortStatus(&status);
    }
};

TEST_F(ModemLoggerTest, AConnectedEventFromTheAccessPointFillsTheRecord) {
    startModemLogger(ap);
    EXPECT_EQ(portStatusResult(), 0) << "nothing new yet";

    syslog("1", "<30>1f 301 PPP link up");
    for (int i = 0; i < 500 && portStatusResult() != 1; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(portStatusResult(), 1) << "the event is news for GetPortStatus";

    ModemLogStatus record{};
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.connected, 1);
    EXPECT_EQ(record.eventCode, 301);
    EXPECT_EQ(text(record.peerAddress), ap);
    EXPECT_NEAR(record.connectTime, ulvo::plat::clockSeconds(), 2);
    EXPECT_EQ(portStatusResult(), 0) << "the status call took the news";
}

TEST_F(ModemLoggerTest, EventsFromAnyOtherSenderAreIgnored) {
    lab().ctl("ap add");  // access point 2, not the one followed
    startModemLogger(ap);
    syslog("2", "<30>1f 301 PPP link up");
    syslog(lab().address(99), "<30>1f 301 PPP link up");
    syslog("1", "<30>1f 209 busy");  // datagrams from one place arrive in order

    const ModemLogStatus record = awaitEvent(209);
    EXPECT_EQ(record.connected, 0);
    EXPECT_EQ(text(record.peerAddress), "");
}

TEST_F(ModemLoggerTest, TheWorkerFollowsTheAccessPointOfTheLastModemQuery) {
    lab().ctl("ap add");
    const std::string second = lab().address(2);
    int32_t modemOn = 0;
    ASSERT_EQ(GetModemConfigure(ap.c_str(), &modemOn), 0);
    startModemLogger(second, 2);  // its argument is only checked for form...
    ASSERT_EQ(ModemLoggingThread(ap.c_str()), 0);  // ...so this one still follows the second
    awaitListening();

    syslog("1", "<30>1f 301 PPP link up");
    syslog("2", "<30>1f 208 no dial tone");
    const ModemLogStatus record = awaitEvent(208);
    EXPECT_EQ(record.connected, 0);
    syslog("2", "<30>1f 301 PPP link up");
    EXPECT_EQ(text(awaitEvent(301).peerAddress), second);

    // A start with a text that is no address is refused before it stops the running one.
    for (const char* bad : {"not an address", "127.0.0", ""}) EXPECT_EQ(ModemLoggingThread(bad), -1) << bad;
    EXPECT_EQ(ModemLoggingThread(nullptr), -1);
    EXPECT_EQ(ModemLoggingStatus(nullptr), -1);
    ModemLogStatus kept{};
    ASSERT_EQ(ModemLoggingStatus(&kept), 0);
    EXPECT_EQ(text(kept.peerAddress), second) << "the running logger keeps its record";
}

struct TraceCase {
    const char* name;
    std::vector<std::string> lines;  // sent in order after the record was cleared
    int32_t eventCode;
    std::string dialledNumber;
    int32_t connectSpeed;
    int32_t connected;
};

TEST_F(ModemLoggerTest, ModemTraceLinesAndTheirNeighbours) {
    const std::string longNumber(300, '9');
    // A line that must be ignored is followed by a 207, which changes no field.
    const TraceCase cases[] = {
        {"ATDT and a number", {"<30>1f 220 ATDT5551234"}, 207, "5551234", 0, 0},
        {"ATD loses the first digit", {"<30>1f 220 ATD5551234"}, 207, "551234", 0, 0},
        {"a blank after ATDT", {"<30>1f 220 ATDT 0123"}, 207, "0123", 0, 0},
        {"a number longer than the field is cut", {"<30>1f 220 ATDT" + longNumber}, 207,
         longNumber.substr(0, 31), 0, 0},
        {"a datagram longer than the buffer is cut", {"<30>1f 220 ATDT" + std::string(5000, '8')},
         207, std::string(31, '8'), 0, 0},
        {"CONNECT and the speed", {"<30>1f 220 ATDT42", "<30>1f 220 CONNECT 28800/V42bis"}, 207,
         "42", 28800, 0},
        {"a speed too big for the field", {"<30>1f 220 CONNECT 99999999999"}, 207, "", 0, 0},
        {"the text ends at a carriage return", {"<30>1f 220 CONNECT 1\rATDT77"}, 207, "", 1, 0},
        {"OK while dialling ends the dial", {"<30>1f 220 ATDT42", "<30>1f 220 OK"}, 210, "", 0, 0},
        {"OK when not dialling is ignored",
         {"<30>1f 301 up", "<30>1f 220 OK", "<30>1f 220 CONNECT 9600"}, 207, "", 9600, 1},
        {"the largest decimal priority a number holds", {"<2147483647>1f 220 ATDT65"}, 207, "65", 0, 0},
        {"malformed lines are ignored",
         {"<30> 220 ATDT1", "30>1f 220 ATDT2", "<30>1f", "<30>zz 220 ATDT3",
          "<99999999999>1f 220 ATDT4", "<30>1f 220", "<30>1f 207 dialling"},
         207, "", 0, 0},
    };
    startModemLogger(ap);
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        syslog("1", "<30>1f 205 retry later");
        awaitEvent(205);
        for (const std::string& line : c.lines) syslog("1", line);
        const ModemLogStatus record = awaitRecord([&c](const ModemLogStatus& r) {
            return r.eventCode == c.eventCode && r.connected == c.connected &&
                   r.connectSpeed == c.connectSpeed && text(r.dialledNumber) == c.dialledNumber;
        });
        EXPECT_EQ(record.eventCode, c.eventCode);
        EXPECT_EQ(text(record.dialledNumber), c.dialledNumber);
        EXPECT_EQ(record.connectSpeed, c.connectSpeed);
        EXPECT_EQ(record.connected, c.connected);
    }
}

// Each event code against a record that holds a connection, its dialled number and speed,
// and the poll's counters: which codes clear it (the counters stay), which only end the
// connection, which are ignored.
TEST_F(ModemLoggerTest, EachEventCodeClearsEndsOrKeepsTheConnection) {
    struct Case {
        int code;
        bool clears;  // else only `connected` drops to 0
        int32_t eventCode;
    };
    const Case cases[] = {
        {205, true, 205}, {208, true, 208}, {209, true, 209}, {217, true, 217}, {218, true, 218},
        {342, true, 342}, {352, true, 352}, {210, true, 210},  // after a dial: the link down itself
        {207, false, 207},
        // Codes the logger does not know: the 207 after each shows they cleared nothing.
        {206, false, 207}, {211, false, 207}, {300, false, 207}, {302, false, 207}, {600, false, 207},
    };
    lab().ctl("ap set 1 modem.inOctets=1000 modem.outOctets=2000");
    startModemLogger(ap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        syslog("1", "<30>1f 205 retry later");
        syslog("1", "<30>1f 301 PPP link up");
        syslog("1", "<30>1f 220 ATDT5551234");
        syslog("1", "<30>1f 220 CONNECT 28800");
        awaitRecord([](const ModemLogStatus& r) { return r.connected == 1 && r.connectSpeed == 28800; });
        syslog("1", "<30>1f " + std::to_string(c.code) + " event");
        if (c.eventCode != c.code) syslog("1", "<30>1f 207 dialling");
        const ModemLogStatus r = awaitRecord([&c](const ModemLogStatus& r) {
            return r.connected == 0 && r.eventCode == c.eventCode;
        });
        EXPECT_EQ(text(r.dialledNumber), c.clears ? "" : "5551234");
        EXPECT_EQ(r.connectSpeed, c.clears ? 0 : 28800);
        EXPECT_EQ(text(r.peerAddress), c.clears ? "" : ap);
        EXPECT_EQ(r.connectTime != 0, !c.clears);
        EXPECT_EQ(r.octetsIn, 1000u);
        EXPECT_EQ(r.octetsOut, 2000u);
    }
}

// GetPortStatus tells of a new event code, not of every message: a message that repeats
// the last code is no news, apart from the modem's trace lines, each of which is.
TEST_F(ModemLoggerTest, ModemLogChangedOnlyWhenTheCodeChanges) {
    // ModemLoggingStatus clears the news of a message the worker took just after the
    // GetPortStatus before it, so news is awaited on GetPortStatus alone, and the record read
    // once it came must already hold the message that brought it.
    auto awaitNews = [](const char* what, const std::function<bool(const ModemLogStatus&)>& done) {
        SCOPED_TRACE(what);
        const auto end = std::chrono::steady_clock::now() + 5s;
        int32_t status = 0;
        while (GetPortStatus(&status) != 1) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "GetPortStatus never told of news";
                return;
            }
            std::this_thread::sleep_for(5ms);
        }
        ModemLogStatus r{};
        ASSERT_EQ(ModemLoggingStatus(&r), 0);
        EXPECT_TRUE(done(r)) << "the news came before its message; event " << r.eventCode;
    };
    // Whether GetPortStatus told of news before the record showed what was asked. News set
    // by a message taken just before the status call that shows it is cleared unseen, so a
    // wrong flag may slip by at times, but a flag that was never set is never reported.
    auto newsUntil = [](const std::function<bool(const ModemLogStatus&)>& done) {
        bool news = false;
        const auto end = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            int32_t status = 0;
            news = GetPortStatus(&status) == 1 || news;
            ModemLogStatus r{};
            if (ModemLoggingStatus(&r) == 0 && done(r)) return news;
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the record never got there; event " << r.eventCode;
                return news;
            }
            std::this_thread::sleep_for(5ms);
        }
    };
    startModemLogger(ap);

    syslog("1", "<30>1f 301 PPP link up");
    awaitNews("a new code", [](const ModemLogStatus& r) { return r.connected == 1; });
    ModemLogStatus before{};
    ASSERT_EQ(ModemLoggingStatus(&before), 0);
    ulvo::plat::moveClock(10s);
    syslog("1", "<30>1f 301 PPP link up");
    EXPECT_FALSE(newsUntil([&](const ModemLogStatus& r) { return r.connectTime > before.connectTime; }))
        << "the same code again";

    syslog("1", "<30>1f 220 ATDT111");
    awaitNews("a trace line", [](const ModemLogStatus& r) { return text(r.dialledNumber) == "111"; });
    syslog("1", "<30>1f 220 ATDT222");
    awaitNews("every trace line", [](const ModemLogStatus& r) { return text(r.dialledNumber) == "222"; });

    // A 207 of its own ends the connection, but its code is the one the trace left.
    syslog("1", "<30>1f 207 dialling");
    EXPECT_FALSE(newsUntil([](const ModemLogStatus& r) { return r.connected == 0; }));
    syslog("1", "<30>1f 208 no dial tone");
    awaitNews("a new code after the trace", [](const ModemLogStatus& r) { return r.eventCode == 208; });
}

TEST_F(ModemLoggerTest, ALinkDownAfterARefusedLoginKeepsTheRefusal) {
    startModemLogger(ap);
    for (const int refusal : {342, 352}) {
        SCOPED_TRACE(refusal);
        syslog("1", "<30>1f 301 PPP link up");
        awaitEvent(301);
        syslog("1", "<30>1f " + std::to_string(refusal) + " authentication failed");
        syslog("1", "<30>1f 210 PPP link down");
        // Any line after it would change the code, so the link down is given time to arrive.
        std::this_thread::sleep_for(300ms);
        const ModemLogStatus record = awaitEvent(refusal);
        EXPECT_EQ(record.connected, 0);
    }
}

TEST_F(ModemLoggerTest, TheLabModemDialsConnectsAndHangsUpOnItsOwn) {
    lab().ctl("modem set 1 speed 33600 idle 1");
    startModemLogger(ap);
    ASSERT_EQ(ForcedModemConnectWithParams(ap.c_str(), "ann", "pw", "5550001", ""), 0);
    const ModemLogStatus up = awaitRecord([](const ModemLogStatus& r) { return r.connected == 1; });
    EXPECT_EQ(up.eventCode, 301);
    EXPECT_EQ(text(up.dialledNumber), "5550001");
    EXPECT_EQ(up.connectSpeed, 33600);
    EXPECT_EQ(text(up.peerAddress), ap);

    // A second without traffic and the access point drops the line.
    const ModemLogStatus down = awaitEvent(210);
    EXPECT_EQ(down.connected, 0);

    lab().ctl("modem set 1 result 209");
    ASSERT_EQ(ForcedModemConnect(ap.c_str(), 1), 0);
    EXPECT_EQ(awaitEvent(209).connected, 0);
}

TEST_F(ModemLoggerTest, ThePollFollowsTheModemInterfaceOncePerMinute) {
    lab().ctl("ap set 1 modem.inOctets=1000 modem.outOctets=2000");
    startModemLogger(ap);
    ModemLogStatus record{};
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.octetsIn, 1000u);
    EXPECT_EQ(record.octetsOut, 2000u);
    EXPECT_EQ(record.connected, 0);

    // Oper status 1: connected, with the counters.
    lab().ctl("ap set 1 modem.operStatus=1 modem.inOctets=5000 modem.outOctets=7000");
    const size_t polls = pollsSeen();
    ulvo::plat::moveClock(30s);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pollsSeen(), polls) << "half a minute is too early for a poll";
    awaitPoll(31s);
    int32_t status = 0;
    EXPECT_EQ(GetPortStatus(&status), 1) << "every answered poll is news";
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.connected, 1);
    EXPECT_EQ(record.eventCode, 301);
    EXPECT_NEAR(record.connectTime, ulvo::plat::clockSeconds(), 2);
    EXPECT_EQ(record.octetsIn, 5000u);
    EXPECT_EQ(record.octetsOut, 7000u);

    // Oper status 2: the connection is gone, the counters stay.
    lab().ctl("ap set 1 modem.operStatus=2");
    awaitPoll(61s);
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.connected, 0);
    EXPECT_EQ(record.eventCode, 210);
    EXPECT_EQ(record.connectTime, 0);
    EXPECT_EQ(record.octetsIn, 5000u);

    // No answer: nothing changes, and the worker goes on.
    lab().ctl("ap set 1 modem.operStatus=1 modem.inOctets=9 modem.outOctets=9");
    lab().ctl("snmp fault 1 silence");
    awaitPoll(61s);
    EXPECT_EQ(GetPortStatus(&status), 0);
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.connected, 0);
    EXPECT_EQ(record.eventCode, 210);
    EXPECT_EQ(record.octetsIn, 5000u);
}

TEST_F(ModemLoggerTest, AHangUpClearsTheRecordButKeepsTheCounters) {
    lab().ctl("ap set 1 modem.operStatus=1 modem.inOctets=1234 modem.outOctets=5678");
    startModemLogger(ap);
    syslog("1", "<30>1f 220 ATDT555");
    awaitEvent(207);
    syslog("1", "<30>1f 301 PPP link up");
    awaitEvent(301);

    ASSERT_EQ(ForcedModemConnect(ap.c_str(), 0), 0);
    ModemLogStatus record{};
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.connected, 0);
    EXPECT_EQ(text(record.dialledNumber), "");
    EXPECT_EQ(text(record.peerAddress), "");
    EXPECT_EQ(record.octetsIn, 1234u);
    EXPECT_EQ(record.octetsOut, 5678u);

    // The stop clears everything, and the status call then has nothing to give.
    EXPECT_EQ(ModemLoggingThreadStop(), 0);
    EXPECT_EQ(ModemLoggingStatus(&record), -1);
    ASSERT_EQ(ModemLoggingThread(ap.c_str()), 0);
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.octetsIn, 0u);
}

TEST_F(ModemLoggerTest, AStopEndsTheWorkerUnderAFloodOfDatagrams) {
    startModemLogger(ap);
    lab().ctl("syslog flood 1 5");
    std::this_thread::sleep_for(1500ms);  // several datagrams in, each less than a second apart
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(ModemLoggingThreadStop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    ModemLogStatus record{};
    EXPECT_EQ(ModemLoggingStatus(&record), -1) << "no logger runs";
    lab().ctl("syslog flood 1 0");
}

TEST_F(ModemLoggerTest, ASyslogPortAlreadyTakenIsTheStatusCallsError) {
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(lab().syslogPort());
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);

    int32_t modemOn = 0;
    ASSERT_EQ(GetModemConfigure(ap.c_str(), &modemOn), 0);
    ASSERT_EQ(ModemLoggingThread(ap.c_str()), 0);
    ModemLogStatus record{};
    int32_t r = 0;
    for (int i = 0; i < 400 && (r = ModemLoggingStatus(&record)) == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(r, ulvo::plat::kWsaEaddrinuse);
    EXPECT_EQ(ModemLoggingThreadStop(), 0) << "it failed before the stop";
    EXPECT_EQ(ModemLoggingStatus(&record), ulvo::plat::kWsaEaddrinuse) << "a failure stays";

    ::close(taken);
    ASSERT_EQ(ModemLoggingThread(ap.c_str()), 0);
    awaitListening();
    EXPECT_EQ(ModemLoggingStatus(&record), 0);
    syslog("1", "<30>1f 208 no dial tone");
    awaitEvent(208);
}

// A poll that cannot even be made (the shared session moved to another access point and
// no socket is left for reopening it) ends the worker as failed: the status call then gives
// an error, never a success without a record, and the next start runs again.
TEST_F(ModemLoggerTest, APollThatCannotBeMadeFailsTheWorker) {
    // One worker ends before the test runs out of descriptors: the undefined-behaviour
    // checker validates a thread's end once per type, through a pipe that it could not
    // make while no descriptor is left.
    startModemLogger(ap);
    ASSERT_EQ(ModemLoggingThreadStop(), 0);
    startModemLogger(ap);
    {
        kavrel::SessionTemplate other(lab().address(2).c_str());
        LockSharedSnmpSession();
        EXPECT_NE(snmp_open2(other.get()), nullptr);
        UnlockSharedSnmpSession();
    }

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Not even the number the reopening frees by closing the other session.
    rlimit noMore = limit;
    noMore.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &noMore), 0);
    ulvo::plat::moveClock(61s);
    ModemLogStatus record{};
    record.eventCode = 4242;
    int32_t r = 0;
    for (int i = 0; i < 2000 && (r = ModemLoggingStatus(&record)) == 0; ++i) {
        record.eventCode = 4242;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_NE(r, 0) << "the failed poll is the worker's failure";
    EXPECT_EQ(record.eventCode, 4242) << "a failed worker copies no record";
    EXPECT_EQ(GetModemTrafficValuesRunning(), 0) << "the session is given back";

    ASSERT_EQ(ModemLoggingThread(ap.c_str()), 0);
    awaitPoll(61s);
    EXPECT_EQ(ModemLoggingStatus(&record), 0);
}

std::set<pid_t> threadsOfThisProcess() {
    std::set<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return ids;
}

// Waits until thread tid sleeps on a lock (a futex wait, as the kernel shows it).
bool awaitLockWait(pid_t tid) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
        long number = -1;
        if (in >> number && number == SYS_futex) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A worker that fails while a stop waits for it: either stop gives its error, as the two
// workers share one state. The poll is held at the shared session until the stop has been
// asked, and then cannot reopen the session: no descriptor is left.
TEST_F(ModemLoggerTest, AWorkerThatFailsWhileAStopWaitsIsTheStopsError) {
    struct Case {
        const char* call;
        int32_t (*stop)();
    };
    const Case cases[] = {
        {"ModemLoggingThreadStop", ModemLoggingThreadStop},
        {"PPPoELoggingThreadStop", PPPoELoggingThreadStop},
    };
    // As in APollThatCannotBeMadeFailsTheWorker, one worker ends with descriptors to spare.
    startModemLogger(ap);
    ASSERT_EQ(ModemLoggingThreadStop(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::set<pid_t> before = threadsOfThisProcess();
        startModemLogger(ap);
        std::vector<pid_t> started;
        for (pid_t id : threadsOfThisProcess()) {
            if (before.count(id) == 0) started.push_back(id);
        }
        ASSERT_EQ(started.size(), 1u) << "the worker's thread";

        // The poll finds the shared session at another access point and must reopen it.
        kavrel::SessionTemplate other(lab().address(2).c_str());
        LockSharedSnmpSession();
        ASSERT_NE(snmp_open2(other.get()), nullptr);
        ulvo::plat::moveClock(61s);
        ASSERT_TRUE(awaitLockWait(started[0])) << "the poll waits for the session";

        std::atomic<pid_t> stopper{0};
        std::atomic<bool> returned{false}, mayEnd{false};
        int32_t result = 99;
        std::thread caller([&] {
            stopper = static_cast<pid_t>(::syscall(SYS_gettid));
            result = c.stop();
            returned = true;
            // The thread ends once descriptors are back (see above).
            while (!mayEnd) std::this_thread::sleep_for(1ms);
        });
        while (stopper == 0) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(awaitLockWait(stopper)) << "the stop waits for the worker";

        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        rlimit noMore = limit;
        noMore.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &noMore), 0);
        UnlockSharedSnmpSession();
        while (!returned) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        mayEnd = true;
        caller.join();

        EXPECT_EQ(result, -1) << "the error of a poll that could not be made";
        EXPECT_EQ(GetModemTrafficValuesRunning(), 0) << "the session is given back";
        // No worker was started in its place: the failure stays until the next start.
        ModemLogStatus record{};
        record.eventCode = 4242;
        EXPECT_EQ(ModemLoggingStatus(&record), -1);
        EXPECT_EQ(record.eventCode, 4242);
    }
}

// A stop before any start has no worker to wake and no descriptor of its own to close:
// the process's descriptors stay as they were.
TEST(ModemLoggerStop, AStopBeforeAnyStartTouchesNoDescriptorOfTheProcess) {
    EXPECT_TRUE(ulvo::test::runInChild([] {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
        ASSERT_EQ(::dup2(ends[1], STDIN_FILENO), STDIN_FILENO);
        ModemLoggingThreadStop();
        EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1) << "still open";
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1), -1) << "nothing was written to it";
    }));
}

// A program that exits while its logger waits for a silent access point ends cleanly:
// what the worker reads outlives the exit, and the worker is stopped before the library's
// own state goes.
TEST_F(ModemLoggerTest, AProcessExitsCleanlyWhileItsLoggerPollsASilentAccessPoint) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t modemOn = -1;
        if (GetModemConfigure(ap.c_str(), &modemOn) != 0 || ModemLoggingThread(ap.c_str()) != 0) ::_exit(3);
        if (!lab().command({"snmp", "fault", "1", "silence"}).ok) ::_exit(4);
        for (int i = 0; i < 2000 && GetModemTrafficValuesRunning() != 1; ++i) {
            ulvo::plat::moveClock(1s);
            std::this_thread::sleep_for(5ms);
        }
        if (GetModemTrafficValuesRunning() != 1) ::_exit(5);
        std::exit(0);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the exit hung";
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST_F(ModemLoggerTest, TheModemQueryReadsTypeAndAdminStatus) {
    struct Case {
        const char* set;
        int32_t result;
        int32_t modemOn;
    };
    const Case cases[] = {
        {"modem.ifType=23 modem.adminStatus=1", 0, 1},
        {"modem.ifType=22 modem.adminStatus=1", 0, 1},
        {"modem.ifType=6 modem.adminStatus=1", 0, 0},
        {"modem.ifType=23 modem.adminStatus=2", 0, 0},
        {"modem.present=0", -1, -7},  // no interface 3: the answer carries an error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        lab().ctl(std::string("ap set 1 ") + c.set);
        int32_t modemOn = -7;
        EXPECT_EQ(GetModemConfigure(ap.c_str(), &modemOn), c.result);
        EXPECT_EQ(modemOn, c.modemOn);
    }
    int32_t modemOn = -7;
    EXPECT_EQ(GetModemConfigure("not an address", &modemOn), -1);
    EXPECT_EQ(GetModemConfigure(ap.c_str(), nullptr), -1);
    // A session that cannot be opened: no descriptor is left for another access point's.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit noMore = limit;
    noMore.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &noMore), 0);
    const int32_t unopened = GetModemConfigure(lab().address(2).c_str(), &modemOn);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(unopened, -1);
    EXPECT_EQ(modemOn, -7);
    lab().ctl("ap set 1 modem.present=1");
    lab().ctl("snmp fault 1 silence");
    EXPECT_EQ(GetModemConfigure(ap.c_str(), &modemOn), -1);
    EXPECT_EQ(GetModemTrafficValuesRunning(), 0) << "the session is given back";
}

}  // namespace
