// What the library keeps per process: one image copy, the country setting and the save
// status. Loaded as all zero, the country setting as 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "src/dorvex/config_image.h"

namespace dorvex {

struct LibraryState {
    // Guards the image copy and the country setting: the save worker reads the image
    // while the caller's thread may still be in a record call.
    std::mutex lock;
    Image image{};
    int countrySetting = 1;  // 1: the domestic modem country prefix
    // 1 while a save runs, 0 after success or before any save, -1 after a failure.
    std::atomic<int32_t> saveStatus{0};
};

LibraryState& libraryState();

}  // namespace dorvex
