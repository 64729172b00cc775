// The link test's score from 30 samples of the lab card's link quality class.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "src/pellin/pellin.h"
#include "tests/support/lab_test.h"
#include "tests/support/case_names.h"

namespace {

using ulvo::test::LabTest;

struct Outcome {
    int32_t status = 1, score = -1, error = -1;
};

Outcome waitForLinkTest() {
    Outcome o;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((o.status = LinkTestAccessPointStatus(&o.score, &o.error)) == 1) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the link test did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return o;
}

struct ScoreCase {
    const char* name;
    std::vector<std::string> world;  // lab commands
    int32_t score;
};

void PrintTo(const ScoreCase& c, std::ostream* out) { *out << c.name; }

class LinkScoreTest : public LabTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(LinkScoreTest, AveragesThePointsOfThirtySamples) {
    startLab();
    for (const std::string& command : GetParam().world) lab().ctl(command);

    int32_t error = -1;
    ASSERT_EQ(LinkTestAccessPointThread(&error), 1);
    EXPECT_EQ(error, 0);
    const Outcome o = waitForLinkTest();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.score, GetParam().score);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, LinkScoreTest,
    ::testing::Values(
        ScoreCase{"AlwaysGood", {"ap set 1 quality=30"}, 35},
        ScoreCase{"AlwaysAcceptable", {"ap set 1 quality=20"}, 25},
        // Ten samples of class 1, then twenty whose quality call fails: 150 / 30.
        ScoreCase{"TenPoorThenNone", {"ap set 1 quality=10", "card fail get:0xFD43 20 after 10"}, 5},
        // Out of range: the calls succeed with class 0.
        ScoreCase{"OutOfRange", {"world set card.port 5"}, 0},
        ScoreCase{"NoCard", {"world set card.present 0"}, 0}),
    ulvo::test::CaseNamed());

class LinkTestStateTest : public LabTest {};

TEST_F(LinkTestStateTest, SharesOneRunningStateWithPingAndSearch) {
    startLab();
    int32_t error = -1;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(LinkTestAccessPointThread(&error), 1);

    int32_t score = -1;
    EXPECT_EQ(LinkTestAccessPointStatus(&score, &error), 1);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(score, 0);
    // Nothing else starts while it runs, and the running test is left alone.
    EXPECT_EQ(LinkTestAccessPointThread(&error), -1);
    EXPECT_EQ(error, 10036);
    EXPECT_EQ(PingAccessPointThread(&error), -1);
    EXPECT_EQ(error, 10036);

    const Outcome o = waitForLinkTest();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.score, 35);
    // Each of the 30 samples is followed by a pause of 150 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30 * 150));
}

}  // namespace
