// The basic wizard from end to end against the lab: the ID page, the scan and download,
// the mode page, the phone-line or DSL page through entry and review, the confirmation
// page's upload and the finish page's report; then the access point dials with the new
// account, or its PPPoE login goes through where the provider refused it before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "src/kavrel/kavrel.h"
#include "tests/support/lab_test.h"
#include "tests/wizard_custom/wizard_run.h"
#include "wizard/basic/account_page.h"
#include "wizard/basic/basic_mode_page.h"
#include "wizard/custom/closing_pages.h"

namespace {

using namespace std::chrono_literals;
using ostrel::Page;
using ostrel_test::WizardRun;
using quenby::AccountKind;
namespace box = quenby::account_box;

// The basic wizard's pages of one run, each on boxes without a display.
struct BasicRun : WizardRun {
    BasicRun() : WizardRun(ulvo::wizard::kBasicTitle) {}

    // The mode page: a mode and a channel; the key as downloaded unless one is typed.
    void modePage(int mode, int channelPosition, const std::string& typedKey = "") {
        quenby::BasicModePage page(services);
        add(page.keyField(), 0, quenby::kKeyBoxLimit);
        page.bindFields();
        page.load();
        EXPECT_TRUE(page.controls().phoneShown) << "the lab's access point has the modem";
        page.optionClicked(mode);
        page.channelSelected(channelPosition);
        if (!typedKey.empty()) retype(page.keyField().box(0), typedKey);
        ASSERT_TRUE(page.controls().nextEnabled);
        ASSERT_TRUE(page.next()) << ::testing::PrintToString(recorder.textNumbers());
        boxes.clear();
    }

    // An account page: its entry state with the values typed, NEXT, then the review state
    // that NEXT leaves for the confirmation page.
    void accountPage(AccountKind kind, const std::vector<std::string>& text1, const std::string& dns1) {
        {
            quenby::AccountPage page(services, kind);
            addBoxes(page, kind);
            page.bindFields();
            page.load();
            for (size_t i = 0; i < text1.size(); ++i) retype(page.text1().box(static_cast<int>(i)), text1[i]);
            const ulvo::wizard::IpOctets o = ulvo::wizard::IpStringToArray(dns1);
            for (int i = 0; i < 4; ++i) retype(page.text2().box(i), std::to_string(o[static_cast<size_t>(i)]));
            ASSERT_TRUE(page.controls().nextEnabled);
            ASSERT_TRUE(page.next()) << ::testing::PrintToString(recorder.textNumbers());
            boxes.clear();
        }
        quenby::AccountPage review(services, kind);
        addBoxes(review, kind);
        review.bindFields();
        review.load();
        ASSERT_TRUE(review.controls().review);
        ASSERT_TRUE(review.next());
        boxes.clear();
    }

    void addBoxes(quenby::AccountPage& page, AccountKind kind) {
        const auto& limits = box::limits(kind);
        for (size_t i = 0; i < limits.size(); ++i) add(page.text1(), static_cast<int>(i), limits[i]);
        for (int i = 0; i < box::kOctets; ++i) add(page.text2(), i, box::kOctetLimit);
    }

    // UPLOAD, then FINISH with the report in folder.
    void uploadAndFinish(const std::filesystem::path& folder) {
        ostrel::ConfirmPage confirm(services);
        ASSERT_TRUE(confirm.upload()) << ::testing::PrintToString(recorder.textNumbers());
        ostrel::FinishPage finish(services);
        finish.cardFollowUp();
        finish.finish(folder, std::chrono::system_clock::now());
    }
};

class BasicWizardLab : public ulvo::test::LabTest {
protected:
    void SetUp() override {
        startLab();
        reports = std::filesystem::temp_directory_path() / ("quenby-e2e-" + std::to_string(getpid()));
        std::filesystem::create_directories(reports);
    }
    void TearDown() override {
        std::filesystem::remove_all(reports);
        LabTest::TearDown();
    }
    std::string shows(const std::string& command, const std::string& key) {
        const std::string shown = "\n" + lab().ctl(command);
        const size_t at = shown.find("\n" + key + "=");
        if (at == std::string::npos) return "";
        const size_t from = at + key.size() + 2;
        return shown.substr(from, shown.find('\n', from) - from);
    }
    // Waits for the modem or the PPPoE link to settle on one of the values (a generous
    // bound: the lab's steps are 5 ms apart).
    std::string awaitModem(const std::string& key, const std::vector<std::string>& settled) {
        std::string value;
        for (int i = 0; i < 3000; ++i) {
            value = shows("modem show 1", key);
            if (std::find(settled.begin(), settled.end(), value) != settled.end()) return value;
            std::this_thread::sleep_for(10ms);
        }
        return value;
    }
    std::string report() {
        std::ifstream in(reports / "3a0b07conf", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::filesystem::path reports;
};

TEST_F(BasicWizardLab, ThePhoneRoadGivesTheModemTheNewAccount) {
    // A cable-modem access point whose provider takes one dial-up account.
    lab().ctl("ap set 1 mode=2 channel=6 ispUser=dialer ispPassword=dial-pw");
    lab().ctl("modem set 1 step 5");

    EXPECT_TRUE(ulvo::test::runInChild([&] {
        BasicRun run;
        run.scan();
        EXPECT_EQ(run.data.ConnectionMode, 1);
        run.modePage(0, 2, "k3y01");
        EXPECT_EQ(run.pages.back(), Page::kPhoneMode);
        run.accountPage(AccountKind::kPhone, {"dialer", "dial-pw", "dial-pw", "0312,34", "", "300"}, "192.168.9.53");
        EXPECT_EQ(run.pages.back(), Page::kConfirm);
        run.uploadAndFinish(reports);
    })) << lab().labOutput();

    EXPECT_EQ(shows("ap show 1", "mode"), "1");
    EXPECT_EQ(shows("ap show 1", "channel"), "7");
    EXPECT_EQ(shows("ap show 1", "key"), "k3y01");
    EXPECT_EQ(shows("ap show 1", "imageChecksumValid"), "1");
    EXPECT_EQ(shows("modem show 1", "account"), "dialer");

    const std::string ap = lab().address(1);
    ASSERT_EQ(ForcedModemConnect(ap.c_str(), 1), 0);
    EXPECT_EQ(awaitModem("state", {"connected"}), "connected") << "the provider takes only its account";
    EXPECT_EQ(shows("modem show 1", "user"), "dialer");
    EXPECT_EQ(shows("modem show 1", "phone1"), "0312C34") << "the number in the dial-string code";
    // Hung up and dialled again from the lab's side, as a connect command alone.
    ASSERT_EQ(ForcedModemConnect(ap.c_str(), 0), 0);
    ASSERT_EQ(awaitModem("state", {"idle"}), "idle");
    lab().ctl("modem dial 1");
    EXPECT_EQ(awaitModem("state", {"connected"}), "connected");
    EXPECT_EQ(shows("modem show 1", "user"), "dialer");

    // The report of the basic wizard: no network-name line.
    const std::string text = report();
    EXPECT_NE(text.find("\r\nAccess Point ID: 3a0b07\r\nEncryption Key: ********\r\nSetup Password: ********\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Network Name"), std::string::npos);
}

TEST_F(BasicWizardLab, TheDslRoadBringsPppoeUpAndKeepsTheDownloadedKey) {
    // A phone-mode access point with a full-length key; the provider takes one PPPoE account.
    lab().ctl("ap set 1 mode=1 key=0x1a2b3c4d5e ispUser=user@isp ispPassword=pppoe-pw");
    lab().ctl("modem set 1 step 5");
    lab().ctl("pppoe 1 up");
    ASSERT_EQ(awaitModem("pppoe", {"1"}), "1") << "no account yet: the login is refused";

    EXPECT_TRUE(ulvo::test::runInChild([&] {
        BasicRun run;
        run.scan();
        EXPECT_EQ(run.data.WepKey, "0x1a2b3c4d5e");
        run.modePage(4, 3);
        EXPECT_EQ(run.pages.back(), Page::kDslMode);
        // As an access point configured to connect neither always nor on demand would hand
        // it out; the list names no such item, and the user picks none.
        run.data.PppoeConnectMode = 2;
        run.accountPage(AccountKind::kDsl, {"user@isp", "pppoe-pw", "pppoe-pw"}, "10.0.0.53");
        EXPECT_EQ(run.data.UploadedWepKey, "") << "nothing stored before UPLOAD";
        run.uploadAndFinish(reports);
        EXPECT_EQ(run.data.UploadedWepKey, "0x1a2b3c4d5e");
    })) << lab().labOutput();

    EXPECT_EQ(shows("ap show 1", "mode"), "5");
    EXPECT_EQ(shows("ap show 1", "channel"), "10");
    EXPECT_EQ(shows("ap show 1", "key"), "0x1a2b3c4d5e") << "the twelve characters came through whole";
    EXPECT_EQ(shows("modem show 1", "account"), "user@isp");
    lab().ctl("pppoe 1 up");
    EXPECT_EQ(awaitModem("pppoe", {"4"}), "4");

    // A fresh run reads the account back, and the PPPoE defaults the page never showed.
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        BasicRun run;
        run.scan();
        EXPECT_EQ(run.data.ConnectionMode, 4);
        EXPECT_EQ(run.data.PppoeAccountId, "user@isp");
        EXPECT_EQ(run.data.PppoePassword, "pppoe-pw");
        EXPECT_EQ(run.data.PppoeHangupSeconds, 600) << "a stored 0 went up as the 600 the page showed";
        EXPECT_EQ(run.data.PppoeConnectMode, 2) << "a connect mode no item names is kept";
        EXPECT_EQ(ulvo::wizard::IpArrayToString(run.data.Dns1), "10.0.0.53");
    }));
}

TEST_F(BasicWizardLab, ValuesTheLibraryRefusesAreNotUploaded) {
    lab().ctl("ap set 1 mode=2");
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        BasicRun run;
        run.scan();
        run.modePage(3, 0);
        EXPECT_EQ(run.pages.back(), Page::kConfirm);
        // A DHCP pool that does not fit the subnet, as an access point may hand it out.
        run.data.LocalSubnetMask = ulvo::wizard::IpStringToArray("255.255.255.248");
        run.data.DhcpPoolSize = 16;
        ostrel::ConfirmPage confirm(run.services);
        EXPECT_FALSE(confirm.upload());
        EXPECT_EQ(run.recorder.textNumbers().back(), 4034);
        EXPECT_EQ(run.pages.back(), Page::kConfirm) << "the page stays";
    })) << lab().labOutput();
    EXPECT_EQ(shows("ap show 1", "mode"), "2") << "nothing reached the access point";
}

}  // namespace
