// The custom wizard from end to end against the lab: the scan and download, the mode page
// and the parameter pages edited in each mode, the upload, and the access point then runs
// with the new values (and a fresh download reads them back).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/support/lab_test.h"
#include "tests/wizard_core/wizard_strings.h"
#include "tests/wizard_custom/model_boxes.h"
#include "tests/wizard_custom/wizard_run.h"
#include "ui/message_recorder.h"
#include "wizard/core/config_store.h"
#include "wizard/core/error_boxes.h"
#include "wizard/core/helpers.h"
#include "wizard/core/id_page.h"
#include "wizard/core/startup.h"
#include "wizard/core/wait_operation.h"
#include "wizard/custom/closing_pages.h"
#include "wizard/custom/mode_page.h"
#include "wizard/custom/parameter_page.h"

namespace {

using namespace std::chrono_literals;
using namespace ostrel;
using ostrel_test::WizardRun;
using ulvo::wizard::AP_data;

// Fixture for tests against the lab: SetUp starts the lab before each test, and apShows reads one
// value from the access point's settings as the lab control prints them.
class CustomWizardLab : public ulvo::test::LabTest {
protected:
    void SetUp() override { startLab(); }
    // Asks the lab for "ap show 1" and finds "\n" + key + "=", so only a key that follows a
    // newline matches; an absent key gives an empty string. For key "ssid", from = at + 4 + 2
    // skips the newline, the four letters and the '=', and the value runs to the next newline.
    std::string apShows(const std::string& key) {
        const std::string shown = lab().ctl("ap show 1");
        const size_t at = shown.find("\n" + key + "=");
        if (at == std::string::npos) return "";
        const size_t from = at + key.size() + 2;
        // With no newline after the value, find gives npos, the count wraps to a huge number, and
        // substr takes the rest of the text.
        return shown.substr(from, shown.find('\n', from) - from);
    }
};

TEST_F(CustomWizardLab, EditEachModeUploadAndTheAccessPointRunsWithIt) {
    // The report folder is named by this process's id, so runs in separate processes write to
    // separate folders; it is removed at the end.
    const std::string reports = (std::filesystem::temp_directory_path() / ("ostrel-e2e-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(reports);
    // One pass for each of the five connection modes, 0 to 4; the wizard stores and the access
    // point shows the mode as mode + 1, so mode 2 appears as 3.
    for (int16_t mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        const std::string name = "net-" + std::to_string(mode);
        const std::string key = "k3y0" + std::to_string(mode);
        // Each wizard run happens in a child process; the lab's output is printed only if the
        // child fails.
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            WizardRun run;
            run.scan();
            // The mode page: a mode, a channel, a key typed anew, a network name.
            ModePage modePage(run.services);
            ModeFields& f = modePage.fields();
            // The model boxes are added to the field groups before bindFields and load, so load
            // fills boxes that already exist.
            run.add(f.key, 0, mode_box::kKeyBoxLimit);
            run.add(f.system, 0, mode_box::kAdministratorLimit);
            run.add(f.system, 1, mode_box::kLocationLimit);
            run.add(f.password, 0, mode_box::kPasswordLimit);
            run.add(f.networkName, 0, mode_box::kNetworkNameLimit);
            modePage.bindFields();
            modePage.load();
            // These values come from the scan's download, before any edits are made.
            EXPECT_EQ(run.data.ModemInterfaceDescription.substr(0, 23), "V.90 Modem: MERLO HAVEN");
            EXPECT_EQ(run.data.ModemPresence, 1) << "the lab's access point has the modem";
            modePage.optionClicked(mode);
            modePage.channelSelected(2);
            WizardRun::retype(f.key.box(0), key);
            WizardRun::retype(f.networkName.box(0), name);
            WizardRun::retype(f.system.box(1), "lab bench " + std::to_string(mode));
            ASSERT_TRUE(modePage.controls().nextEnabled);
            // On failure, the message lists the text numbers of the boxes the wizard showed, which
            // tells which check refused the page.
            ASSERT_TRUE(modePage.next()) << ::testing::PrintToString(run.recorder.textNumbers());
            EXPECT_EQ(run.data.ApConfigMode, mode + 1);

            // The parameter pages of that mode.
            ParameterPage page(run.services);
            // The parameter page's boxes share the run's focus and are kept alive by run.boxes.
            ostrel_test::addModelBoxes(run.focus, page.fields(), run.boxes);
            page.bindFields();
            page.load();
            FieldGroup& dial = page.fields().text3;
            FieldGroup& pppoe = page.fields().text5;
            switch (mode) {
            case kModePhone:
                WizardRun::retype(dial.box(box::kDialAccount), "dialer");
                WizardRun::retype(dial.box(box::kDialPassword), "dial-pw");
                WizardRun::retype(dial.box(box::kDialConfirm), "dial-pw");
                // The comma is read back from the access point as C: "0312,34" comes back as
                // "0312C34".
                WizardRun::retype(dial.box(box::kPhone1), "0312,34");
                WizardRun::retype(dial.box(box::kDialHangup), "300");
                run.octets(page, box::kDialDnsFirst, "192.168.9.53");
                break;
            case kModeCable:
                page.staticClicked(true);
                run.octets(page, 0, "198.51.100.7");
                run.octets(page, 4, "255.255.255.0");
                run.octets(page, 8, "198.51.100.1");
                break;
            case kModeLan:
                page.staticClicked(true);
                run.octets(page, 0, "192.168.8.2");
                run.octets(page, 8, "192.168.8.1");
                break;
            case kModeLocal:
                run.octets(page, 0, "192.168.7.1");
                WizardRun::retype(page.fields().text2.box(box::kPoolSize), "20");
                // The lease is typed as 30 and read back as 1800 seconds, which is 30 × 60.
                WizardRun::retype(page.fields().text2.box(box::kLease), "30");
                break;
            case kModePppoe:
                WizardRun::retype(pppoe.box(box::kPppoeAccount), "user@isp");
                WizardRun::retype(pppoe.box(box::kPppoePassword), "pppoe-pw");
                WizardRun::retype(pppoe.box(box::kPppoeConfirm), "pppoe-pw");
                page.connectModeSelected(1);
                WizardRun::retype(pppoe.box(box::kPppoeHangup), "120");
                WizardRun::retype(pppoe.box(box::kServiceName), "svc");
                break;
            }
            ASSERT_TRUE(page.controls().forwardEnabled);
            ASSERT_TRUE(page.next()) << ::testing::PrintToString(run.recorder.textNumbers());

            // Confirmation, upload, finish.
            ConfirmPage confirm(run.services);
            // The upload must succeed before finish writes its report block, stamped with the
            // current time, into the report folder.
            ASSERT_TRUE(confirm.upload()) << ::testing::PrintToString(run.recorder.textNumbers());
            FinishPage finish(run.services);
            finish.finish(reports, std::chrono::system_clock::now());
        })) << lab().labOutput();

        // These checks run in the parent after the child ends, so they see what the access point
        // holds after the upload.
        EXPECT_EQ(apShows("ssid"), name);
        EXPECT_EQ(apShows("key"), key);
        EXPECT_EQ(apShows("mode"), std::to_string(mode + 1));
        // The access point must report a valid image checksum after taking the new values.
        EXPECT_EQ(apShows("imageChecksumValid"), "1");

        // A fresh run reads the new values back.
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            WizardRun run;
            run.scan();
            const AP_data& d = run.data;
            EXPECT_EQ(d.ConnectionMode, mode);
            EXPECT_EQ(d.NetworkName, name);
            EXPECT_EQ(d.SystemLocation, "lab bench " + std::to_string(mode));
            using ulvo::wizard::IpArrayToString;
            switch (mode) {
            case kModePhone:
                EXPECT_EQ(d.DialAccountId, "dialer");
                EXPECT_EQ(d.DialPassword, "dial-pw");
                EXPECT_EQ(d.PhoneNumber1, "0312C34");
                EXPECT_EQ(d.DialHangupSeconds, 300);
                EXPECT_EQ(IpArrayToString(d.Dns1), "192.168.9.53");
                break;
            case kModeCable:
                EXPECT_TRUE(d.StaticWanIp);
                EXPECT_EQ(IpArrayToString(d.WanIpAddress), "198.51.100.7");
                EXPECT_EQ(IpArrayToString(d.DefaultRouter), "198.51.100.1");
                break;
            case kModeLan:
                EXPECT_TRUE(d.StaticLanIp);
                EXPECT_EQ(IpArrayToString(d.LocalIpAddress), "192.168.8.2");
                EXPECT_EQ(IpArrayToString(d.DefaultRouter), "192.168.8.1");
                break;
            case kModeLocal:
                EXPECT_EQ(IpArrayToString(d.LocalIpAddress), "192.168.7.1");
                EXPECT_EQ(d.DhcpPoolSize, 20);
                EXPECT_EQ(d.DhcpLeaseSeconds, 1800);
                break;
            case kModePppoe:
                EXPECT_EQ(d.PppoeAccountId, "user@isp");
                EXPECT_EQ(d.PppoePassword, "pppoe-pw");
                EXPECT_EQ(d.PppoeConnectMode, 1);
                EXPECT_EQ(d.PppoeHangupSeconds, 120);
                EXPECT_EQ(d.PppoeServiceName, "svc");
                break;
            }
        }));
    }
    // One report block per upload, in the report folder.
    const std::filesystem::path report = std::filesystem::path(reports) / "3a0b07conf";
    ASSERT_TRUE(std::filesystem::exists(report));
    std::ifstream in(report, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t blocks = 0;
    // The search restarts one character past each match, so every header is counted exactly once;
    // five uploads give five blocks.
    for (size_t at = text.find("Uploaded Configuration:"); at != std::string::npos;
         at = text.find("Uploaded Configuration:", at + 1)) {
        ++blocks;
    }
    EXPECT_EQ(blocks, 5u);
    // The last upload's block shows the network name net-4 and only stars for the key, with CRLF
    // line ends.
    EXPECT_NE(text.find("Network Name (SSID): net-4\r\nEncryption Key: ********\r\n"), std::string::npos);
    std::filesystem::remove_all(reports);
}

}  // namespace
