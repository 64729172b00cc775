// The details' values: rates, times, the modem's and the PPPoE link's rows.
#include <gtest/gtest.h>

#include "panel/window/texts.h"
#include "panel/window/value_slots.h"
#include "tests/panel_window/english_strings.h"
#include "ui/qt_text.h"

namespace wlumora {
namespace {

TEST(ValueSlots, RatesAndTimes) {
    // Rates are in tenths of a Mbps: 55 gives 5.5 and 1 gives 0.1, while 110 shows as 11 with no
    // fraction.
    const std::pair<int32_t, const char*> rates[] = {{110, "11 Mbps"}, {55, "5.5 Mbps"}, {10, "1 Mbps"}, {1, "0.1 Mbps"}};
    for (const auto& [rate, text] : rates) EXPECT_EQ(rateText(rate), text) << rate;
    // The elapsed time is now minus start as hours, minutes and seconds: 86400 + 3600 + 1 seconds
    // drops the day and shows 01:00:01.
    const std::tuple<time_t, time_t, const char*> times[] = {
        {1000, 1000, "00:00:00"},
        {1000, 1000 + 3 * 3600 + 25 * 60 + 7, "03:25:07"},
        {1000, 1000 + 86400 + 3600 + 1, "01:00:01"},  // whole days are not shown
        {1000, 1000 + 86399, "23:59:59"},
    };
    for (const auto& [start, now, text] : times) EXPECT_EQ(elapsedText(start, now), text);
}

TEST(ValueSlots, LinkAndAddresses) {
    PanelState s;
    // In an empty state, encryption, rate and channel (slots 0 to 2) show a single space, while
    // slot 11 is empty.
    const auto quiet = valueSlots(s, english(), 0);
    EXPECT_EQ(quiet[0], " ");
    EXPECT_EQ(quiet[1], " ");
    EXPECT_EQ(quiet[2], " ");
    EXPECT_EQ(quiet[11], "");
    s.encryptionState = 1;
    s.txRate = 110;
    s.currentChannel = 11;
    s.apAddressText = "127.1.1.1";
    s.ownAddressText = "127.1.1.100";
    s.wanAddressText = "192.0.2.7";
    const auto linked = valueSlots(s, english(), 0);
    EXPECT_EQ(linked[0], "ON");
    EXPECT_EQ(linked[1], "11 Mbps");
    EXPECT_EQ(linked[2], "11ch");
    // Slot 8 holds the WAN address here because no modem is present; with a modem it holds the
    // peer's address.
    EXPECT_EQ(linked[8], "192.0.2.7") << "no modem: the WAN address";
    EXPECT_EQ(linked[9], "127.1.1.1");
    EXPECT_EQ(linked[10], "127.1.1.100");
    s.encryptionState = 0;
    EXPECT_EQ(valueSlots(s, english(), 0)[0], "OFF");
}

TEST(ValueSlots, ModemRows) {
    // With a modem, slot 3 is the dialled number, 4 the speed or status, 5 the connected time, 6
    // and 7 the traffic in and out, 8 the peer's address and 11 the ISP's name.
    PanelState s;
    s.modemPresent = true;
    s.wanAddressText = "192.0.2.7";
    s.dialledNumberText = "0123456789";
    s.connectedIspName = "Isp1";
    s.peerAddressText = "198.51.100.2";
    s.trafficIn = 4000000000u;
    s.trafficOut = 12;
    const time_t now = 1'700'000'000;
    struct Case {
        DialState dial;
        uint32_t speed;
        time_t connectTime;
        std::array<const char*, 12> expected;  // nullptr: not checked
    };
    // Dialling shows "Dialing" until a speed is known, then the speed in bps. Once connected, a
    // connect time of 0 shows "unknown", and now - 90 shows 00:01:30. 4000000000 shows as an
    // unsigned number.
    const Case cases[] = {
        {DialState::kIdle, 0, 0, {nullptr, nullptr, nullptr, " ", " ", " ", " ", " ", " ", nullptr, nullptr, ""}},
        {DialState::kDialling, 0, 0,
         {nullptr, nullptr, nullptr, "0123456789", "Dialing", " ", " ", " ", " ", nullptr, nullptr, "Isp1"}},
        {DialState::kDialling, 33600, 0,
         {nullptr, nullptr, nullptr, "0123456789", "33600 bps", " ", " ", " ", " ", nullptr, nullptr, "Isp1"}},
        {DialState::kConnected, 0, 0,
         {nullptr, nullptr, nullptr, "0123456789", "Connected", "unknown", "4000000000", "12", "198.51.100.2", nullptr,
          nullptr, "Isp1"}},
        {DialState::kConnected, 52000, now - 90,
         {nullptr, nullptr, nullptr, "0123456789", "52000 bps", "00:01:30", "4000000000", "12", "198.51.100.2",
          nullptr, nullptr, "Isp1"}},
    };
    for (const Case& c : cases) {
        s.dialState = c.dial;
        s.connectSpeed = c.speed;
        s.connectTime = c.connectTime;
        const auto values = valueSlots(s, english(), now);
        for (size_t i = 0; i < values.size(); ++i) {
            if (c.expected[i] != nullptr) EXPECT_EQ(values[i], c.expected[i]) << "dial " << int(c.dial) << " slot " << i;
        }
    }
}

// While errorCountdown is above 0, the last modem event chooses the text: 205 and 218 both ask for
// a retry, and 210 gives an empty text. A countdown of 0 gives a single space.
TEST(ValueSlots, SpeedStatusAfterAModemErrorAndForPppoe) {
    PanelState s;
    s.modemPresent = true;
    s.errorCountdown = 10;
    const std::pair<int32_t, const char*> errors[] = {
        {205, "Retry after 1 min."}, {218, "Retry after 1 min."}, {207, "Dialing"}, {208, "No Dialtone"},
        {209, "Busy"}, {217, "Reboot Access Point"}, {342, "Authentication Failed"},
        {352, "Authentication Failed"}, {210, ""},
    };
    for (const auto& [event, text] : errors) {
        s.lastModemEvent = event;
        EXPECT_EQ(speedStatusText(s, english()), text) << event;
    }
    s.errorCountdown = 0;
    EXPECT_EQ(speedStatusText(s, english()), " ") << "the error's time is over";

    s.modemPresent = false;
    // Without a modem the PPPoE state chooses the text: 1 and 5 are both Disconnected, 0 and 7
    // fall to Unknown, and -1 is blank.
    const std::pair<int32_t, const char*> pppoe[] = {
        {-1, " "}, {1, "Disconnected"}, {5, "Disconnected"}, {2, "Connecting"}, {3, "Negotiating"},
        {4, "Connected"}, {6, "Authentication Failed"}, {0, "Unknown"}, {7, "Unknown"},
    };
    for (const auto& [state, text] : pppoe) {
        s.pppoeState = state;
        EXPECT_EQ(speedStatusText(s, english()), text) << state;
    }
}

TEST(ValueSlots, LongTextsAreCutByCharacters) {
    PanelState s;
    s.apAddressText = std::string(40, 'a');
    s.ownAddressText = "";
    // Each character is three bytes in UTF-8.
    for (int i = 0; i < 40; ++i) s.ownAddressText += "\xe3\x81\x82";  // one Japanese character
    const auto values = valueSlots(s, english(), 0);
    // Both values are cut to 31 characters, not bytes: 40 'a's become 31, and 40 three-byte
    // characters keep 31, which is 93 bytes.
    EXPECT_EQ(values[9], std::string(31, 'a'));
    EXPECT_EQ(values[10].size(), 31u * 3);
}

}  // namespace
}  // namespace wlumora
