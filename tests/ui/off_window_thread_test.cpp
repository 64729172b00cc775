// Work that can wait, asked for by a window's thread: the thread's events go on meanwhile
// under a busy cursor, nothing on it waits, and an application that ends first leaves the
// work to end by itself.
#include "ui/off_window_thread.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/blocking.h"

namespace {

TEST(OffWindowThreadTest, TheWindowsEventsRunWhileTheWorkWaitsAndAnEndLeavesItRunning) {
    ulvo::plat::setBlockingReport(ulvo::plat::BlockingReport::kStop);
    const struct {
        const char* name;
        bool appEnds;  // the application ends while the work waits
    } cases[] = {{"the work returns", false}, {"the application ends first", true}};
    for (const auto& c : cases) {
        struct Seen {
            std::atomic<bool> released{false};  // set only by the window's thread
            std::atomic<bool> ended{false};
            int result = 0;
        };
        const auto seen = std::make_shared<Seen>();
        bool busyMeanwhile = false;
        QTimer window;
        window.setSingleShot(true);
        QObject::connect(&window, &QTimer::timeout, [&] {
            busyMeanwhile = QApplication::overrideCursor() != nullptr &&
                            QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            if (c.appEnds) {
                QCoreApplication::exit(0);
            } else {
                seen->released = true;
            }
        });
        window.start(20);
        bool returned = false;
        {
            const ulvo::plat::MayNotWait windowThread;
            returned = ulvo::ui::runOffWindowThread([seen] {
                while (!seen->released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                seen->result = 42;
                seen->ended = true;
            });
        }
        EXPECT_TRUE(busyMeanwhile) << c.name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
        EXPECT_EQ(returned, !c.appEnds) << c.name;
        if (!c.appEnds) EXPECT_EQ(seen->result, 42) << c.name;
        EXPECT_EQ(seen->ended.load(), !c.appEnds) << c.name << ": returned before its work";
        seen->released = true;
        while (!seen->ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
