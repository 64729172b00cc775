// The faults tests inject into an access point's SNMP answers.
#include <gtest/gtest.h>

#include "tests/lab_snmp/ap_lab.h"

namespace ulvo::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST_F(ApLabTest, SilenceAndDelayActOnTheRequestsThatNameTheirObject) {
    startTwoAps();
    auto quick = peer(1, kDefaultCommunity, 300ms);
    // Silence scoped to the read-chunk table drops any request that names a chunk, and leaves the
    // other requests alone.
    lab().ctl("snmp fault 1 silence apReadChunk");
    EXPECT_TRUE(quick->get({apoid::kSysName}).answered);
    // The whole PDU goes unanswered even though it also asks for the system name.
    EXPECT_FALSE(quick->get({apoid::kSysName, chunkOid(apoid::kApReadChunk, 7)}).answered);

    // The fault is cleared first so that the next silence replaces it and does not add to it.
    lab().ctl("snmp fault 1 clear");
    // Without an object the silence covers every request to access point 1.
    lab().ctl("snmp fault 1 silence");
    EXPECT_FALSE(quick->get({apoid::kSysName}).answered);
    EXPECT_TRUE(peer(2)->get({apoid::kSysName}).answered);  // the other access point still answers

    lab().ctl("snmp fault 1 clear");
    // The delay of 400 ms applies only to requests naming the system description.
    lab().ctl("snmp fault 1 delay 400 sysDescr");
    // The 2000 ms timeout outlasts the delay, so the late answer still arrives.
    auto patient = peer(1, kDefaultCommunity, 2000ms);
    auto start = Clock::now();
    ASSERT_TRUE(patient->get({apoid::kSysName}).answered);
    // An object without the fault answers well inside the delay, which shows the fault is scoped.
    EXPECT_LT(Clock::now() - start, 300ms);
    start = Clock::now();
    const SnmpAnswer late = patient->get({apoid::kSysDescr});
    ASSERT_TRUE(late.answered);
    // The lower bound sits a little under 400 ms to allow for timer granularity.
    EXPECT_GE(Clock::now() - start, 380ms);
    EXPECT_EQ(late.vars.at(0).text(), "TVRA-M470 V3.80");
    // A delayed answer is missed by a manager that gives up sooner.
    EXPECT_FALSE(quick->get({apoid::kSysDescr}).answered);
    // Only the delay is listed, since the earlier silence faults were cleared.
    EXPECT_EQ(lab().ctl("snmp faults 1"), "delay value=400 object=" + std::string(apoid::kSysDescr) + "\n");
}

TEST_F(ApLabTest, ErrorStatusAndTypeFaultsChangeTheAnswerOfTheirObject) {
    startTwoAps();
    auto p = peer(1);
    const std::string chunk3 = chunkOid(apoid::kApReadChunk, 3);
    struct Case {
        std::string fault;
        std::string oid;
        long status;
        u_char type;
        std::string text;  // OCTET STRING answers
        long number;       // INTEGER answers
    };
    // A status can be given by name or by number, 3 being badValue. A type fault re-encodes the
    // object's value: the IpAddress case expects the description's first four bytes, the length an
    // IpAddress carries.
    const Case cases[] = {
        {"status genErr sysName", apoid::kSysName, SNMP_ERR_GENERR, 0, "", 0},
        {"status 3 apReadChunk.3", chunk3, SNMP_ERR_BADVALUE, 0, "", 0},
        {"status tooBig apTransferState", apoid::kApTransferState, SNMP_ERR_TOOBIG, 0, "", 0},
        // The readiness the configuration library refuses: 6 as a string.
        {"type string apTransferState", apoid::kApTransferState, 0, ASN_OCTET_STR, "6", 0},
        {"type integer sysName", apoid::kSysName, 0, ASN_INTEGER, "", 16},
        {"type counter ifType.3", apoid::indexed(apoid::kIfType, 3), 0, ASN_COUNTER, "", 23},
        {"type ipaddress sysDescr", apoid::kSysDescr, 0, ASN_IPADDRESS, "TVRA", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        lab().ctl("snmp fault 1 clear");
        lab().ctl("snmp fault 1 " + c.fault);
        // The description comes first in the request, so the faulted object is the second
        // variable.
        const SnmpAnswer a = p->get({apoid::kSysDescr, c.oid});
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.status, c.status);
        if (c.status != 0) {
            // The error index is 1-based and points at the faulted second variable.
            EXPECT_EQ(a.index, 2);
            continue;
        }
        ASSERT_EQ(a.vars.size(), 2u);
        EXPECT_EQ(a.vars[1].type, c.type);
        if (c.type == ASN_OCTET_STR) {
            EXPECT_EQ(a.vars[1].text(), c.text);
        } else if (c.type == ASN_IPADDRESS) {
            EXPECT_EQ(a.vars[1].text(), c.text);
        } else {
            EXPECT_EQ(a.vars[1].integer, c.number);
        }
    }

    // Not ready: the transfer state is a value of the access point.
    lab().ctl("snmp fault 1 clear");
    // A real not-ready state reads as INTEGER 5, unlike the type fault above that serves 6 as a
    // string.
    lab().ctl("ap set 1 transferState=5");
    const SnmpAnswer notReady = p->get({apoid::kApTransferState});
    ASSERT_TRUE(notReady.answered);
    EXPECT_EQ(notReady.vars.at(0).type, ASN_INTEGER);
    EXPECT_EQ(notReady.vars.at(0).integer, 5);

    // A SET's answer echoes its variables: the type fault changes the echo, the status
    // fault refuses the SET before it acts.
    const std::string scan = apoid::indexed(apoid::kApStationScanControl, 1);
    // The type fault alters only the echo of the SET: the scan still runs and the status stays 0.
    lab().ctl("snmp fault 1 type string apStationScanControl");
    const SnmpAnswer echoed = p->set({SnmpVar::number(scan, 3)});
    ASSERT_TRUE(echoed.answered);
    EXPECT_EQ(echoed.status, 0);
    EXPECT_EQ(echoed.vars.at(0).type, ASN_OCTET_STR);
    EXPECT_EQ(echoed.vars.at(0).text(), "3");
    lab().ctl("snmp fault 1 clear");
    // The events are cleared so that an empty log afterwards proves the refused SET started no
    // scan.
    lab().ctl("snmp events 1 clear");
    lab().ctl("snmp fault 1 status readOnly apStationScanControl.1");
    const SnmpAnswer refused = p->set({SnmpVar::number(scan, 3)});
    ASSERT_TRUE(refused.answered);
    EXPECT_EQ(refused.status, SNMP_ERR_READONLY);
    // The readOnly status refuses the SET before it acts, so no scan event is recorded.
    EXPECT_EQ(lab().ctl("snmp events 1"), "");
}

TEST_F(ApLabTest, ChunkReadsCanComeShortEmptyOversizedOrWithAnExtraVariable) {
    startTwoAps();
    auto p = peer(1);
    const std::vector<std::string> request = {chunkOid(apoid::kApReadChunk, 1), chunkOid(apoid::kApReadChunk, 2),
                                              chunkOid(apoid::kApReadChunk, 3)};
    // The unfaulted answer gives the reference bytes for each chunk.
    const SnmpAnswer plain = p->get(request);
    ASSERT_TRUE(plain.answered);
    ASSERT_EQ(plain.vars.size(), 3u);

    // These lengths cover shorter than, empty and longer than the full 256-byte chunk.
    for (const size_t length : {size_t{200}, size_t{0}, size_t{300}}) {
        SCOPED_TRACE(length);
        lab().ctl("snmp fault 1 clear");
        lab().ctl("snmp fault 1 length " + std::to_string(length) + " apReadChunk.2");
        const SnmpAnswer a = p->get(request);
        ASSERT_TRUE(a.answered);
        ASSERT_EQ(a.vars.size(), 3u);
        EXPECT_EQ(a.vars[0].bytes, plain.vars[0].bytes);
        std::vector<uint8_t> expected = plain.vars[1].bytes;
        // The expected chunk is the plain one cut or zero-padded: 200 keeps the first 200 bytes,
        // and 300 gives 256 plain bytes plus 44 zeros.
        expected.resize(length, 0);
        EXPECT_EQ(a.vars[1].bytes, expected);
        // Chunk 3 keeps its full 256 bytes, since the fault touches chunk 2 only.
        EXPECT_EQ(a.vars[2].bytes.size(), 256u);
    }

    lab().ctl("snmp fault 1 clear");
    // The extra fault appends a fourth variable after chunk 3.
    lab().ctl("snmp fault 1 extra apReadChunk.3");
    const SnmpAnswer extra = p->get(request);
    ASSERT_TRUE(extra.answered);
    ASSERT_EQ(extra.vars.size(), 4u);
    // The appended variable is named chunk 4 but carries chunk 3's bytes.
    EXPECT_EQ(extra.vars[3].oid, chunkOid(apoid::kApReadChunk, 4));
    EXPECT_EQ(extra.vars[3].bytes, plain.vars[2].bytes);
}

TEST_F(ApLabTest, AnOmittedObjectIsLeftOutOfTheAnswer) {
    startTwoAps();
    auto p = peer(1);
    // An omitted object leaves the answer with no error status and no placeholder.
    lab().ctl("snmp fault 1 omit apReadChunk.2");
    const SnmpAnswer a = p->get({chunkOid(apoid::kApReadChunk, 1), chunkOid(apoid::kApReadChunk, 2),
                                 chunkOid(apoid::kApReadChunk, 3)});
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.status, 0);
    ASSERT_EQ(a.vars.size(), 2u);
    EXPECT_EQ(a.vars[0].oid, chunkOid(apoid::kApReadChunk, 1));
    EXPECT_EQ(a.vars[1].oid, chunkOid(apoid::kApReadChunk, 3));

    // The only variable omitted: an answer without any.
    lab().ctl("snmp fault 1 omit sysName");
    const SnmpAnswer empty = p->get({apoid::kSysName});
    ASSERT_TRUE(empty.answered);
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.vars.empty());
    // The log shows the request as it came.
    EXPECT_NE(lab().ctl("snmp log 1").find("GET community=ravelk " + std::string(apoid::kSysName) + "=null"),
              std::string::npos);
}

TEST_F(ApLabTest, TheChecksumFaultServesAWrongChecksumWithARightTransferSum) {
    startTwoAps();
    auto p = peer(1);
    // The stream is read five chunks per GET, as the configuration library reads it.
    const std::vector<uint8_t> plain = readStream(*p);
    ASSERT_EQ(plain.size(), dorvex::kImageStreamSize);
    lab().ctl("snmp fault 1 checksum");
    const std::vector<uint8_t> wrong = readStream(*p);
    ASSERT_EQ(wrong.size(), dorvex::kImageStreamSize);
    // Every byte before the checksum is served unchanged.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + dorvex::img::kChecksum, wrong.begin()));
    // The served checksum is the right one plus 1, wrapping in 16 bits, so 0xFFFF would become
    // 0x0000.
    EXPECT_EQ(dorvex::getWord(wrong, dorvex::img::kChecksum),
              static_cast<uint16_t>(dorvex::getWord(plain, dorvex::img::kChecksum) + 1));
    // The transfer sum is computed over the altered image. The stream therefore passes its
    // transfer check and fails only the image checksum.
    EXPECT_TRUE(dorvex::streamSumValid(wrong, dorvex::kImageSize));
    EXPECT_FALSE(dorvex::imageChecksumValid(
        std::span<const uint8_t, dorvex::kImageSize>(wrong.data(), dorvex::kImageSize)));
    // The access point itself keeps its right image, and the other one serves its own.
    EXPECT_EQ(show(1).at("imageChecksumValid"), "1");
    // Access point 2 has no fault, so its stream is read and checked separately.
    const std::vector<uint8_t> second = readStream(*peer(2));
    ASSERT_EQ(second.size(), dorvex::kImageStreamSize);
    EXPECT_TRUE(dorvex::imageChecksumValid(
        std::span<const uint8_t, dorvex::kImageSize>(second.data(), dorvex::kImageSize)));
    lab().ctl("snmp fault 1 clear");
    // After clearing, the stream is byte for byte what was read before the fault.
    EXPECT_EQ(readStream(*p), plain);
}

TEST_F(ApLabTest, BadFaultCommandsAreRefused) {
    startTwoAps();
    const char* const bad[] = {
        "snmp fault 1 status genErr",      // no object
        "snmp fault 1 status bogus sysName",
        "snmp fault 1 type float sysName",
        "snmp fault 1 type null sysName",
        "snmp fault 1 delay -5",
        "snmp fault 1 length 10 noSuchObject",
        "snmp fault 1 jam",
        "snmp fault 1 omit",               // no object
        "snmp fault 9 silence",
    };
    // lab().ctl throws std::runtime_error for each refused command.
    for (const char* command : bad) EXPECT_THROW(lab().ctl(command), std::runtime_error) << command;
    // No refused command may leave a fault behind.
    EXPECT_EQ(lab().ctl("snmp faults 1"), "");
}

}  // namespace
}  // namespace ulvo::test
