// What the wait dialog runs: the dialog's load starts the operation in
// CurrentOperation, a 100 ms timer ticks it, and it ends with the outcome in the kind's
// result flag and in ErrorCode. The dialog only shows the label, caption and picture
// this gives and closes itself when a tick reports the end.
#pragma once

#include <cstdint>

#include "wizard/core/ap_data.h"
#include "wizard/core/ap_libraries.h"

namespace ulvo::wizard {

constexpr int kTickMilliseconds = 100;
constexpr int kAnimationFrames = 12;   // pictures 1 to 12
constexpr int kClosingPicture = 13;
constexpr int16_t kExitPauseTicks = 15;  // 1.5 s

class WaitOperation {
public:
    WaitOperation(AP_data& data, ApLibraries& libraries) : data_(data), libraries_(libraries) {}

    // The dialog's load: the kind's flag set true, its texts chosen and its start call
    // made. A failed start ends the operation on the first tick.
    void load();
    // One tick of the dialog's timer; true once the operation has ended. A tick that
    // arrives while another still runs (a blocking call inside it let the timer fire)
    // does nothing.
    bool tick();

    bool finished() const { return finished_; }
    int label() const { return label_; }      // item numbers
    int caption() const { return caption_; }
    int picture() const { return picture_; }  // 1..13, 0 for none yet

private:
    void finish() { finished_ = true; }
    void animate();
    void scanById();
    void scanByIp();
    void changeAddress();
    void upload();
    void linkTest();
    // The download after a scan or an address change; failCode goes to ErrorCode.
    bool download(int32_t failCode);
    bool firmwareTooNew();

    AP_data& data_;
    ApLibraries& libraries_;
    int16_t TickCount = 0;
    int16_t TickLimit = 0;
    int32_t LastStatus = 0;
    int label_ = 0;
    int caption_ = 0;
    int picture_ = 0;
    bool finished_ = false;
    bool ticking_ = false;
};

}  // namespace ulvo::wizard
