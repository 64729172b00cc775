// The ID page's scans run through the wait dialog's operations against the lab: a world,
// the user's input, what the access point saw and what the user sees.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/iphelper.h"
#include "platform/machine.h"
#include "tests/support/lab_test.h"
#include "tests/wizard_core/wizard_strings.h"
#include "ui/message_recorder.h"
#include "wizard/core/change_ip_page.h"
#include "wizard/core/config_store.h"
#include "wizard/core/helpers.h"
#include "wizard/core/id_page.h"
#include "wizard/core/wait_operation.h"
#include "tests/support/case_names.h"

namespace ulvo::wizard {
namespace {

using namespace std::chrono_literals;

// One run of the wizard's first pages, bound to the built libraries.
struct Wizard {
    ui::StringTable strings = wizardTable();
    ui::Messages messages{strings};
    ui::MessageRecorder recorder{messages};
    AP_data data;
    ApLibraries libraries{{KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY}};
    IdPage idPage;

    // The custom wizard, or the one whose title is given.
    explicit Wizard(const char* title = kCustomTitle)
        : idPage{data, libraries, messages, strings, machineStartFacts(title)} {}

    // The wait dialog for CurrentOperation, its timer ticking until the operation ends.
    void runWaitDialog() {
        // Each call builds a fresh operation that reads the CurrentOperation that scan() or the
        // test left in data, so that kind must be set before this runs. load() comes before the
        // first tick.
        WaitOperation operation(data, libraries);
        operation.load();
        // The dialog's timer is stood in for by polling tick() every 20 ms until it reports the
        // end. If 60 seconds pass first, the ASSERT returns from this helper only, and the caller
        // goes on to check what data holds.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!operation.tick()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the operation did not end";
            std::this_thread::sleep_for(20ms);
        }
    }
    // Drives the page the way a user would. The page must show, then the ID and password are
    // typed, and Scan must be enabled before it is pressed. The wait dialog then runs the
    // operation that scan() chose, and afterScan() picks the next page from the result. The
    // default password is the one the lab's access point accepts.
    IdPage::Next scan(const std::string& id, const std::string& password = "ravelk") {
        EXPECT_EQ(idPage.load(), IdPage::Load::kShow);
        idPage.idChanged(id);
        idPage.passwordChanged(password);
        EXPECT_TRUE(idPage.scanEnabled());
        idPage.scan();
        runWaitDialog();
        return idPage.afterScan();
    }
};

// The card's adapter with a fixed address, in place of its lease.
void givePcAddress(const std::string& address, const std::string& mask) {
    // Reads every adapter, changes only the card's, and writes the whole list back. Both MACs go
    // through macText, so the comparison does not depend on how the bytes are formatted.
    std::vector<plat::iphlp::AdapterConfig> adapters;
    ASSERT_TRUE(plat::iphlp::readAdapterConfig(&adapters));
    bool found = false;
    for (plat::iphlp::AdapterConfig& adapter : adapters) {
        if (plat::iphlp::macText(adapter.mac) != plat::iphlp::macText({0x00, 0x5a, 0x3c, 0x11, 0x22, 0x33})) continue;
        // With DHCP off and exactly one address and mask, the subnet tests below control which
        // network the wizard believes the PC is on.
        adapter.dhcp = false;
        adapter.addresses = {{address, mask}};
        found = true;
    }
    // No adapter with the card's MAC means the lab is not as these tests expect, so the test stops
    // before writing anything.
    ASSERT_TRUE(found);
    ASSERT_TRUE(plat::iphlp::writeAdapterConfig(adapters));
}

// Each test starts the lab, then runs the wizard inside runInChild. Lab logs and state are checked
// from outside after the child returns.
class IdPageScan : public ulvo::test::LabTest {
protected:
    void SetUp() override { startLab(); }
};

// With the lab as it starts, the page comes up already filled in. A scan by that ID reaches the
// mode page, with access point 1's settings downloaded and no message box shown.
TEST_F(IdPageScan, FindsTheCardsAccessPointByIdAndDownloads) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard wizard;
        ASSERT_EQ(wizard.idPage.load(), IdPage::Load::kShow);
        EXPECT_EQ(wizard.idPage.idText(), "3a0b07");  // the card's access point
        EXPECT_EQ(wizard.idPage.passwordText(), "ravelk");
        EXPECT_TRUE(wizard.idPage.scanEnabled());
        EXPECT_EQ(wizard.scan("3a0b07"), IdPage::Next::kModePage);
        const AP_data& data = wizard.data;
        EXPECT_EQ(data.ApAddress, lab().address(1));
        EXPECT_EQ(data.FirmwareVersion, 380);
        EXPECT_FALSE(data.ApMacAddress.empty());
        EXPECT_EQ(data.ConnectionMode, 0);
        EXPECT_EQ(data.LoadedConnectionMode, 0);
        EXPECT_EQ(data.NetworkName, "3a0b07");
        EXPECT_EQ(data.Channel, 11);
        EXPECT_EQ(data.SetupPassword, "ravelk");
        EXPECT_FALSE(data.WepKeyEdited);
        EXPECT_TRUE(wizard.recorder.shown.empty());
    }));
}

TEST_F(IdPageScan, FindsItByATypedAddressInOneForm) {
    // The access point's name now carries a different ID. So the ApId checked below can only have
    // been read back from the host at the typed address.
    lab().ctl("ap set 1", "sysName=TVRA-M480 0a0b0c");
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard wizard;
        // The last octet is typed with a leading zero. The page still treats the text as an
        // address, runs ScanByIp, and reaches the access point at address 1.
        EXPECT_EQ(wizard.scan(lab().subnet() + ".01"), IdPage::Next::kModePage);
        EXPECT_EQ(wizard.data.CurrentOperation, OperationKind::ScanByIp);
        EXPECT_EQ(wizard.data.ApAddress, lab().address(1));
        EXPECT_EQ(wizard.data.ApId, "0a0b0c");
        EXPECT_EQ(wizard.data.FirmwareVersion, 380);
        EXPECT_EQ(wizard.data.NetworkName, "3a0b07");
    }));
    // Every exchange went to the one host the typed text names.
    EXPECT_NE(lab().ctl("snmp log 1").find("GET"), std::string::npos);
}

// The wait dialog's message and caption for each operation, as string numbers; each
// operation then runs to its end against the lab.
TEST_F(IdPageScan, TheWaitDialogNamesEachOperation) {
    // label and caption are string numbers. ScanByIp shares ScanById's pair.
    const struct {
        OperationKind kind;
        int label, caption;
    } cases[] = {
        {OperationKind::ScanById, 2004, 36}, {OperationKind::Upload, 2014, 37},       {OperationKind::LinkTest, 2019, 3007},
        {OperationKind::ExitPause, 2030, 38}, {OperationKind::ChangeAddress, 2036, 14}, {OperationKind::ScanByIp, 2004, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Each kind runs in its own child, so no data or library state carries from one case to
        // the next.
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            Wizard wizard;
            // ID and address point at access point 1 so that every kind, not only the scans, has
            // something to run against until its end.
            wizard.data.ApId = "3a0b07";
            wizard.data.ApAddress = lab().address(1);
            wizard.data.CurrentOperation = c.kind;
            WaitOperation operation(wizard.data, wizard.libraries);
            operation.load();
            // Both numbers are already set after load(), before the first tick.
            EXPECT_EQ(operation.label(), c.label);
            EXPECT_EQ(operation.caption(), c.caption);
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (!operation.tick()) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the operation did not end";
                std::this_thread::sleep_for(20ms);
            }
        }));
    }
}

// The link test succeeds on an average above 0; a link without quality fails it with -1.
TEST_F(IdPageScan, TheLinkTestWantsAnAverageAboveZero) {
    const struct {
        const char* world;
        bool succeeded;
        int32_t error;
    } cases[] = {{"ap set 1 quality=30", true, 0}, {"world set card.port 5", false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        // The world command is sent outside the child and never undone. The second case therefore
        // runs with both commands applied.
        lab().ctl(c.world);
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            Wizard wizard;
            // The 77 is preset so that the expected 0 or -1 proves the link test wrote ErrorCode
            // itself.
            wizard.data.ErrorCode = 77;
            wizard.data.CurrentOperation = OperationKind::LinkTest;
            wizard.runWaitDialog();
            EXPECT_EQ(wizard.data.LinkTestSucceeded, c.succeeded);
            EXPECT_EQ(wizard.data.ErrorCode, c.error);
        }));
    }
}

// The wizards know firmware up to 3.83: on every road that finds the access point, in both
// wizards, 3.83 downloads and 3.84 is refused with code 10 before anything is downloaded.
TEST_F(IdPageScan, TheFirmwareGateLetsThrough383AndRefuses384OnEveryRoad) {
    enum class Road { kFound, kFoundSettable, kTypedAddress };
    const struct {
        const char* story;
        const char* wizard;
        Road road;
    } roads[] = {
        {"custom, found by ID", kCustomTitle, Road::kFound},
        {"custom, found by ID with a settable address", kCustomTitle, Road::kFoundSettable},
        {"custom, at a typed address", kCustomTitle, Road::kTypedAddress},
        {"basic, found by ID", kBasicTitle, Road::kFound},
        {"basic, found by ID with a settable address", kBasicTitle, Road::kFoundSettable},
    };
    const struct {
        const char* firmware;
        int16_t version;
        bool passes;
    } versions[] = {{"3.83", 383, true}, {"3.84", 384, false}};
    // The PC sits at address 200 on a /24 for every road, so access point 1 is always on the PC's
    // subnet and no address change happens.
    givePcAddress(lab().address(200), "255.255.255.0");
    for (const auto& r : roads) {
        // Flags 1 gives the "settable address" roads. Every road sets the flag, so one road's
        // setting never leaks into the next.
        lab().ctl(r.road == Road::kFoundSettable ? "mgmt fault 1 flags 1" : "mgmt fault 1 flags 0");
        for (const auto& v : versions) {
            SCOPED_TRACE(std::string(r.story) + ", firmware " + v.firmware);
            // The description's later words name other parts; the version is the word after the model.
            lab().ctl({"ap", "set", "1", std::string("firmware=V") + v.firmware,
                       std::string("sysDescr=TVRA-M470 V") + v.firmware + " rev 1.0"});
            // Clears the request log so the check after the child sees only this run's requests.
            lab().ctl("snmp log 1 clear");
            EXPECT_TRUE(ulvo::test::runInChild([&] {
                Wizard wizard(r.wizard);
                wizard.data.ErrorCode = 77;
                // The typed-address road types access point 1's address. The other roads type the
                // ID, which makes the page choose a scan by ID.
                const std::string typed = r.road == Road::kTypedAddress ? lab().address(1) : "3a0b07";
                const IdPage::Next next = wizard.scan(typed);
                EXPECT_EQ(wizard.data.FirmwareVersion, v.version);
                if (v.passes) {
                    EXPECT_EQ(next, IdPage::Next::kModePage);
                    EXPECT_TRUE(wizard.data.ScanSucceeded);
                    EXPECT_EQ(wizard.data.NetworkName, "3a0b07") << "downloaded";
                    EXPECT_TRUE(wizard.recorder.shown.empty());
                } else {
                    EXPECT_EQ(next, IdPage::Next::kStay);
                    EXPECT_FALSE(wizard.data.ScanSucceeded);
                    EXPECT_EQ(wizard.data.ErrorCode, 10);
                    EXPECT_EQ(wizard.recorder.textNumbers(), (std::vector<int>{2044}));
                    // The refusal box carries ErrorCode 10 in data but shows no "Error Code" text,
                    // unlike the scan-failure boxes below.
                    EXPECT_EQ(wizard.recorder.shown[0].text.find("Error Code"), std::string::npos);
                    EXPECT_TRUE(wizard.data.NetworkName.empty()) << "downloaded";
                }
            }));
            if (!v.passes) {
                // Checked from outside after the child ends. The log must hold no request for that
                // object identifier, which the failure message ties to reading a chunk.
                EXPECT_EQ(lab().ctl("snmp log 1").find("59876.2.2.1.1"), std::string::npos) << "a chunk was read";
            }
        }
    }
}

// What each operation keeps from an earlier failure: the result flags and the MAC address
// of an earlier run, and an ErrorCode no one cleared (77). The kind's own flag starts true;
// ErrorCode changes only where a library writes it or the operation sets a code; a scan by
// ID replaces the MAC address, even by nothing, and a scan at an address reads none.
TEST_F(IdPageScan, AnOperationKeepsFromAnEarlierFailureOnlyWhatItShould) {
    lab().ctl("ap set 1 mac=00:5d:4c:3a:0b:07");  // the ID stays 3a0b07
    // One operation per case, each from a stale state. Only ScanById and ScanByIp share
    // ScanSucceeded, and ChangeAddress has no case here.
    struct Case {
        const char* story;
        OperationKind kind;
        const char* world;     // lab command before the run, "" for none
        bool downloadFirst;    // the library holds the access point's image
        const char* address;   // ApAddress: "ap" for the access point's, else as given
        const char* password;  // CurrentSetupPassword
        bool succeeded;        // the kind's own flag afterwards
        int32_t error;
        const char* mac;
    } const cases[] = {
        {"a scan by ID", OperationKind::ScanById, "", false, "", "ravelk", true, 0, "00-5D-4C-3A-0B-07"},
        {"a scan by ID whose MAC read fails", OperationKind::ScanById, "snmp fault 1 type integer ifPhysAddress.1",
         false, "", "ravelk", true, 0, ""},
        {"a scan at an address", OperationKind::ScanByIp, "", false, "ap", "ravelk", true, 77, "stale-mac"},
        {"a scan at an address nobody answers", OperationKind::ScanByIp, "", false, "99", "ravelk", false, 3,
         "stale-mac"},
        {"a scan at an address with a wrong password", OperationKind::ScanByIp, "", false, "ap", "wrong", false, 4,
         "stale-mac"},
        {"an upload", OperationKind::Upload, "", true, "ap", "ravelk", true, 77, "stale-mac"},
        {"an upload the access point refuses", OperationKind::Upload, "", true, "ap", "wrong", false, -1,
         "stale-mac"},
        {"a link test", OperationKind::LinkTest, "ap set 1 quality=30", false, "ap", "ravelk", true, 0, "stale-mac"},
        {"the closing pause", OperationKind::ExitPause, "", false, "ap", "ravelk", false, 77, "stale-mac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // The MAC-read case injects a lab fault. Clearing first keeps it from reaching the cases
        // after it.
        lab().ctl("snmp fault 1 clear");
        if (*c.world != '\0') lab().ctl(c.world);
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            Wizard wizard;
            AP_data& d = wizard.data;
            // An upload needs an image in the library, so the right password and access point 1's
            // address are used to download one before the case's own password is set.
            if (c.downloadFirst) {
                d.CurrentSetupPassword = "ravelk";
                d.LocalIpAddress = IpStringToArray(lab().address(1));
                ASSERT_TRUE(DownloadApConfig(d, wizard.libraries, 0));
            }
            d.ApId = "3a0b07";
            const std::string address = c.address;
            // "ap" gives access point 1's address, "" gives an empty address, and a number n gives
            // lab().address(n). For example, "99" gives address 99, where nothing answers.
            d.ApAddress = address == "ap" ? lab().address(1) : address.empty() ? "" : lab().address(std::stoi(address));
            d.CurrentSetupPassword = c.password;
            // Every flag false, ErrorCode 77 and a stale MAC, so any change seen afterwards was
            // made by this operation.
            d.ScanSucceeded = d.UploadSucceeded = d.LinkTestSucceeded = d.ChangeAddressSucceeded = false;
            d.ErrorCode = 77;
            d.ApMacAddress = "stale-mac";
            d.CurrentOperation = c.kind;
            wizard.runWaitDialog();
            // Upload maps to UploadSucceeded, LinkTest to LinkTestSucceeded, and both scans to
            // ScanSucceeded. ExitPause has no flag, so its succeeded column goes unchecked.
            const bool* own = c.kind == OperationKind::Upload     ? &d.UploadSucceeded
                              : c.kind == OperationKind::LinkTest ? &d.LinkTestSucceeded
                              : c.kind == OperationKind::ExitPause ? nullptr
                                                                   : &d.ScanSucceeded;
            if (own != nullptr) EXPECT_EQ(*own, c.succeeded);
            // Every flag other than the kind's own must still be false.
            for (const bool* flag : {&d.ScanSucceeded, &d.UploadSucceeded, &d.LinkTestSucceeded, &d.ChangeAddressSucceeded}) {
                if (flag != own) EXPECT_FALSE(*flag) << "another operation's flag";
            }
            EXPECT_EQ(d.ErrorCode, c.error);
            EXPECT_EQ(d.ApMacAddress, c.mac);
        }));
    }
    // Clears again after the loop so later tests do not inherit the last injected fault.
    lab().ctl("snmp fault 1 clear");
}

TEST_F(IdPageScan, NoAccessPointAnswersTheId) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard wizard;
        // No access point has this ID. The single box is 2005, with the socket-level code appended
        // after a line break.
        EXPECT_EQ(wizard.scan("123456"), IdPage::Next::kStay);
        ASSERT_EQ(wizard.recorder.shown.size(), 1u);
        EXPECT_EQ(wizard.recorder.shown[0].textNumber, 2005);
        EXPECT_NE(wizard.recorder.shown[0].text.find("\r\nError Code : 10060"), std::string::npos)
            << wizard.recorder.shown[0].text;
        // Nothing answers at a typed address either: the page stays with its own box.
        Wizard byAddress;
        // For an address that nothing answers, the page fails with ErrorCode 3 and box 2056 under
        // title 33, not with the by-ID box.
        EXPECT_EQ(byAddress.scan(lab().address(99)), IdPage::Next::kStay);
        EXPECT_FALSE(byAddress.data.ScanSucceeded);
        EXPECT_EQ(byAddress.data.ErrorCode, 3);
        EXPECT_EQ(byAddress.recorder.textNumbers(), (std::vector<int>{2056}));
        EXPECT_EQ(byAddress.recorder.shown[0].titleNumber, 33);
    }));
}

TEST_F(IdPageScan, AWrongPasswordFailsTheDownload) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard byId;
        // The same wrong password gives different codes on the two roads: 3 with box 2043 by ID,
        // and 4 with box 2034 under title 34 at an address.
        EXPECT_EQ(byId.scan("3a0b07", "wrong"), IdPage::Next::kStay);
        EXPECT_EQ(byId.data.ErrorCode, 3);
        ASSERT_EQ(byId.recorder.textNumbers(), (std::vector<int>{2043}));
        EXPECT_NE(byId.recorder.shown[0].text.find("Entered Password is probably wrong.\r\nError Code : 3"),
                  std::string::npos);
        Wizard byAddress;
        EXPECT_EQ(byAddress.scan(lab().address(1), "wrong"), IdPage::Next::kStay);
        EXPECT_EQ(byAddress.data.ErrorCode, 4);
        EXPECT_EQ(byAddress.recorder.textNumbers(), (std::vector<int>{2034}));
        EXPECT_EQ(byAddress.recorder.shown[0].titleNumber, 34);
    }));
}

TEST_F(IdPageScan, AnAccessPointOnAnotherSubnetGetsATemporaryAddress) {
    givePcAddress(lab().address(200), "255.255.255.128");
    lab().ctl("mgmt fault 1 flags 1");
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard wizard;
        EXPECT_EQ(wizard.scan("3a0b07"), IdPage::Next::kChangeIpPage);
        EXPECT_EQ(wizard.data.ErrorCode, 2);
        EXPECT_TRUE(wizard.recorder.shown.empty());
        EXPECT_EQ(wizard.data.PcSubnetMask, "255.255.255.128");

        ChangeIpPage page(wizard.data, wizard.libraries, wizard.messages);
        page.load();
        // The page offers 201 as the new last octet.
        EXPECT_EQ(page.octet(3), "201");
        ASSERT_EQ(page.ok(), ChangeIpPage::Ok::kRunWait);
        wizard.runWaitDialog();
        // After the change the wizard downloads from the new address, so reaching the mode page
        // also proves that download worked.
        EXPECT_EQ(page.afterChange(), ChangeIpPage::Next::kModePage);
        EXPECT_EQ(wizard.data.ApAddress, lab().address(201));
        EXPECT_EQ(wizard.data.NetworkName, "3a0b07");  // downloaded from the new address
        EXPECT_TRUE(wizard.recorder.shown.empty());
    }));
    // From outside the child, the lab confirms the access point now answers at address 201 and
    // logged the set-ip request.
    EXPECT_NE(lab().ctl("ap show 1").find("address=" + lab().address(201)), std::string::npos);
    EXPECT_NE(lab().ctl("mgmt log").find("event=set-ip ap=1 from=" + lab().address(1) + " to=" + lab().address(201)),
              std::string::npos);
}

TEST_F(IdPageScan, AnAccessPointOnThePcsSubnetKeepsItsAddress) {
    // On a /24, .200 and .1 share a network, so the scan goes straight to the mode page and the
    // lab must log no set-ip event.
    givePcAddress(lab().address(200), "255.255.255.0");
    lab().ctl("mgmt fault 1 flags 1");
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard wizard;
        EXPECT_EQ(wizard.scan("3a0b07"), IdPage::Next::kModePage);
        EXPECT_EQ(wizard.data.ApAddress, lab().address(1));
    }));
    EXPECT_EQ(lab().ctl("mgmt log").find("event=set-ip"), std::string::npos) << "the password went out";
}

TEST_F(IdPageScan, AFailedAddressChangeLeavesThePageWithItsBox) {
    givePcAddress(lab().address(200), "255.255.255.128");
    lab().ctl("mgmt fault 1 flags 1");
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard wizard;
        EXPECT_EQ(wizard.scan("3a0b07"), IdPage::Next::kChangeIpPage);
        // Set after the scan, so the scan itself succeeded. Only the address change sees the wrong
        // password.
        wizard.data.CurrentSetupPassword = "wrong";  // refused by the access point
        ChangeIpPage page(wizard.data, wizard.libraries, wizard.messages);
        page.load();
        ASSERT_EQ(page.ok(), ChangeIpPage::Ok::kRunWait);
        wizard.runWaitDialog();
        EXPECT_EQ(page.afterChange(), ChangeIpPage::Next::kStay);
        EXPECT_EQ(wizard.recorder.textNumbers(), (std::vector<int>{2037}));
        // A refused change leaves ApAddress at the old address, and the only box shown is 2037.
        EXPECT_EQ(wizard.data.ApAddress, lab().address(1));
    }));
}

// ends says whether the page load ends the program; osIndex is the index the start-up stores for
// that system.
struct AdministratorCase {
    std::string windows;
    bool ends;
    int16_t osIndex;  // as the start-up finds the machine
};

class AdministratorCheck : public ulvo::test::LabTest, public ::testing::WithParamInterface<AdministratorCase> {};

TEST_P(AdministratorCheck, EndsTheWizardFromWindows2000OnWithoutWriteAccess) {
    // This fixture has no SetUp, so each case starts the lab itself with its own system.
    startLab({.windows = GetParam().windows});
    plat::MachineFacts facts = plat::machineFacts();
    // Machine facts are rewritten before the child starts, so the wizard's start-up sees the
    // machine as not writable.
    facts.localMachineWritable = false;
    plat::writeMachineFacts(facts);
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Wizard wizard;
        const IdPage::Load load = wizard.idPage.load();
        // Only 2000 and XP end the wizard with box 2064, after which a close request leaves. NT 4
        // and 98 go on with no box.
        EXPECT_EQ(load == IdPage::Load::kEndProgram, GetParam().ends);
        EXPECT_EQ(wizard.data.OsIndex, GetParam().osIndex);
        EXPECT_EQ(wizard.recorder.textNumbers(), GetParam().ends ? std::vector<int>{2064} : std::vector<int>{});
        if (GetParam().ends) {
            EXPECT_EQ(wizard.idPage.closeRequested(), IdPage::Close::kLeave);
        }
    }));
}

// Cases are named after their system, for example "Windows2000".
INSTANTIATE_TEST_SUITE_P(Systems, AdministratorCheck,
                         ::testing::Values(AdministratorCase{"2000", true, 4}, AdministratorCase{"xp", true, 5},
                                           AdministratorCase{"nt4", false, 3}, AdministratorCase{"98", false, 1}),
                         ulvo::test::namedBy([](const AdministratorCase& c) { return "Windows" + c.windows; }));

}  // namespace
}  // namespace ulvo::wizard
