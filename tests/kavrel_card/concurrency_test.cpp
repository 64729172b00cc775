// Card calls from two threads at once run one after another: the driver never sees the
// requests of two operations interleave, and neither thread waits for ever.
#include <atomic>
#include <thread>

#include "tests/kavrel_card/kavrel_card.h"

namespace kavrel_card {
namespace {

TEST_F(CardTest, TwoThreadsNeverShareTheCard) {
    startLab({.windows = "xp", .set = {}});
    withKavrel([](Kavrel& k) {
        std::atomic<int> failures{0};
        // The link-test worker's quality samples beside a program's own calls.
        std::thread sampler([&] {
            for (int i = 0; i < 200; ++i) {
                if (quality(k).result != 0) ++failures;
            }
        });
        std::thread program([&] {
            for (int i = 0; i < 3; ++i) {
                ScanSsidEntry entries[32];
                if (k.scanSsid(entries) != 1) ++failures;
                for (int j = 0; j < 20; ++j) {
                    char id[7];
                    char name[33];
                    if (k.getCurSsid(id) != 0 || k.getCurrentSsid(name) != 0) ++failures;
                }
            }
        });
        sampler.join();
        program.join();
        EXPECT_EQ(failures.load(), 0);
    });
    EXPECT_EQ(cardValue("overlaps"), "0");
    EXPECT_EQ(log("event", "overlap").size(), 0u);
    EXPECT_EQ(log("code", "0").size(), 200u + 3u + 120u) << "every call opened its own session";
}

}  // namespace
}  // namespace kavrel_card
