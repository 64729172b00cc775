// A lab with the peer-to-peer component, a temporary folder, and helpers to wait for the
// component's messages.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/p2p.h"
#include "tests/support/lab_test.h"

namespace wlumora::share {

// Tries enough that a directory of the lab gets ready when the clock is moved.
constexpr int kReadyTriesForTests = 100;

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Moves the machine's clock on while it lives, so that waits measured by it end at once.
class ClockMover {
public:
    ClockMover()
        : thread_([this] {
              while (!stop_) {
                  ulvo::plat::moveClock(std::chrono::milliseconds(100));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~ClockMover() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class ShareLabTest : public ulvo::test::LabTest {
protected:
    void SetUp() override {
        startLab();
        folder = lab().folder() / "share-test";
        std::filesystem::create_directories(folder);
    }

    // The file-transfer messages the window gets until one with code arrives (up to 30 s).
    static std::vector<ulvo::plat::p2p::WindowMessage> waitTransfer(ulvo::plat::p2p::Window& window, uint32_t code) {
        namespace p2p = ulvo::plat::p2p;
        const uint32_t transfer = p2p::registerWindowMessage(p2p::kMessageFileTransfer);
        std::vector<p2p::WindowMessage> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < end) {
            window.waitMessage(std::chrono::milliseconds(50));
            window.dispatch([&](const p2p::WindowMessage& m) {
                if (m.message != transfer) return;
                got.push_back(m);
                if (m.lparam == code) seen = true;
            });
        }
        if (!seen) got.clear();
        return got;
    }

    std::filesystem::path folder;
};

}  // namespace wlumora::share
