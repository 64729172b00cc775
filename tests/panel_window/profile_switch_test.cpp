// CONNECT switches the card to the profile with the lab and a moved clock: the lease is
// released, the profile selected one second later, the link awaited for up to ten
// one-second rounds, and every road ends with the lease renewed.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "panel/window/profile_dialog.h"
#include "panel/window/texts.h"
#include "panel/window/tool_box.h"
#include "platform/clock.h"
#include "tests/panel_window/window_fixture.h"
#include "ui/clock_timer.h"
#include "ui/dialog_support.h"

namespace wlumora_test {
namespace {

using namespace std::chrono_literals;
using namespace wlumora;

class ProfileSwitchTest : public WindowTest {
protected:
    void SetUp() override {
        ulvo::test::LabMachine& machine = startMachine();
        machine.ctl("world set ap.1.ssid office-net ap.1.key ofc01");
        machine.ctl("ap add ssid=street-net key=st001");
    }
    void TearDown() override {
        dialog_.reset();
        WindowTest::TearDown();
    }

    // The profile in use before the switch, as the panel last read it.
    void useProfile(int number) {
        ASSERT_EQ(SelAccessPointList(number), 0);
        owner().reread();
        ASSERT_EQ(owner().currentProfile(), number);
    }

    void connect(int slot) {
        dialog_ = std::make_unique<ProfileDialog>(owner(), *messages_, requestForSlot(owner().profiles(), slot));
        dialog_->show();
        QApplication::processEvents();
        lab().ctl("dhcp log-clear");
        QPushButton* button = dialog_->findChild<QPushButton*>(ulvo::ui::controlName(profilectl::kConnect));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void runEvents() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        ulvo::ui::ClockTimer::fireDue();
        QApplication::processEvents();
    }
    void move(std::chrono::milliseconds time) {
        ulvo::plat::moveClock(time);
        runEvents();
    }
    // Seconds moved until the switch was over.
    int runToEnd() {
        for (int seconds = 1; seconds <= 30; ++seconds) {
            move(1s);
            if (dialog_->runningSwitch()->outcome() != ProfileSwitch::Outcome::kRunning) return seconds;
        }
        return -1;
    }

    // Moves the clock until the switch is over or its dialog was ended from outside.
    bool runToEndOrClose() {
        for (int seconds = 1; seconds <= 30; ++seconds) {
            move(1s);
            if (dialog_->result() == kEndedFromOutside ||
                dialog_->runningSwitch()->outcome() != ProfileSwitch::Outcome::kRunning) {
                return true;
            }
        }
        return false;
    }

    // The DHCP server's requests since CONNECT: "release", "renew ok", "renew none".
    std::vector<std::string> leaseRequests() {
        std::vector<std::string> requests;
        const std::string log = lab().ctl("dhcp log");
        size_t at = 0;
        while (at < log.size()) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(at, end - at);
            at = end + 1;
            if (line.rfind("release ", 0) == 0) requests.push_back("release");
            if (line.rfind("renew ", 0) == 0) {
                requests.push_back(line.find("-> lease ") != std::string::npos ? "renew ok" : "renew none");
            }
        }
        return requests;
    }
    int selected() const {
        int32_t n = -1;
        GetCurrentAP(&n);
        return n;
    }

    std::unique_ptr<ProfileDialog> dialog_;
};

TEST_F(ProfileSwitchTest, ALinkingProfileRenewsTheLease) {
    store(1, makeProfile("Office", "office-net", "ofc01"));
    store(2, makeProfile("Street", "street-net", "st001"));
    useProfile(1);
    connect(1);
    ASSERT_NE(dialog_->runningSwitch(), nullptr);
    EXPECT_NE(dialog_->waitDialog(), nullptr);
    EXPECT_EQ(owner().calls, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(leaseRequests(), (std::vector<std::string>{"release"}));
    // The selection waits a second after the release.
    EXPECT_EQ(selected(), 1);
    move(1s);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(runToEnd(), 1);
    EXPECT_EQ(dialog_->runningSwitch()->outcome(), ProfileSwitch::Outcome::kLinked);
    EXPECT_EQ(leaseRequests(), (std::vector<std::string>{"release", "renew ok"}));
    EXPECT_EQ(owner().calls, (std::vector<std::string>{"stop", "restart"}));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(dialog_->waitDialog(), nullptr);
}

// The lease, the selection and the port's state can wait on the network or the card: each
// step's calls run as the panel's library work, never on the window's thread, and the
// switch goes on only once they are done.
TEST_F(ProfileSwitchTest, EachStepsLibraryCallsRunAsThePanelsWork) {
    store(1, makeProfile("Office", "office-net", "ofc01"));
    store(2, makeProfile("Street", "street-net", "st001"));
    useProfile(1);
    owner().holdWork = true;
    connect(1);
    EXPECT_EQ(owner().runHeldWork(), 1) << "the store";
    EXPECT_EQ(leaseRequests(), std::vector<std::string>{}) << "the release waits for the worker";
    EXPECT_EQ(owner().runHeldWork(), 1);
    EXPECT_EQ(leaseRequests(), std::vector<std::string>{"release"});
    move(1s);
    EXPECT_EQ(selected(), 1) << "the selection waits for the worker";
    EXPECT_EQ(owner().runHeldWork(), 1);
    EXPECT_EQ(selected(), 2);
    move(5s);
    EXPECT_EQ(owner().runHeldWork(), 1) << "one round at a time: the next waits for this one's end";
    EXPECT_EQ(dialog_->runningSwitch()->outcome(), ProfileSwitch::Outcome::kRunning);
    EXPECT_EQ(owner().runHeldWork(), 1) << "the renewal";
    EXPECT_EQ(dialog_->runningSwitch()->outcome(), ProfileSwitch::Outcome::kLinked);
    EXPECT_EQ(leaseRequests(), (std::vector<std::string>{"release", "renew ok"}));
    EXPECT_EQ(owner().calls, (std::vector<std::string>{"stop", "restart"}));
}

TEST_F(ProfileSwitchTest, NoLinkInTenRoundsFallsBackToThePreviousProfile) {
    store(1, makeProfile("Office", "office-net", "ofc01"));
    store(2, makeProfile("Nowhere", "nowhere-net"));
    const struct {
        const char* name;
        const char* world;  // what the selection meets ("": the old profile links again)
        int seconds;        // ten rounds without a link, then the fallback's own rounds
        const char* renew;
    } cases[] = {
        {"the old profile links again", "", 11, "renew ok"},
        {"the old profile no longer links", "world set ap.1.ssid gone-net", 20, "renew none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_->clear();
        owner().calls.clear();
        useProfile(1);
        connect(1);
        if (*c.world) lab().ctl(c.world);
        move(1s);
        EXPECT_EQ(selected(), 2);
        EXPECT_EQ(runToEnd(), c.seconds);
        EXPECT_EQ(dialog_->runningSwitch()->outcome(), ProfileSwitch::Outcome::kFellBack);
        EXPECT_EQ(selected(), 1);
        EXPECT_EQ(leaseRequests(), (std::vector<std::string>{"release", c.renew}));
        EXPECT_EQ(shown(), (std::vector<int>{text::kLinkTestFailed}));
        EXPECT_EQ(recorder_->beeps, 1);
        EXPECT_EQ(owner().calls, (std::vector<std::string>{"stop", "restart"}));
        // The new profile stays stored: it was saved first.
        EXPECT_STREQ(stored(2).configName, "Nowhere");
    }
}

// The card keeps linking with the profile it had, but the switch did not happen: that is
// no success.
TEST_F(ProfileSwitchTest, ASelectionThatFailsFallsBackThoughTheCardLinks) {
    store(1, makeProfile("Office", "office-net", "ofc01"));
    store(2, makeProfile("Street", "street-net", "st001"));
    useProfile(1);
    connect(1);
    setLocalMachineWritable(false);
    const int seconds = runToEnd();
    setLocalMachineWritable(true);
    EXPECT_EQ(seconds, 3) << "the selection, one round linked, one round of the fallback";
    EXPECT_EQ(dialog_->runningSwitch()->outcome(), ProfileSwitch::Outcome::kFellBack);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(leaseRequests(), (std::vector<std::string>{"release", "renew ok"}));
    EXPECT_EQ(shown(), (std::vector<int>{text::kLinkTestFailed}));
    EXPECT_EQ(owner().calls, (std::vector<std::string>{"stop", "restart"}));
}

TEST_F(ProfileSwitchTest, WithoutAPreviousProfileTheLeaseIsStillAskedFor) {
    store(2, makeProfile("Nowhere", "nowhere-net"));
    owner().setCurrent(-1);
    connect(1);
    EXPECT_EQ(runToEnd(), 11);
    EXPECT_EQ(dialog_->runningSwitch()->outcome(), ProfileSwitch::Outcome::kFellBack);
    EXPECT_EQ(leaseRequests(), (std::vector<std::string>{"release", "renew none"}));
    EXPECT_EQ(shown(), (std::vector<int>{text::kLinkTestFailed}));
}

TEST_F(ProfileSwitchTest, ACardThatStopsAnsweringEndsTheWaitAndSaysSo) {
    store(1, makeProfile("Office", "office-net", "ofc01"));
    store(2, makeProfile("Nowhere", "nowhere-net"));
    // The card taken out (port status -1), then its port reporting no card (1).
    const std::pair<const char*, const char*> losses[] = {
        {"world set card.present 0", "world set card.present 1"},
        {"world set card.port 1", ""},
    };
    for (const auto& [loss, back] : losses) {
        SCOPED_TRACE(loss);
        recorder_->clear();
        owner().calls.clear();
        useProfile(1);
        connect(1);
        move(1s);
        move(1s);
        lab().ctl(loss);
        EXPECT_EQ(runToEnd(), 1);
        EXPECT_EQ(dialog_->runningSwitch()->outcome(), ProfileSwitch::Outcome::kCardLost);
        const std::vector<std::string> requests = leaseRequests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0], "release");
        EXPECT_EQ(requests[1].substr(0, 5), "renew");
        EXPECT_EQ(shown(), (std::vector<int>{text::kCardLostWhileSwitching}));
        EXPECT_EQ(owner().calls, (std::vector<std::string>{"stop", "restart"}));
        if (*back != '\0') lab().ctl(back);
    }
}

// The program ending under a switch (the dialog ended from outside): the released lease is
// asked for again, and nothing of the switch runs after that.
TEST_F(ProfileSwitchTest, ADialogEndedFromOutsideMidSwitchAsksForTheLeaseAgain) {
    store(1, makeProfile("Office", "office-net", "ofc01"));
    store(2, makeProfile("Street", "street-net", "st001"));
    useProfile(1);
    connect(1);
    move(1s);
    ASSERT_EQ(selected(), 2);
    dialog_->done(kEndedFromOutside);
    const std::vector<std::string> requests = leaseRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "release");
    EXPECT_EQ(requests[1].rfind("renew", 0), 0u) << requests[1];
    move(12s);
    EXPECT_EQ(leaseRequests().size(), 2u);
    EXPECT_EQ(owner().calls, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(dialog_->result(), kEndedFromOutside);

    // Ended from outside by what waited for the switch's end (an Exit): the lease it renewed
    // at its end is not asked for twice.
    owner().onRestart = [this] { dialog_->done(kEndedFromOutside); };
    useProfile(1);
    connect(1);
    EXPECT_EQ(runToEndOrClose(), true);
    const std::vector<std::string> atEnd = leaseRequests();
    ASSERT_EQ(atEnd.size(), 2u);
    EXPECT_EQ(atEnd[0], "release");
    EXPECT_EQ(atEnd[1], "renew ok");
}

}  // namespace
}  // namespace wlumora_test
