// Whole upgrades against the lab's access point: what went over the wire, byte for byte,
// what the user saw, and what the access point runs afterwards.
#include <arpa/inet.h>

#include <algorithm>

#include "platform/settings.h"
#include "src/common/ap_oids.h"
#include "src/dorvex/config_image.h"
#include "tests/upgrade/upgrade_support.h"
#include "upgrade/discovery.h"

namespace fennick_test {
namespace {

namespace img = dorvex::img;
using fennick::FlowEnd;
using ulvo::ui::Answer;
namespace text = fennick::text;

// Lower-case hex, two digits per byte, high half first: {0x0a, 0xff} gives "0aff", the form the
// lab's logs show payloads in.
std::string hexOf(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The variables of the logged requests: "GET .1.3...=null" lines become "GET <oid>".
std::vector<std::string> requestsOf(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        // Keeps the first word and the text from after the second space up to the next '='. A
        // request sent twice stays in the list twice, so the comparison also proves each was sent
        // once.
        const size_t space = line.find(' '), var = line.find(' ', space + 1);
        const size_t eq = line.find('=', var);
        out.push_back(line.substr(0, space) + " " + line.substr(var + 1, eq - var - 1));
    }
    return out;
}

TEST_F(UpgradeTest, ANormalRunCarriesTheConfigurationIntoTheNewFirmwareByteForByte) {
    startLab();
    lab().ctl("ap set 1 password=secret1 ssid=garden channel=6 key=k3y42 mode=2");
    lab().ctl("snmp log 1 clear");
    const std::string id = station(1);

    const FlowEnd end = run(id, "secret1");
    EXPECT_FALSE(end.back);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(shown(), (std::vector<int>{text::kFound, text::kImageNewer, text::kConfirm, text::kDone}));
    // The second box, the newer-image question, names both versions on two lines.
    EXPECT_NE(requests()[1].text.find("Access Point Firmware Version : V3.80\nUpgrade Utility Firmware Version : V3.83"),
              std::string::npos);

    // On the wire: the password test, the description, the reads, the 68 chunks, then the
    // upgrade start, 930 chunks, the length and the commit, each once and in order.
    const std::vector<std::string> log = snmpLog(1);
    std::vector<std::string> expected = {"GET " + apoid::indexed(apoid::kApReadChunk, 1), std::string("GET ") + apoid::kSysDescr,
                                         std::string("GET ") + apoid::kSysName, std::string("GET ") + apoid::kApTransferState,
                                         std::string("GET ") + apoid::kApReadFlagPrimary,
                                         std::string("GET ") + apoid::kApReadFlagSecondary};
    for (int n = 1; n <= 68; ++n) expected.push_back("GET " + apoid::indexed(apoid::kApReadChunk, n));
    // The upgrade start and the length by the numbers the access point publishes.
    expected.push_back("SET .1.3.6.1.4.1.59876.2.1.9.0");
    for (int n = 1; n <= 930; ++n) expected.push_back("SET " + apoid::indexed(apoid::kApWriteChunk, n));
    expected.push_back("SET .1.3.6.1.4.1.59876.2.1.2.0");
    expected.push_back(std::string("SET ") + apoid::kApTransferCommit);
    // The values are dropped here; the lines below check the few that matter.
    EXPECT_EQ(requestsOf(log), expected);
    // Guards the fixed indexes below, which count from both ends of the log.
    ASSERT_EQ(log.size(), expected.size());
    // Every line, reads and writes alike, names its community as <setup-password>.
    EXPECT_TRUE(std::all_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find(" community=<setup-password> ") != std::string::npos; }));
    // Index 74 is the first SET: the six GETs before the reads plus the 68 read chunks. The
    // upgrade start is sent integer 1.
    EXPECT_NE(log[6 + 68].find("=integer:1"), std::string::npos);
    // The length, second to last, and the commit, last, both carry the same 237824 (929 × 256).
    EXPECT_NE(log[log.size() - 2].find("=integer:237824"), std::string::npos);
    EXPECT_NE(log.back().find("=integer:237824"), std::string::npos);

    // The firmware taken is the carried image's code with the merged configuration before it.
    const std::vector<uint8_t> taken = firmware(1);
    const std::span<const uint8_t> carried = fennick::carriedFirmware();
    ASSERT_EQ(taken.size(), fennick::kFirmwareSize);
    // Past kImageSize the written firmware must equal the carried one, and so must its first 86
    // bytes.
    EXPECT_TRUE(std::equal(taken.begin() + dorvex::kImageSize, taken.end(), carried.begin() + dorvex::kImageSize));
    EXPECT_TRUE(std::equal(taken.begin(), taken.begin() + 86, carried.begin()));
    // The transfer sum is taken over the written firmware itself and must appear in the last write
    // chunk, the third line from the end, before the length and the commit.
    const uint16_t sum = dorvex::TransferSum(taken);
    const std::string lastChunk = log[log.size() - 3];
    // The two sum bytes come low byte first, then 508 zero digits: 4 + 508 = 512 hex digits, or
    // 256 bytes. A sum of 0x1234 would read 3412 followed by the zeros.
    EXPECT_NE(lastChunk.find("=string:" + hexOf(std::vector<uint8_t>{uint8_t(sum), uint8_t(sum >> 8)}) + std::string(508, '0')),
              std::string::npos);

    // The access point runs the new firmware with its own configuration.
    const auto after = show(1);
    EXPECT_EQ(after.at("firmware"), "V3.83");
    EXPECT_EQ(after.at("sysDescr"), "TVRA-M470 V3.83");
    EXPECT_EQ(after.at("ssid"), "garden");
    EXPECT_EQ(after.at("channel"), "6");
    EXPECT_EQ(after.at("key"), "k3y42");
    EXPECT_EQ(after.at("mode"), "2");
    EXPECT_EQ(after.at("imageChecksumValid"), "1");
    // The community slot holds the password the user typed, read as a NUL-terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&taken[img::kCommunitySlot])), "secret1");

    // The bar went forward only, and stayed within its range to the end.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), fennick::kProgressEnd);
}

TEST_F(UpgradeTest, TheResetModeAssignsTheTypedAddressAndGivesTheNewFirmwareTheIdentity) {
    startLab();
    lab().ctl("ap set 1 resetMode=1 password=secret1");
    const std::string id = station(1);
    // The MAC address is read before the run so that the address requests can be matched against
    // it.
    const std::string mac = show(1).at("mac");

    // CANCEL in the address dialog ends the run at once, as the user's own choice.
    const FlowEnd cancelled = run(id, "typed-but-unused");
    EXPECT_FALSE(cancelled.back);
    EXPECT_EQ(cancelled.exitCode, 0);
    EXPECT_EQ(shown(), std::vector<int>{text::kResetModeFound});
    // Cancelling sends no SNMP at all.
    EXPECT_TRUE(snmpLog(1).empty());
    // SetUp runs again between the runs, and addressAsked is zeroed by hand, so the second run's
    // boxes and dialog count are its own.
    SetUp();
    addressAsked = 0;

    // Clears the management log so that only the second run's packets are read below.
    lab().ctl("mgmt log-clear");
    // From here the address dialog is answered with address 77 of the lab's network.
    typedAddress = lab().address(77);

    const FlowEnd end = run(id, "typed-but-unused");
    EXPECT_FALSE(end.back);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(shown(), (std::vector<int>{text::kResetModeFound, text::kDone}));
    EXPECT_EQ(addressAsked, 1);

    // Four discovery passes, then five address requests, each to the broadcast address of the
    // settings: command 1, operation 2, the default community, the access point's MAC address
    // and the typed address.
    const std::string broadcast = " to=" + ulvo::plat::netSettings().broadcast + " ";
    std::vector<std::string> sent;
    for (const std::string& line : lines(lab().ctl("mgmt log"))) {
        // Event lines are not packets; every other line is one sent datagram of 116 bytes, with
        // its payload after hex=.
        if (line.find(" event=") != std::string::npos) continue;
        EXPECT_NE(line.find(" len=116 "), std::string::npos) << line;
        EXPECT_NE(line.find(broadcast), std::string::npos) << line;
        sent.push_back(line.substr(line.find("hex=") + 4));
    }
    ASSERT_EQ(sent.size(), 9u);
    // Discovery is command 1 followed by 115 zero bytes: 2 + 230 = 232 hex digits.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sent[i], "01" + std::string(230, '0'));
    std::string macHex = mac;
    // The MAC address loses its colons to line up with the packet's hex.
    macHex.erase(std::remove(macHex.begin(), macHex.end(), ':'), macHex.end());
    const std::vector<uint8_t> ravelk{'r', 'a', 'v', 'e', 'l', 'k'};
    // command, operation, flags, community (32 bytes), MAC address, two unused bytes
    const std::string head = "01" "02" "0000" + hexOf(ravelk) + std::string(52, '0') + macHex + "0000";
    // head is 88 hex digits, or 44 bytes: 2 + 2 + 4, then 12 for ravelk and 52 zeros that fill the
    // community to 32 bytes, then 12 for the MAC address and 4.
    for (size_t i = 4; i < 9; ++i) EXPECT_EQ(sent[i].substr(0, head.size()), head) << i;
    in_addr typed{};
    ASSERT_EQ(inet_pton(AF_INET, typedAddress->c_str(), &typed), 1);
    EXPECT_EQ(sent[4].substr(88, 8), hexOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&typed), 4)));
    // The first address request is zero from digit 96 to the end of its 232 digits.
    EXPECT_EQ(sent[4].substr(96), std::string(232 - 96, '0'));

    // Every SNMP request used the default community at the new address.
    const std::vector<std::string> log = snmpLog(1);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(std::all_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find(" community=ravelk ") != std::string::npos; }));
    // In reset mode the configuration is never read: no read chunk is requested.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find(apoid::kApReadChunk) != std::string::npos; }),
              0);

    const auto after = show(1);
    EXPECT_EQ(after.at("address"), *typedAddress);
    EXPECT_EQ(after.at("resetMode"), "0");
    EXPECT_EQ(after.at("sysDescr"), "TVRA-M470 V3.83");
    // The new firmware takes the id as its ssid, and the model name followed by the id as its
    // sysName.
    EXPECT_EQ(after.at("ssid"), id);
    EXPECT_EQ(after.at("sysName"), "TVRA-M470 " + id);
    const std::vector<uint8_t> taken = firmware(1);
    ASSERT_EQ(taken.size(), fennick::kFirmwareSize);
    // The key is five bytes long and is the id without its first character: the id abcdef would
    // give bcdef.
    EXPECT_EQ(dorvex::getWord(taken, img::kKeyLength), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&taken[img::kKeyBytes]), 5), id.substr(1));
    // The written configuration's checksum holds over its first kImageSize bytes.
    EXPECT_TRUE(dorvex::imageChecksumValid(std::span<const uint8_t, dorvex::kImageSize>(taken.data(), dorvex::kImageSize)));
}

TEST_F(UpgradeTest, AnAccessPointInResetModeThatTakesNoAddressIsAskedFiveTimesAndTheRunEnds) {
    startLab();
    lab().ctl("ap set 1 resetMode=1");
    const std::string id = station(1);
    // The address before the run, to show afterwards that it has not changed.
    const std::string before = show(1).at("address");
    typedAddress = lab().address(77);
    // Found in reset mode, it falls silent before the address requests.
    whenAddressAsked = [this] {
        lab().ctl("mgmt fault 1 silence");
        lab().ctl("mgmt log-clear");
    };

    const FlowEnd end = run(id, "typed-but-unused");
    EXPECT_FALSE(end.back);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(shown(), (std::vector<int>{text::kResetModeFound, text::kConnectionLost}));
    size_t sent = 0;
    for (const std::string& line : lines(lab().ctl("mgmt log"))) {
        if (line.find(" event=") == std::string::npos) ++sent;
    }
    // Five address requests went unanswered; no discovery packets are counted, because the hook
    // cleared the log.
    EXPECT_EQ(sent, 5u);
    const auto after = show(1);
    // The access point keeps its address, its reset mode and V3.80.
    EXPECT_EQ(after.at("address"), before);
    EXPECT_EQ(after.at("resetMode"), "1");
    EXPECT_EQ(after.at("firmware"), "V3.80");
}

TEST_F(UpgradeTest, TwoAccessPointsInResetModeSendTheUserBackWithoutAWrite) {
    startLab();
    lab().ctl("ap set 1 resetMode=1");
    lab().ctl("ap add resetMode=1");
    const FlowEnd end = run(station(1), "secret1");
    EXPECT_TRUE(end.back);
    EXPECT_EQ(shown(), std::vector<int>{text::kSeveralInResetMode});
    // A progress of 0 at the end shows the bar was left at its start.
    EXPECT_EQ(progress.back(), 0);
    EXPECT_EQ(addressAsked, 0);
    EXPECT_TRUE(snmpLog(1).empty());
    EXPECT_TRUE(snmpLog(2).empty());
}

TEST_F(UpgradeTest, AWrongPasswordSendsTheUserBackAndTheRightOneUpgrades) {
    startLab();
    lab().ctl("ap set 1 password=secret1");
    const std::string id = station(1);
    FlowEnd end = run(id, "wrong");
    EXPECT_TRUE(end.back);
    EXPECT_EQ(shown(), std::vector<int>{text::kPasswordWrong});
    // The wrong password is found out by GETs alone before the user is sent back.
    for (const std::string& line : snmpLog(1)) EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;

    end = run(id, "secret1");
    EXPECT_FALSE(end.back);
    EXPECT_EQ(end.exitCode, 0);
    // There is no SetUp between the runs, so shown() holds both: the first run's wrong-password
    // box, then the full upgrade.
    EXPECT_EQ(shown(), (std::vector<int>{text::kPasswordWrong, text::kFound, text::kImageNewer, text::kConfirm,
                                         text::kDone}));
    EXPECT_EQ(show(1).at("firmware"), "V3.83");
}

TEST_F(UpgradeTest, TheFoundBoxesNameTheIdAndAnUnknownIdGoesBack) {
    startLab();
    FlowEnd end = run("abcdef", "secret1");
    EXPECT_TRUE(end.back);
    ASSERT_EQ(shown(), std::vector<int>{text::kIdNotFound});
    EXPECT_NE(requests()[0].text.find("ID[abcdef]"), std::string::npos);
    EXPECT_EQ(progress.back(), 0);

    // An upper-case letter is not an ID; nothing goes out for it.
    lab().ctl("mgmt log-clear");
    end = run("ABCDEF", "secret1");
    EXPECT_TRUE(end.back);
    EXPECT_EQ(shown().back(), text::kIdInvalid);
    EXPECT_TRUE(lab().ctl("mgmt log").empty());
}

TEST_F(UpgradeTest, TheVersionQuestionsFollowTheDescription) {
    startLab();
    const std::string id = station(1);
    const struct {
        const char* description;
        std::vector<int> boxes;
        int exitCode;
    } cases[] = {
        // The carried image is 3.83: each question at its edge, on the model's version and on
        // the base version (after the last "V").
        {"TVRA-M470 V3.83", {text::kFound, text::kSameVersion}, 0},
        {"TVRA-M470 V3.82", {text::kFound, text::kImageNewer}, 0},
        {"TVRA-M470 V3.84 boot V3.83", {text::kFound, text::kAccessPointNewer}, 0},
        {"TVRA-M470 V3.90 boot V2.1", {text::kFound, text::kAccessPointNewer}, 0},
        {"TVRA-M470 V3.84", {text::kFound, text::kUtilityTooOld}, 1},
        {"TVRA-M470 V3.90", {text::kFound, text::kUtilityTooOld}, 1},
        {"ulvo station", {text::kFound, text::kFirmwareCorrupted}, 1},  // no character of the model
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // Each case rewrites the description, and SetUp clears what the case before it recorded.
        lab().ctl("ap set 1", std::string("sysDescr=") + c.description);
        SetUp();
        answerNext(Answer::kYes);  // the found box
        answerNext(Answer::kNo);   // the version question
        const FlowEnd end = run(id, "ravelk");
        EXPECT_FALSE(end.back);
        // Cases that end on a question answered No exit with 0; a utility that is too old and a
        // corrupted firmware end with 1 after their one box.
        EXPECT_EQ(end.exitCode, c.exitCode);
        EXPECT_EQ(shown(), c.boxes);
    }
    // Nothing was written.
    for (const std::string& line : snmpLog(1)) EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;
}

TEST_F(UpgradeTest, ReturnOnEveryBoxAnswersEachQuestionNo) {
    startLab();
    const std::string id = station(1);
    const struct {
        const char* what;
        std::vector<Answer> clicked;  // before Return takes over
        std::vector<int> boxes;
    } cases[] = {
        {"Return from the start", {}, {text::kFound, text::kImageNewer}},
        {"Yes to the version question", {Answer::kOk, Answer::kYes}, {text::kFound, text::kImageNewer, text::kConfirm}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // From here Return presses each box's default button, which answers No; the answers queued
        // below are used first.
        pressReturnOnEveryBox();
        for (Answer a : c.clicked) answerNext(a);
        const FlowEnd end = run(id, "ravelk");
        EXPECT_FALSE(end.back);
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(shown(), c.boxes);
    }
    for (const std::string& line : snmpLog(1)) EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;
    EXPECT_EQ(show(1).at("firmware"), "V3.80");
}

TEST_F(UpgradeTest, DiscoveryListsEachAnswerOnceAndTakesOnlyWholePackets) {
    startLab();
    lab().ctl("ap add");
    lab().ctl("ap add");
    // Access point 3 answers with 115 bytes, one short of a whole packet, so discovery must drop
    // its answer.
    lab().ctl("mgmt fault 3 length 115");
    lab().ctl("mgmt log-clear");
    const auto answers = fennick::discover();
    ASSERT_TRUE(answers);
    // Two answers from three access points: 1 and 2, not 3.
    EXPECT_EQ(answers->size(), 2u);
    size_t requests = 0;
    for (const std::string& line : lines(lab().ctl("mgmt log"))) {
        if (line.find(" event=") != std::string::npos) continue;
        ++requests;
        EXPECT_NE(line.find(" len=116 "), std::string::npos);
    }
    // Four passes, as many as the discovery packets of the reset-mode run.
    EXPECT_EQ(requests, 4u);

    lab().ctl("mgmt fault 1 silence");
    lab().ctl("mgmt fault 2 silence");
    // With 1 and 2 silent and 3 answering short, no whole answer remains, and the user is sent
    // back.
    const FlowEnd end = run(station(1), "secret1");
    EXPECT_TRUE(end.back);
    EXPECT_EQ(shown(), std::vector<int>{text::kNothingFound});
}

}  // namespace
}  // namespace fennick_test
