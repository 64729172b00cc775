// What Net-SNMP would open of its own accord: its configuration files in the user's home
// folder (and the system's), its MIB folders and its certificate folders. Each place holds a
// FIFO that no one writes or a link to /dev/zero; the SNMP start-up and an exchange, in a
// child under watch, still end without reading without end.
#include <gtest/gtest.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/snmp_init.h"
#include "tests/files/hostile.h"

namespace {

namespace fs = std::filesystem;
using namespace ulvo::test::files;

// The start-up's own reading (the machine's settings, /proc) besides what is planted.
constexpr uint64_t kStartReading = 1 << 20;

struct Planted {
    std::string name;
    const char* under;  // below the home folder
    bool fifo;          // else a link to /dev/zero
};

void PrintTo(const Planted& planted, std::ostream* out) { *out << planted.name; }

class SnmpOwnFiles : public ::testing::TestWithParam<Planted> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/snXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        top_ = pattern;
        places_ = layOut(top_);
        home_ = top_ / "home";
        const fs::path place = home_ / GetParam().under;
        fs::create_directories(place.parent_path());
        if (GetParam().fifo) {
            ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", place);
        }
        ::setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ULVO_MACHINE");
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }
    fs::path top_, home_;
    Places places_;
};

// Starts Net-SNMP as every program does and asks a port where no one answers: the answer
// is the library's time-out, after its start-up read whatever it reads.
std::string startAndAsk() {
    ulvo::plat::snmpInitOnce();
    std::lock_guard lock(ulvo::plat::snmpMutex());
    netsnmp_session settings;
    std::string peer;
    const std::string community = "public";
    ulvo::plat::snmpV1Settings(&settings, "127.0.0.1", community, &peer);
    settings.retries = 0;
    settings.timeout = 100'000;
    void* session = snmp_sess_open(&settings);
    if (session == nullptr) return "no session";
    netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
    const oid sysDescr[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    snmp_add_null_var(request, sysDescr, OID_LENGTH(sysDescr));
    netsnmp_pdu* response = nullptr;
    const int status = snmp_sess_synch_response(session, request, &response);
    if (response != nullptr) snmp_free_pdu(response);
    snmp_sess_close(session);
    return status == STAT_TIMEOUT ? "timed out" : "answered " + std::to_string(status);
}

TEST_P(SnmpOwnFiles, TheStartUpAndAnExchangeEnd) {
    const Watched w = watch(startAndAsk, kStartReading);
    EXPECT_TRUE(w.ended && !w.overread) << (w.overread ? "read past its bound: " : "did not end: ") << w.bytesRead
                                        << " bytes";
    EXPECT_EQ(w.answer, "timed out");
}

std::string planted(const ::testing::TestParamInfo<Planted>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, SnmpOwnFiles,
    ::testing::Values(Planted{"ConfFifo", ".snmp/snmp.conf", true}, Planted{"ConfZero", ".snmp/snmp.conf", false},
                      Planted{"LocalConfFifo", ".snmp/snmp.local.conf", true},
                      Planted{"ProgramConfFifo", ".snmp/ulvo.conf", true},
                      Planted{"ProgramConfZero", ".snmp/ulvo.conf", false},
                      Planted{"ProgramLocalConfZero", ".snmp/ulvo.local.conf", false},
                      Planted{"MibFifo", ".snmp/mibs/ULVO-MIB.txt", true},
                      Planted{"CertificateFifo", ".snmp/tls/certs/peer.pem", true}),
    planted);

}  // namespace
