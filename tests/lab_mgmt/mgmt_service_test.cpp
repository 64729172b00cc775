// The lab's management service seen from a plain UDP socket: what each access point
// answers, from where, the address change, the reset mode, the log and the fault knobs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/iphelper.h"
#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"
#include "tests/support/lab_test.h"
#include "tests/support/case_names.h"

namespace {

using ulvo::test::LabTest;
using Clock = std::chrono::steady_clock;

// One received datagram, with its sender's address and port and how long after the last send it
// arrived.
struct Datagram {
    std::vector<uint8_t> bytes;
    std::string from;
    uint16_t port = 0;
    std::chrono::milliseconds after{0};  // since the request went out

    // At most sizeof(DiscoveryPacket) bytes are copied into a zeroed packet. A short datagram
    // therefore leaves the trailing fields zero, and a long one is cut off without reading past
    // bytes.
    DiscoveryPacket packet() const {
        DiscoveryPacket p{};
        std::memcpy(&p, bytes.data(), std::min(bytes.size(), sizeof p));
        return p;
    }
};

// The PC's side: a UDP socket on the card's address.
class Client {
public:
    // Binding to port 0 lets the system choose the port. SO_BROADCAST must be set before sending
    // to 127.255.255.255.
    explicit Client(const std::string& local) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in address = endpoint(local, 0);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Client() { ::close(fd_); }

    void send(const std::vector<uint8_t>& bytes, const std::string& to, uint16_t port) {
        const sockaddr_in address = endpoint(to, port);
        // sent_ is reset on every send, so the after field of every later reply counts from the
        // most recent send.
        sent_ = Clock::now();
        ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                           sizeof address),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Every datagram until a wait of `quiet` brings nothing, or for at most `limit`.
    std::vector<Datagram> receiveAll(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                                     std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        // limit caps the total time, so a stream that never goes quiet (such as the flood) still
        // ends receiveAll.
        const auto end = Clock::now() + limit;
        std::vector<Datagram> all;
        while (Clock::now() < end) {
            auto d = receive(quiet);
            if (!d) break;
            all.push_back(*d);
        }
        return all;
    }

    std::optional<Datagram> receive(std::chrono::milliseconds wait) {
        pollfd watched{fd_, POLLIN, 0};
        // A timeout and a poll error both return nullopt, which receiveAll treats as the quiet
        // that ends it.
        if (::poll(&watched, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
        Datagram d;
        // recvfrom truncates any datagram longer than this 2048-byte buffer, and the vector is
        // then shrunk to the received length.
        d.bytes.resize(2048);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return std::nullopt;
        d.bytes.resize(static_cast<size_t>(n));
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        d.from = text;
        d.port = ntohs(from.sin_port);
        d.after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_);
        return d;
    }

private:
    // Builds an IPv4 endpoint with the port in network byte order.
    static sockaddr_in endpoint(const std::string& address, uint16_t port) {
        sockaddr_in e{};
        e.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &e.sin_addr);
        e.sin_port = htons(port);
        return e;
    }

    int fd_ = -1;
    Clock::time_point sent_ = Clock::now();
};

// The packet's raw bytes as the service receives them, exactly sizeof(DiscoveryPacket) long.
std::vector<uint8_t> bytesOf(const DiscoveryPacket& p) {
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    return {b, b + sizeof p};
}

// A zeroed discovery packet with only its command and operation filled in.
DiscoveryPacket request(uint8_t operation) {
    DiscoveryPacket p{};
    p.command = MGMT_CMD_DISCOVERY;
    p.operation = operation;
    return p;
}

// Reads a fixed-width text field up to its first NUL or MGMT_TEXT_FIELD bytes, so a field without
// a terminator still gives a bounded string.
std::string field(const char* text) { return std::string(text, strnlen(text, MGMT_TEXT_FIELD)); }

// The result is in network byte order, matching how the packet's address field is compared.
uint32_t addressOf(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a.s_addr;
}

class MgmtServiceTest : public LabTest {
protected:
    // Access point 2 starts in mode 1, and the client binds to the lab's host 100; the mgmt log
    // later shows that host as the sender.
    void SetUp() override {
        startLab({.set = {"ap.2.mode=1"}});
        client.emplace(lab().address(100));
    }

    // Returns the text after the first line starting with key=, or an empty string when ap show
    // has no such line.
    std::string show(int ap, const std::string& key) {
        std::istringstream in(lab().ctl("ap show " + std::to_string(ap)));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        }
        return {};
    }

    // Sends the packet to the management port and collects replies until 300 ms pass with nothing,
    // up to two seconds in total.
    std::vector<Datagram> ask(const DiscoveryPacket& packet, const std::string& to) {
        client->send(bytesOf(packet), to, lab().mgmtPort());
        return client->receiveAll();
    }

    // strncpy copies at most one byte less than the field, so the zeroed packet keeps the
    // community NUL-terminated. The MAC copied in is taken from ap show, so it addresses that
    // access point.
    DiscoveryPacket setIp(int ap, const std::string& newAddress, const std::string& community) {
        DiscoveryPacket p = request(MGMT_SET_IP_REQUEST);
        std::strncpy(p.community, community.c_str(), sizeof p.community - 1);
        ulvo::plat::iphlp::MacAddress mac{};
        ulvo::plat::iphlp::parseMac(show(ap, "mac"), &mac);
        std::memcpy(p.mac, mac.data(), sizeof p.mac);
        p.address = addressOf(newAddress);
        return p;
    }

    std::optional<Client> client;
};

TEST_F(MgmtServiceTest, EveryAccessPointAnswersTheBroadcastFromItsOwnAddressAndPort) {
    const auto answers = ask(request(MGMT_DISCOVER_REQUEST), "127.255.255.255");
    // answers[ap - 1] below relies on the two replies arriving in the order of the access point
    // numbers.
    ASSERT_EQ(answers.size(), 2u);
    for (int ap = 1; ap <= 2; ++ap) {
        const Datagram& d = answers[ap - 1];
        EXPECT_EQ(d.from, lab().address(ap));
        EXPECT_EQ(d.port, lab().mgmtPort());
        ASSERT_EQ(d.bytes.size(), sizeof(DiscoveryPacket));
        const DiscoveryPacket p = d.packet();
        EXPECT_EQ(p.command, MGMT_CMD_DISCOVERY);
        EXPECT_EQ(p.operation, MGMT_DISCOVER_REPLY);
        EXPECT_EQ(ntohs(p.flags), 0);
        EXPECT_EQ(p.address, addressOf(lab().address(ap)));
        ulvo::plat::iphlp::MacAddress mac{};
        ulvo::plat::iphlp::parseMac(show(ap, "mac"), &mac);
        EXPECT_EQ(std::memcmp(p.mac, mac.data(), 6), 0);
        // The system name is "TVRA-M470 " followed by the station ID that ap show reports.
        EXPECT_EQ(field(p.systemName), "TVRA-M470 " + show(ap, "station"));
        EXPECT_EQ(field(p.versionText), "V3.80");
    }
    // A request to one access point's address reaches only it.
    const auto one = ask(request(MGMT_DISCOVER_REQUEST), lab().address(2));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].from, lab().address(2));
}

TEST_F(MgmtServiceTest, TheAddressChangeIsAcknowledgedAndTheAccessPointMoves) {
    const std::string moved = lab().address(50);
    // The request goes out as a broadcast, and only its MAC selects access point 1, which
    // acknowledges from its old address.
    const auto answers = ask(setIp(1, moved, "ravelk"), "127.255.255.255");
    ASSERT_EQ(answers.size(), 1u) << "only the access point with that MAC address answers";
    EXPECT_EQ(answers[0].from, lab().address(1));
    EXPECT_EQ(answers[0].port, lab().mgmtPort());
    const DiscoveryPacket ack = answers[0].packet();
    EXPECT_EQ(ack.operation, MGMT_SET_IP_ACK);
    EXPECT_NE(ntohs(ack.flags) & MGMT_FLAG_ADDRESS_SETTABLE, 0);
    EXPECT_EQ(ack.address, addressOf(moved));

    EXPECT_EQ(show(1, "address"), moved);
    const auto atNew = ask(request(MGMT_DISCOVER_REQUEST), moved);
    ASSERT_EQ(atNew.size(), 1u);
    EXPECT_EQ(atNew[0].from, moved);
    // After the move the old address must give no reply at all.
    EXPECT_TRUE(ask(request(MGMT_DISCOVER_REQUEST), lab().address(1)).empty());
}

struct RefusedCase {
    const char* name;
    const char* community;
    const char* address;  // host number in the subnet, or a whole address
    const char* reason;
};
// Test names tell the case.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedChangeTest : public MgmtServiceTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedChangeTest, GetsNoAcknowledgement) {
    const RefusedCase& c = GetParam();
    // A value containing a dot is used as it is; otherwise it is a host number, so "50" becomes
    // lab().address(50).
    const std::string address = std::strchr(c.address, '.') ? c.address : lab().address(std::stoi(c.address));
    // A refusal sends nothing back; its reason can only be seen in the mgmt log, checked below.
    EXPECT_TRUE(ask(setIp(1, address, c.community), "127.255.255.255").empty());
    EXPECT_EQ(show(1, "address"), lab().address(1));
    EXPECT_NE(lab().ctl("mgmt log").find(std::string("event=set-ip-refused ap=1 reason=") + c.reason),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusedChangeTest,
                         ::testing::Values(RefusedCase{"WrongCommunity", "guess", "50", "community"},
                                           RefusedCase{"NotLoopback", "ravelk", "10.1.2.3", "not-loopback"},
                                           RefusedCase{"AnotherAccessPoints", "ravelk", "2", "address-in-use"}),
                         ulvo::test::CaseNamed());

TEST_F(MgmtServiceTest, InResetModeTheAccessPointAnnouncesBaseBootAndTakesTheDefaultCommunity) {
    // The setup password is set to secret, yet in reset mode the community ravelk must still be
    // accepted and the version text must read BaseBoot.
    lab().ctl("ap set 1 password=secret resetMode=1");
    const auto answers = ask(request(MGMT_DISCOVER_REQUEST), lab().address(1));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(field(answers[0].packet().versionText), "BaseBoot");

    ASSERT_EQ(ask(setIp(1, lab().address(60), "ravelk"), "127.255.255.255").size(), 1u);
    EXPECT_EQ(show(1, "address"), lab().address(60));

    lab().ctl("ap set 1 resetMode=0");
    EXPECT_TRUE(ask(setIp(1, lab().address(61), "ravelk"), "127.255.255.255").empty())
        << "out of reset mode the setup password rules";
    EXPECT_EQ(ask(setIp(1, lab().address(61), "secret"), "127.255.255.255").size(), 1u);
}

TEST_F(MgmtServiceTest, ThePppStatusReplyCarriesStateAndKind) {
    // The reply is compared whole, byte for byte, against the fixed sequence.
    client->send({0x08, 0x01, 0x03, 0x10}, lab().address(1), lab().mgmtPort());
    auto answers = client->receiveAll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes, (std::vector<uint8_t>{8, 2, 0, 3, 3, 0x11, 0, 0, 3, 3, 0x14, 0}));

    // After switching access point 2 to mode 5 and bringing its PPPoE up, the same request must
    // carry 2 in byte 11.
    lab().ctl("ap set 2 mode=5");
    lab().ctl("pppoe 2 up");
    client->send({0x08, 0x01, 0x03, 0x10}, lab().address(2), lab().mgmtPort());
    answers = client->receiveAll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes[11], 2) << "PPPoE";
}

TEST_F(MgmtServiceTest, ModemCommandsAreLoggedByteForByteAndReachTheModem) {
    // Dial 0123 (no second number) as user "u" with password "pw".
    const std::vector<uint8_t> connect = {7, 1, 6, 4, '0', '1', '2', '3', 0, 2, 9, 1, 'u', 2, 'p', 'w', 1, 0, 0, 0};
    // Both commands are sent without waiting in between, and neither may bring a reply.
    client->send(connect, lab().address(1), lab().mgmtPort());
    client->send({6}, lab().address(2), lab().mgmtPort());
    EXPECT_TRUE(client->receiveAll().empty()) << "modem commands get no answer";

    const std::string log = lab().ctl("mgmt log");
    // The logged hex must be the 20 sent bytes in order; the literal is written in two parts that
    // join into one.
    EXPECT_NE(log.find("ap=1 len=20 hex=07010604303132330002090175027077010000" "00"), std::string::npos) << log;
    EXPECT_NE(log.find("ap=2 len=1 hex=06"), std::string::npos) << log;
    const std::string modem = lab().ctl("modem show 1");
    EXPECT_NE(modem.find("phone1=0123"), std::string::npos) << modem;
    EXPECT_NE(modem.find("user=u"), std::string::npos) << modem;
}

TEST_F(MgmtServiceTest, EveryDatagramIsLoggedWithWhereItWent) {
    client->send({'a', 'b', 'c'}, lab().address(1), lab().mgmtPort());
    client->send({'d'}, "127.255.255.255", lab().mgmtPort());
    // No access point holds host 99, so this datagram logs as ap=none.
    client->send({'e'}, lab().address(99), lab().mgmtPort());
    EXPECT_TRUE(client->receiveAll().empty());
    std::istringstream in(lab().ctl("mgmt log"));
    std::vector<std::map<std::string, std::string>> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(ulvo::test::parseFields(line));
    // Each test starts its own lab, so the log holds exactly these three datagrams.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("ap"), "1");
    EXPECT_EQ(lines[0].at("hex"), "616263");
    EXPECT_EQ(lines[0].at("from").rfind(lab().address(100) + ":", 0), 0u);
    EXPECT_EQ(lines[1].at("ap"), "broadcast");
    EXPECT_EQ(lines[2].at("ap"), "none");
    EXPECT_EQ(lab().ctl("mgmt log " + lines[1].at("seq")).find("hex=61"), std::string::npos) << "since a sequence";
}

// ---- Fault knobs: each shapes access point 1's discovery answer ----

struct KnobCase {
    const char* name;
    const char* fault;
    // Checks the replies to a discovery request sent to access point 1; some cases also need the
    // lab's addresses.
    std::function<void(const std::vector<Datagram>&, const ulvo::test::LabMachine&)> check;
};
// Test names tell the case.
void PrintTo(const KnobCase& c, std::ostream* os) { *os << c.name; }

class FaultKnobTest : public MgmtServiceTest, public ::testing::WithParamInterface<KnobCase> {};

TEST_P(FaultKnobTest, ShapesTheAnswer) {
    // HOST is replaced by the lab's subnet, so "announce HOST.33" becomes the subnet followed by
    // ".33", which is lab.address(33).
    std::string fault = GetParam().fault;
    const size_t host = fault.find("HOST");
    if (host != std::string::npos) fault.replace(host, 4, lab().subnet());
    lab().ctl("mgmt fault 1 " + fault);
    GetParam().check(ask(request(MGMT_DISCOVER_REQUEST), lab().address(1)), lab());
}

// Fails when there is not exactly one reply. As an ASSERT inside a helper, it returns only from
// this function.
void one(const std::vector<Datagram>& d) { ASSERT_EQ(d.size(), 1u); }

INSTANTIATE_TEST_SUITE_P(
    Knobs, FaultKnobTest,
    ::testing::Values(
        KnobCase{"Silence", "silence", [](const auto& d, const auto&) { EXPECT_TRUE(d.empty()); }},
        KnobCase{"Delay", "delay 150",
                 [](const auto& d, const auto&) {
                     one(d);
                     // The delay is measured from the send, so the reply must arrive no sooner
                     // than 150 ms.
                     EXPECT_GE(d[0].after.count(), 150);
                 }},
        KnobCase{"Short", "length 115", [](const auto& d, const auto&) {
                     one(d);
                     EXPECT_EQ(d[0].bytes.size(), 115u);
                 }},
        KnobCase{"Long", "length 117", [](const auto& d, const auto&) {
                     one(d);
                     EXPECT_EQ(d[0].bytes.size(), 117u);
                     // The extra last byte of the lengthened reply must be zero.
                     EXPECT_EQ(d[0].bytes[116], 0);
                 }},
        KnobCase{"Command", "command 9", [](const auto& d, const auto&) {
                     one(d);
                     EXPECT_EQ(d[0].bytes[0], 9);
                 }},
        KnobCase{"Operation", "operation 3", [](const auto& d, const auto&) {
                     one(d);
                     EXPECT_EQ(d[0].packet().operation, 3);
                 }},
        KnobCase{"Flags", "flags 1", [](const auto& d, const auto&) {
                     one(d);
                     EXPECT_EQ(ntohs(d[0].packet().flags), 1);
                 }},
        KnobCase{"Announce", "announce HOST.33", [](const auto& d, const auto& lab) {
                     one(d);
                     // Announce changes only the address written in the packet; the datagram still
                     // comes from access point 1's own address.
                     EXPECT_EQ(d[0].packet().address, addressOf(lab.address(33)));
                     EXPECT_EQ(d[0].from, lab.address(1));
                 }},
        KnobCase{"From", "from HOST.34", [](const auto& d, const auto& lab) {
                     one(d);
                     // From is the opposite case: the datagram is sent from host 34, while the
                     // packet still announces access point 1's address.
                     EXPECT_EQ(d[0].from, lab.address(34));
                     EXPECT_EQ(d[0].packet().address, addressOf(lab.address(1)));
                 }},
        KnobCase{"OtherPort", "other-port", [](const auto& d, const auto& lab) {
                     one(d);
                     // The reply still comes from access point 1's address, but from a port other
                     // than the management port.
                     EXPECT_NE(d[0].port, lab.mgmtPort());
                     EXPECT_EQ(d[0].from, lab.address(1));
                 }}),
    ulvo::test::CaseNamed());

TEST_F(MgmtServiceTest, TheAcknowledgementCanCarryAnotherMac) {
    // With this fault, the acknowledgement carries the given MAC instead of access point 1's own.
    lab().ctl("mgmt fault 1 ack-mac 00:5a:3c:00:00:01");
    const auto answers = ask(setIp(1, lab().address(70), "ravelk"), "127.255.255.255");
    ASSERT_EQ(answers.size(), 1u);
    const uint8_t expected[6] = {0x00, 0x5a, 0x3c, 0x00, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(answers[0].packet().mac, expected, 6), 0);
}

TEST_F(MgmtServiceTest, AFloodKeepsComingUntilItIsTurnedOff) {
    lab().ctl("mgmt flood 50");
    client->send(bytesOf(request(MGMT_DISCOVER_REQUEST)), lab().address(1), lab().mgmtPort());
    // A 600 ms limit is given because the flood keeps the 300 ms quiet wait from ever ending.
    const auto during = client->receiveAll(std::chrono::milliseconds(300), std::chrono::milliseconds(600));
    size_t unrelated = 0;
    // Only datagrams whose size differs from a DiscoveryPacket are counted, which leaves the real
    // discovery reply out.
    for (const Datagram& d : during) unrelated += d.bytes.size() != sizeof(DiscoveryPacket);
    EXPECT_GE(unrelated, 3u) << "the quiet wait never ends while the flood runs";
    lab().ctl("mgmt flood off");
    client->receiveAll(std::chrono::milliseconds(100));  // what was already on its way
    // Once the flood is off and the remaining datagrams are drained, a full wait must bring
    // nothing.
    EXPECT_TRUE(client->receiveAll().empty());
}

TEST_F(MgmtServiceTest, BadKnobsAreRefused) {
    EXPECT_FALSE(lab().command({"mgmt", "fault", "9", "silence"}).ok) << "no such access point";
    EXPECT_FALSE(lab().command({"mgmt", "fault", "1", "from", "10.0.0.1"}).ok) << "the lab stays on loopback";
    EXPECT_FALSE(lab().command({"mgmt", "fault", "1", "sparkle"}).ok);
    // delay without its number must be refused.
    EXPECT_FALSE(lab().command({"mgmt", "fault", "1", "delay"}).ok);
}

}  // namespace
