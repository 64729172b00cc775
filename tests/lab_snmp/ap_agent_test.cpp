// The access points' SNMP agents as the suite reads them: every object with its type, the
// community rules, the station scan, the address change and the log of what came in.
#include <gtest/gtest.h>

#include "platform/snmp_init.h"
#include "tests/lab_snmp/ap_lab.h"

namespace ulvo::test {
namespace {

using namespace std::chrono_literals;

// Building the vector from a brace list lets the expected MAC be written inline, with its last
// byte computed, and compared vector to vector with the answer's bytes.
std::vector<uint8_t> bytes(std::initializer_list<uint8_t> list) { return list; }

// The objects are asked for by the numbers the access point publishes, not by the names
// the suite and the lab share, so that a wrong number in the shared list shows here.
TEST_F(ApLabTest, EachAccessPointServesItsOwnObjectsWithTheirTypes) {
    // Access point 1 starts factory-fresh, and access point 2 is added with its own network name
    // and channel 6.
    startTwoAps();
    // This changes access point 2 only. That is why some rows carry two expectations: after it,
    // access point 1 still reports counters of 0 and operStatus 2 on interface 3, while access
    // point 2 reports 1234, 5678 and 1, and a description with the new firmware text.
    lab().ctl("ap set 2 modem.inOctets=1234 modem.outOctets=5678 modem.operStatus=1 firmware=V3.83");

    // Each row holds one expectation per access point. The text fields are compared only for OCTET
    // STRING rows and the number fields only for the other types.
    struct Case {
        std::string oid;
        u_char type;
        std::string text1, text2;  // OCTET STRING values
        long number1, number2;     // INTEGER and Counter values
    };
    const std::vector<Case> cases = {
        {".1.3.6.1.2.1.1.1.0", ASN_OCTET_STR, "TVRA-M470 V3.80", "TVRA-M470 V3.83", 0, 0},
        {".1.3.6.1.2.1.1.5.0", ASN_OCTET_STR, "TVRA-M470 3a0b07", "TVRA-M470 3a0b08", 0, 0},
        {".1.3.6.1.2.1.2.2.1.2.3", ASN_OCTET_STR, "V.90 Modem: MERLO HAVEN", "V.90 Modem: MERLO HAVEN", 0, 0},
        {".1.3.6.1.2.1.2.2.1.3.3", ASN_INTEGER, "", "", 23, 23},
        {".1.3.6.1.2.1.2.2.1.7.3", ASN_INTEGER, "", "", 1, 1},
        {".1.3.6.1.2.1.2.2.1.8.3", ASN_INTEGER, "", "", 2, 1},
        {".1.3.6.1.2.1.2.2.1.10.3", ASN_COUNTER, "", "", 0, 1234},
        {".1.3.6.1.2.1.2.2.1.16.3", ASN_COUNTER, "", "", 0, 5678},
        {".1.3.6.1.4.1.59876.2.1.7.0", ASN_INTEGER, "", "", 6, 6},
        {".1.3.6.1.4.1.59876.2.1.4.0", ASN_INTEGER, "", "", 1, 1},
        {".1.3.6.1.4.1.59876.2.1.5.0", ASN_INTEGER, "", "", 0, 0},
    };
    // Both agents answer the same numbers, each at its own address and with its own values.
    for (int ap : {1, 2}) {
        auto p = peer(ap);
        for (const Case& c : cases) {
            SCOPED_TRACE("access point " + std::to_string(ap) + " " + c.oid);
            // Asking for one object per GET ties the status and the single returned variable to
            // that object alone.
            const SnmpAnswer a = p->get({c.oid});
            ASSERT_TRUE(a.answered);
            ASSERT_EQ(a.status, 0);
            ASSERT_EQ(a.vars.size(), 1u);
            // The answer must echo the requested number exactly, not a neighbouring or renamed
            // instance.
            EXPECT_EQ(a.vars[0].oid, c.oid);
            EXPECT_EQ(a.vars[0].type, c.type);
            // The expected type picks the field: text for OCTET STRING, the integer for INTEGER
            // and Counter.
            if (c.type == ASN_OCTET_STR) {
                EXPECT_EQ(a.vars[0].text(), ap == 1 ? c.text1 : c.text2);
            } else {
                EXPECT_EQ(a.vars[0].integer, ap == 1 ? c.number1 : c.number2);
            }
        }
        // Interface 1's physical address is compared as raw bytes, because it holds a zero byte
        // that would cut it short as text.
        const SnmpAnswer mac = p->get({".1.3.6.1.2.1.2.2.1.6.1"});
        ASSERT_TRUE(mac.answered);
        ASSERT_EQ(mac.vars.size(), 1u);
        EXPECT_EQ(mac.vars[0].type, ASN_OCTET_STR);
        // The last byte is 0x06 + ap, so 0x07 for access point 1 and 0x08 for access point 2, the
        // same tail as each one's system name.
        EXPECT_EQ(mac.vars[0].bytes, bytes({0x00, 0x5a, 0x3c, 0x3a, 0x0b, static_cast<uint8_t>(0x06 + ap)}));
    }
}

TEST_F(ApLabTest, WithoutTheModemInterfaceThreeIsMissing) {
    startTwoAps();
    // Removing the modem drops every interface-3 row from access point 1's table.
    lab().ctl("ap set 1 modem.present=0");
    // An absent instance is still answered, with the SNMPv1 noSuchName status rather than silence.
    const SnmpAnswer a = peer(1)->get({apoid::indexed(apoid::kIfDescr, 3)});
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.status, SNMP_ERR_NOSUCHNAME);
    // A walk of the descriptions ends after the wireless port.
    const SnmpAnswer next = peer(1)->next({apoid::indexed(apoid::kIfDescr, 2)});
    ASSERT_TRUE(next.answered);
    ASSERT_EQ(next.vars.size(), 1u);
    EXPECT_EQ(next.vars[0].oid, apoid::indexed(apoid::kIfType, 1));
}

TEST_F(ApLabTest, CommunitiesGetTheAccessTheirOperationsNeed) {
    startTwoAps();
    // Only access point 1 gets a password, and it becomes the community that unlocks its transfer
    // objects.
    lab().ctl("ap set 1 password=first-secret");

    // Chunk 1 of the read table stands for the password-guarded transfer objects, and scan control
    // row 1 for what the default community may set.
    const std::string chunk1 = chunkOid(apoid::kApReadChunk, 1);
    const std::string scan1 = apoid::indexed(apoid::kApStationScanControl, 1);
    struct Case {
        int ap;
        std::string community;
        bool write;
        std::string oid;
        bool answered;
        long status;
    };
    // The default community may read ordinary objects and start a scan, but it sees the transfer
    // objects as absent. An unknown community, or the password in another case, gets no answer at
    // all, hence answered false.
    const Case cases[] = {
        {1, kDefaultCommunity, false, apoid::kSysDescr, true, 0},
        {1, kDefaultCommunity, false, chunk1, true, SNMP_ERR_NOSUCHNAME},
        {1, "first-secret", false, chunk1, true, 0},
        {1, "first-secret", false, apoid::kSysName, true, 0},
        {1, kDefaultCommunity, true, scan1, true, 0},
        {1, kDefaultCommunity, true, apoid::kApTransferCommit, true, SNMP_ERR_NOSUCHNAME},
        {1, kDefaultCommunity, true, apoid::kApUpgradeStart, true, SNMP_ERR_NOSUCHNAME},
        {1, "wrong", false, apoid::kSysDescr, false, 0},
        {1, "First-secret", false, apoid::kSysDescr, false, 0},
        // Access point 2 still has the factory password, which is the default community.
        {2, "first-secret", false, apoid::kSysDescr, false, 0},
        {2, kDefaultCommunity, false, chunk1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ap) + " " + c.community + " " + c.oid);
        // The short 300 ms timeout keeps the unanswered cases from slowing the loop.
        auto p = peer(c.ap, c.community, 300ms);
        // A write to scan control sends 3, the value the log below expects as integer:3. The other
        // writes send 1.
        const SnmpAnswer a = c.write ? p->set({SnmpVar::number(c.oid, c.oid == scan1 ? 3 : 1)}) : p->get({c.oid});
        // The answered flag is checked both ways: a reply where silence is expected fails too.
        ASSERT_EQ(a.answered, c.answered);
        if (c.answered) {
            EXPECT_EQ(a.status, c.status);
        }
    }

    // In its reset mode the access point takes the default community for everything.
    lab().ctl("ap set 1 resetMode=1");
    // In reset mode the default community reads chunk 1, which it could not before.
    const SnmpAnswer reset = peer(1)->get({chunk1});
    ASSERT_TRUE(reset.answered);
    EXPECT_EQ(reset.status, 0);

    // The log names each community's role, never the password itself.
    const std::string log = lab().ctl("snmp log 1");
    // The password appears in the log as its role, and each GET variable is logged with the value
    // null.
    EXPECT_NE(log.find("GET community=<setup-password> " + chunk1 + "=null"), std::string::npos) << log;
    // An unrecognised community is logged by its length: "wrong" has 5 characters, giving
    // <other:5>.
    EXPECT_NE(log.find("GET community=<other:5> "), std::string::npos) << log;
    // The default community is logged as itself, and a SET value is logged with its type.
    EXPECT_NE(log.find("SET community=ravelk " + scan1 + "=integer:3"), std::string::npos) << log;
    // No line may carry the password text, whichever request used it.
    EXPECT_EQ(log.find("first-secret"), std::string::npos) << log;
}

TEST_F(ApLabTest, OnlySnmpV1IsAnswered) {
    startTwoAps();
    netsnmp_session settings;
    // The library is set up before any session is opened.
    plat::snmpInitOnce();
    const std::string peername = address(1) + ":" + std::to_string(lab().snmpPort());
    void* session = nullptr;
    {
        // The session setup runs under plat::snmpMutex() so it does not interleave with other
        // users of that lock.
        std::lock_guard<std::mutex> lock(plat::snmpMutex());
        snmp_sess_init(&settings);
        settings.version = SNMP_VERSION_2c;
        // peername points into the string above, which outlives the open session.
        settings.peername = const_cast<char*>(peername.c_str());
        settings.community = reinterpret_cast<u_char*>(const_cast<char*>(kDefaultCommunity));
        // sizeof counts the array's terminating NUL, so 1 is subtracted to give the community's
        // length.
        settings.community_len = sizeof kDefaultCommunity - 1;
        // The timeout is in microseconds, 300000 being 0.3 s, and with no retries exactly one
        // request is sent.
        settings.timeout = 300000;
        settings.retries = 0;
        session = snmp_sess_open(&settings);
    }
    ASSERT_NE(session, nullptr);
    // The lock is held through the synchronous wait and the close as well.
    std::lock_guard<std::mutex> lock(plat::snmpMutex());
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    const apoid::Ids name = apoid::parse(apoid::kSysDescr);
    snmp_add_null_var(pdu, name.data(), name.size());
    netsnmp_pdu* response = nullptr;
    // A version 2c GET gets no reply at all, not an error reply, so the wait ends in a timeout.
    EXPECT_EQ(snmp_sess_synch_response(session, pdu, &response), STAT_TIMEOUT);
    // The response is freed only if the library filled one in.
    if (response) snmp_free_pdu(response);
    snmp_sess_close(session);
}

TEST_F(ApLabTest, StationScanTakesTheSetAndListsTheStationsHeard) {
    startTwoAps();
    // The list form passes "bravo station" as one argument, space included, and a 40-character
    // name checks that long names come back whole.
    lab().ctl({"ap", "stations", "1", "alpha", "bravo station", std::string(40, 'c')});
    auto p = peer(1);
    // A single SET carries value and control for rows 1 and 2, and the whole PDU must succeed.
    const SnmpAnswer scan = p->set({
        SnmpVar::number(apoid::indexed(apoid::kApStationScanValue, 1), apoid::kStationScanValueValue),
        SnmpVar::number(apoid::indexed(apoid::kApStationScanControl, 1), apoid::kStationScanControlValue),
        SnmpVar::number(apoid::indexed(apoid::kApStationScanValue, 2), apoid::kStationScanValueValue),
        SnmpVar::number(apoid::indexed(apoid::kApStationScanControl, 2), apoid::kStationScanControlValue),
    });
    ASSERT_TRUE(scan.answered);
    EXPECT_EQ(scan.status, 0);
    // The event log records the scan under row 2's control object with the value 3 sent through
    // kStationScanControlValue.
    const std::string events = lab().ctl("snmp events 1");
    EXPECT_NE(events.find("station scan " + apoid::indexed(apoid::kApStationScanControl, 2) + "=3"), std::string::npos)
        << events;

    const std::vector<std::string> names = {"alpha", "bravo station", std::string(40, 'c')};
    // Stations are listed from index 1 in the order the lab was given them.
    for (size_t i = 0; i < names.size(); ++i) {
        const SnmpAnswer a = p->get({apoid::indexed(apoid::kApStationName, static_cast<long>(i + 1))});
        ASSERT_TRUE(a.answered);
        ASSERT_EQ(a.status, 0);
        EXPECT_EQ(a.vars.at(0).text(), names[i]);
    }
    // With three stations heard, index 4 is past the end and reads as noSuchName.
    const SnmpAnswer end = p->get({apoid::indexed(apoid::kApStationName, 4)});
    ASSERT_TRUE(end.answered);
    EXPECT_EQ(end.status, SNMP_ERR_NOSUCHNAME);
    // Access point 2 hears nobody.
    const SnmpAnswer none = peer(2)->get({apoid::indexed(apoid::kApStationName, 1)});
    ASSERT_TRUE(none.answered);
    EXPECT_EQ(none.status, SNMP_ERR_NOSUCHNAME);
    // A scan value that is not an INTEGER is refused.
    const SnmpAnswer bad = p->set({SnmpVar::octets(apoid::indexed(apoid::kApStationScanControl, 1), {3})});
    ASSERT_TRUE(bad.answered);
    EXPECT_EQ(bad.status, SNMP_ERR_BADVALUE);
}

TEST_F(ApLabTest, AnAccessPointThatMovesIsServedAtItsNewAddressOnly) {
    startTwoAps();
    // Address 77 is one no access point uses yet.
    const std::string moved = lab().address(77);
    lab().ctl("ap set 2 address=" + moved);
    // After the move the old address stays silent, so a short timeout is enough.
    const SnmpAnswer old = peer(2, kDefaultCommunity, 300ms)->get({apoid::kSysName});
    EXPECT_FALSE(old.answered);
    // The peer is built directly, because peer(2) would still aim at the lab's usual address for
    // access point 2.
    SnmpPeer atNew(moved, lab().snmpPort(), kDefaultCommunity);
    const SnmpAnswer a = atNew.get({apoid::kSysName});
    ASSERT_TRUE(a.answered);
    // The moved agent keeps access point 2's identity, and its system name ends in 08.
    EXPECT_EQ(a.vars.at(0).text(), "TVRA-M470 3a0b08");

    // A change through the world's keys moves the agent too; access point 1 stays.
    const std::string again = lab().address(78);
    // The world key path must have the same effect on the agent as the ap command.
    lab().ctl({"world", "set", "ap.2.address", again});
    EXPECT_TRUE(SnmpPeer(again, lab().snmpPort(), kDefaultCommunity).get({apoid::kSysName}).answered);
    EXPECT_TRUE(peer(1)->get({apoid::kSysName}).answered);

    // So does a new access point and its removal.
    const std::string added = lab().ctl("ap add ssid=third");
    EXPECT_NE(added.find("id=3"), std::string::npos) << added;
    EXPECT_TRUE(peer(3)->get({apoid::kSysName}).answered);
    lab().ctl("ap remove 3");
    // Once the access point is removed its address stops answering.
    EXPECT_FALSE(peer(3, kDefaultCommunity, 300ms)->get({apoid::kSysName}).answered);
}

TEST_F(ApLabTest, TheLogShowsEveryPduWithItsValuesInHex) {
    startTwoAps();
    auto p = peer(2);
    // Both variables of one GET go on a single log line, each with =null, ending in a newline.
    p->get({apoid::kSysName, apoid::kSysDescr});
    // A full 256-byte chunk and an integer are sent in one SET so that both value forms appear on
    // one line.
    p->set({SnmpVar::octets(chunkOid(apoid::kApWriteChunk, 1), std::vector<uint8_t>(256, 0xAB)),
            SnmpVar::number(".1.3.6.1.4.1.59876.2.1.2.0", 237824)});
    peer(2, "nobody", 300ms)->get({apoid::kSysName});
    const std::string log = lab().ctl("snmp log 2");
    EXPECT_NE(log.find("GET community=ravelk " + std::string(apoid::kSysName) + "=null " + apoid::kSysDescr + "=null\n"),
              std::string::npos)
        << log;
    std::string hex;
    // 256 bytes of 0xAB become 512 lowercase hex characters.
    for (int i = 0; i < 256; ++i) hex += "ab";
    EXPECT_NE(log.find("SET community=ravelk " + chunkOid(apoid::kApWriteChunk, 1) + "=string:" + hex + " " +
                       ".1.3.6.1.4.1.59876.2.1.2.0=integer:237824\n"),
              std::string::npos)
        << log;
    // "nobody" has 6 characters, hence <other:6>.
    EXPECT_NE(log.find("GET community=<other:6> "), std::string::npos) << log;
    // Each access point keeps its own log, and access point 1 received nothing here.
    EXPECT_EQ(lab().ctl("snmp log 1"), "");
    // Clearing empties only access point 2's log.
    lab().ctl("snmp log 2 clear");
    EXPECT_EQ(lab().ctl("snmp log 2"), "");
}

}  // namespace
}  // namespace ulvo::test
