// The shared folder's component starts on the core's worker: its reply, and what came with
// it, is taken from the window's messages as the panel's loop takes them.
#pragma once

#include <chrono>

#include "panel/share/vendelo.h"

namespace wlumora::share {

// take() hands the core its waiting messages (the core's own dispatch, or the parts' one
// that also copies the state for the panel).
template <typename Take>
void awaitComponentStart(Vendelo& core, Take take) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (core.componentStarting() && std::chrono::steady_clock::now() < end) {
        core.window().waitMessage(std::chrono::milliseconds(5));
        take();
    }
}

}  // namespace wlumora::share
