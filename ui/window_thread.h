// The window's thread of a program, marked at start as one that may not wait
// (platform/blocking.h). With ULVO_WATCHDOG_MS set, a watchdog also times the thread's
// event loop: a gap longer than that between two of its passes writes the thread's stack,
// once per gap, to ULVO_WATCHDOG_FILE (else stderr). The road tests set both and fail a road
// whose file is not empty.
#pragma once

namespace ulvo::ui {

// Call on the window's thread once the application exists, before its first window.
void markWindowThread();

}  // namespace ulvo::ui
