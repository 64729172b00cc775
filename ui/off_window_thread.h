// Work that can wait on something outside (the card's driver, the network), asked for by a
// window's thread that must go on answering while it runs.
#pragma once

#include <functional>

namespace ulvo::ui {

// Runs work on a thread of its own, which is let go, while this thread's event loop goes on
// under a busy cursor; returns once work has returned. False when the application ended
// first: work then still runs to its end, so it must own what it writes (shared ownership),
// and the caller must not use its results.
bool runOffWindowThread(std::function<void()> work);

}  // namespace ulvo::ui
