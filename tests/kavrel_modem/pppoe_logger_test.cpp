// The PPPoE logger, and the hand-over between the two logging workers that share one state.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/kavrel_modem/modem_fixture.h"

namespace {

using namespace std::chrono_literals;
using modemtest::ModemLabTest;
using modemtest::text;

class PppoeLoggerTest : public ModemLabTest {
protected:
    void SetUp() override {
        ModemLabTest::SetUp();
        lab().ctl("modem set 1 step 0");  // a script's events leave back to back
        int32_t modemOn = 0;
        ASSERT_EQ(GetModemConfigure(ap.c_str(), &modemOn), 0);  // the access point followed
    }

    // The states PPPoELoggingStatus hands out until it gives `last`; peer is the address
    // text of the last call.
    std::vector<int32_t> statesUntil(int32_t last) {
        std::vector<int32_t> seen;
        char address[16] = {};
        for (int i = 0; i < 1000; ++i) {
            const int32_t s = PPPoELoggingStatus(address);
            if (s != -1) seen.push_back(s);
            if (s == last) {
                peer = text(address);
                return seen;
            }
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "state " << last << " never came";
        return seen;
    }

    std::string peer;
};

TEST_F(PppoeLoggerTest, ConnectedGivesThePeerAddressOnce) {
    startPppoeLogger();
    lab().ctl("ap add");
    syslog("2", "<30>1f 301 PPPoE up");
    syslog(lab().address(77), "<30>1f 301 PPPoE up");
    std::this_thread::sleep_for(200ms);
    char address[16] = "untouched";
    EXPECT_EQ(PPPoELoggingStatus(address), -1) << "from senders that are not followed";
    EXPECT_EQ(text(address), "untouched");

    lab().ctl("pppoe 1 up");
    const std::vector<int32_t> seen = statesUntil(4);
    for (int32_t s : seen) EXPECT_TRUE(s == 2 || s == 3 || s == 4) << s;
    EXPECT_EQ(peer, ap);
    EXPECT_EQ(PPPoELoggingStatus(address), -1) << "each state is handed out once";
}

TEST_F(PppoeLoggerTest, ARefusedLoginIsNotHiddenByTheDisconnectAfterIt) {
    startPppoeLogger();
    syslog("1", "<30>1f 342 PAP refused");
    syslog("1", "<30>1f 601 PPPoE down");
    std::this_thread::sleep_for(300ms);  // no later line may follow: it would change the state
    char address[16] = {};
    EXPECT_EQ(PPPoELoggingStatus(nullptr), -1) << "without room for an address the state waits";
    EXPECT_EQ(PPPoELoggingStatus(address), 6);
    EXPECT_EQ(PPPoELoggingStatus(address), -1);

    // Once handed out, the failure no longer holds a disconnect back.
    syslog("1", "<30>1f 601 PPPoE down");
    EXPECT_EQ(statesUntil(1), std::vector<int32_t>{1});

    // The access point's own refused login: connecting, negotiating, refused, disconnected.
    lab().ctl("pppoe 1 refuse");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(PPPoELoggingStatus(address), 6);
}

TEST_F(PppoeLoggerTest, CodesOfTheTableAndOthers) {
    struct Case {
        int code;
        int32_t state;
    };
    const Case cases[] = {{600, 2}, {602, 2}, {606, 2}, {300, 3}, {310, 3}, {607, 3},
                          {352, 6}, {313, 1}, {603, 1}, {601, 1}, {205, -1}, {302, -1}};
    startPppoeLogger();
    char address[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        syslog("1", "<30>1f " + std::to_string(c.code) + " event");
        std::this_thread::sleep_for(50ms);
        int32_t s = -1;
        for (int i = 0; i < 100 && (s = PPPoELoggingStatus(address)) == -1 && c.state != -1; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(s, c.state);
    }
}

TEST_F(PppoeLoggerTest, StartingOneWorkerStopsTheOther) {
    ASSERT_EQ(ModemLoggingThread(ap.c_str()), 0);
    ModemLogStatus record{};
    ASSERT_EQ(ModemLoggingStatus(&record), 0);

    const auto before = std::chrono::steady_clock::now();
    startPppoeLogger();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    syslog("1", "<30>1f 301 up");
    EXPECT_EQ(statesUntil(4), std::vector<int32_t>{4}) << "the PPPoE worker has the port";
    ASSERT_EQ(ModemLoggingStatus(&record), 0);
    EXPECT_EQ(record.connected, 0) << "the modem worker is gone";

    EXPECT_EQ(PPPoELoggingThreadStop(), 0);
    char address[16] = {};
    EXPECT_EQ(PPPoELoggingStatus(address), -1);
    EXPECT_EQ(ModemLoggingStatus(&record), -1);
}

// A state that was never handed out does not outlive its worker: the next worker starts
// with nothing new.
TEST_F(PppoeLoggerTest, AStopForgetsTheStateNotHandedOut) {
    startPppoeLogger();
    syslog("1", "<30>1f 600 PPPoE connecting");
    std::this_thread::sleep_for(300ms);  // taken by the worker; the status call is not asked
    EXPECT_EQ(PPPoELoggingThreadStop(), 0);
    startPppoeLogger();
    char address[16] = {};
    EXPECT_EQ(PPPoELoggingStatus(address), -1);
}

TEST_F(PppoeLoggerTest, StartsAndStopsFromSeveralThreadsLeaveOneWorkerOrNone) {
    std::atomic<int> failures{0};
    const auto hammer = [&](int seed) {
        for (int i = 0; i < 20; ++i) {
            int32_t r = 0;
            switch ((i + seed) % 4) {
            case 0: r = ModemLoggingThread(ap.c_str()); break;
            case 1: r = PPPoELoggingThread(); break;
            case 2: r = ModemLoggingThreadStop(); break;
            default: r = PPPoELoggingThreadStop(); break;
            }
            if (r != 0) ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(hammer, t);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);

    // Whatever ran last, one start gives one worker that hears the access point.
    startPppoeLogger();
    syslog("1", "<30>1f 606 PADI");
    EXPECT_EQ(statesUntil(2), std::vector<int32_t>{2});
    ASSERT_EQ(ModemLoggingThreadStop(), 0);
    ModemLogStatus record{};
    EXPECT_EQ(ModemLoggingStatus(&record), -1);
}

}  // namespace
