// Linked into every test program: a wait reached on a thread that may not wait stops the
// test with the stack. A test program whose window thread still meets waits that are not
// mended yet defines ulvoWaitsStillFound (naming them) and only logs them.
//
// The programs a test starts log what they meet (ULVO_BLOCKING=log, even in a sanitizer
// build); a test whose program meets none asks for stop itself.
#include <stdlib.h>

#include "platform/blocking.h"

extern "C" const char* const ulvoWaitsStillFound __attribute__((weak));

namespace {

struct BlockingStops {
    BlockingStops() {
        setenv("ULVO_BLOCKING", "log", 1);
        ulvo::plat::setBlockingReport(&ulvoWaitsStillFound != nullptr ? ulvo::plat::BlockingReport::kLog
                                                                       : ulvo::plat::BlockingReport::kStop);
    }
};

const BlockingStops blockingStops;

}  // namespace
