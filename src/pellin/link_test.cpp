// The link test: the card's link quality class sampled 30 times, as an average score. It
// is one of the operations of the shared running state, so it never runs beside a ping or
// a search.
#include <atomic>
#include <chrono>
#include <thread>

#include "src/kavrel/kavrel.h"
#include "src/pellin/operation.h"
#include "src/pellin/pellin.h"
#include "platform/clock.h"

namespace pellin {
namespace {

constexpr int kSamples = 30;
constexpr auto kSamplePause = std::chrono::milliseconds(150);

// Written by the worker before it finishes, read by the status call after the end.
std::atomic<int32_t> linkScore{0};

// A failed quality call counts as no link.
int32_t samplePoints() {
    int32_t quality = 0, rate = 0, channel = 0;
    if (CommunicationQuality(&quality, &rate, &channel) != 0) return 0;
    switch (quality) {
    case 1: return 15;
    case 2: return 25;
    case 3: return 35;
    default: return 0;
    }
}

void linkTestWorker() {
    int32_t score = 0;
    for (int i = 0; i < kSamples; ++i) {
        score += samplePoints();
        ulvo::plat::sleepFor(kSamplePause);
    }
    linkScore.store(score / kSamples);
    finish(0);
}

}  // namespace
}  // namespace pellin

using namespace pellin;

PELLIN_API int32_t LinkTestAccessPointThread(int32_t* error) {
    return guarded(-1, [&] {
        if (error == nullptr) return -1;
        return started(startOperation([] { linkScore.store(0); }, linkTestWorker), error);
    });
}

PELLIN_API int32_t LinkTestAccessPointStatus(int32_t* score, int32_t* error) {
    return guarded(PELLIN_STATUS_FAILED, [&] {
        if (score == nullptr || error == nullptr) return PELLIN_STATUS_FAILED;
        OperationState& s = state();
        *score = 0;
        if (s.running.load(std::memory_order_acquire) != 0) {
            *error = 1;
            return PELLIN_STATUS_RUNNING;
        }
        if (s.error != 0) {
            *error = s.error;
            return PELLIN_STATUS_FAILED;
        }
        *error = 0;
        *score = linkScore.load();
        return PELLIN_STATUS_DONE;
    });
}
