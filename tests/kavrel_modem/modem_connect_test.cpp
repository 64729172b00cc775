// Dialling and hanging up: the management datagrams as the access point receives them.
#include <string>
#include <vector>

#include "tests/kavrel_modem/modem_fixture.h"

namespace {

using namespace std::chrono_literals;
using modemtest::ModemLabTest;

// Fixture that reads what access point 1 received on its management port.
class ModemConnectTest : public ModemLabTest {
protected:
    // The datagrams access point 1 received on its management port, as hex, oldest first.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        for (const std::string& line : lines(lab().ctl("mgmt log"))) {
            const auto fields = ulvo::test::parseFields(line);
            const auto hex = fields.find("hex");
            // Keeps only lines that carry hex and come from access point 1.
            if (hex != fields.end() && fields.count("ap") && fields.at("ap") == "1") {
                out.push_back(hex->second);
            }
        }
        return out;
    }

    std::vector<std::string> awaitReceived(size_t count) {
        std::vector<std::string> got;
        // Polls up to 400 times, 5 ms apart (about two seconds), and returns whatever arrived. A
        // shortfall then shows in the comparison rather than hanging the test.
        for (int i = 0; i < 400 && (got = received()).size() < count; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return got;
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        // Splits on newlines and drops empty lines; a last line without a trailing newline is
        // still kept.
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
            if (nl > start) out.push_back(text.substr(start, nl - start));
        }
        if (start < text.size()) out.push_back(text.substr(start));
        return out;
    }
};

// A flag of 1 sends the single byte 07 and a flag of 0 sends 06.
TEST_F(ModemConnectTest, DialAndHangUpAreOneByteEach) {
    EXPECT_EQ(ForcedModemConnect(ap.c_str(), 1), 0);
    EXPECT_EQ(ForcedModemConnect(ap.c_str(), 0), 0);
    EXPECT_EQ(awaitReceived(2), (std::vector<std::string>{"07", "06"}));
}

struct DialCase {
    const char* name;
    const char* user;
    const char* password;
    const char* phone1;
    const char* phone2;
    std::string hex;
};

TEST_F(ModemConnectTest, DialWithParametersSendsTheItemsByteForByte) {
    // A null text is sent as a 00 length, just as an empty one is. Item 02's length counts the
    // trailing 01000000: for "bo" with no password, that is 3 + 1 + 4 = 8.
    const DialCase cases[] = {
        {"every text", "ann", "pw", "5551", "77",
         // 07 | 01 len=08 04 "5551" 02 "77" | 02 len=0b 03 "ann" 02 "pw" 01 00 00 00
         "07" "0108" "0435353531" "023737" "020b" "03616e6e" "027077" "01000000"},
        {"no password, no second number", "bo", nullptr, "12", nullptr,
         "07" "0104" "023132" "00" "0208" "02626f" "00" "01000000"},
        {"empty texts", "", "", "", "", "07" "0102" "00" "00" "0206" "00" "00" "01000000"},
    };
    std::vector<std::string> expected;
    for (const DialCase& c : cases) {
        EXPECT_EQ(ForcedModemConnectWithParams(ap.c_str(), c.user, c.password, c.phone1, c.phone2), 0)
            << c.name;
        expected.push_back(c.hex);
    }
    EXPECT_EQ(awaitReceived(expected.size()), expected);
}

TEST_F(ModemConnectTest, TextsThatDoNotFitTheDatagramAreRefused) {
    // 243 characters in all fill the 256-byte datagram exactly; one more does not fit.
    const std::string user(200, 'u'), password(31, 'p'), phone1(6, '1'), phone2(6, '2');
    const std::string oneMore(7, '2');
    EXPECT_EQ(ForcedModemConnectWithParams(ap.c_str(), user.c_str(), password.c_str(),
                                           phone1.c_str(), oneMore.c_str()),
              -1);
    // A 300-character user overflows the datagram on its own.
    EXPECT_EQ(ForcedModemConnectWithParams(ap.c_str(), std::string(300, 'u').c_str(), "", "1", ""), -1);
    ASSERT_EQ(ForcedModemConnectWithParams(ap.c_str(), user.c_str(), password.c_str(),
                                           phone1.c_str(), phone2.c_str()),
              0);
    const std::vector<std::string> got = awaitReceived(1);
    ASSERT_EQ(got.size(), 1u) << "only the datagram that fits was sent";
    EXPECT_EQ(got[0].size(), 256u * 2);
    // Item 01's length 0e is 1 + 6 + 1 + 6 for the two six-digit numbers.
    EXPECT_EQ(got[0].substr(0, 8), "07" "01" "0e" "06");
}

TEST_F(ModemConnectTest, AnAddressThatIsNotDottedSendsNothing) {
    // The rejected forms are an empty text, a host name, a shortened form, a port suffix and an
    // octet above 255.
    for (const char* bad : {"", "localhost", "127.1", "127.0.0.1:192", "300.1.1.1"}) {
        EXPECT_EQ(ForcedModemConnect(bad, 1), -1) << bad;
        EXPECT_EQ(ForcedModemConnectWithParams(bad, "u", "p", "1", "2"), -1) << bad;
    }
    EXPECT_EQ(ForcedModemConnect(nullptr, 1), -1);
    EXPECT_EQ(ForcedModemConnectWithParams(ap.c_str(), nullptr, "p", "1", "2"), -1);
    EXPECT_EQ(ForcedModemConnectWithParams(ap.c_str(), "u", "p", nullptr, "2"), -1);
    // Because the 06 marker is the only datagram received, none of the refused calls sent
    // anything.
    ASSERT_EQ(ForcedModemConnect(ap.c_str(), 0), 0);  // a marker: nothing came before it
    EXPECT_EQ(awaitReceived(1), std::vector<std::string>{"06"});
}

}  // namespace
