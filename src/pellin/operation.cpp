/*
 * Gates the process's background operations on one shared, lazily created OperationState:
 * startOperation claims its running flag, runs prepare on the caller's thread and detaches the
 * worker, which ends by calling finish to publish its error and release the flag. Also lower-cases
 * and searches fixed-width name fields.
 */
#include "src/common/mgmt_datagrams.h"
#include "src/pellin/operation.h"

#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/winerror.h"
#include "src/common/fixed_text.h"

namespace pellin {

OperationState& state() {
    static OperationState shared;
    return shared;
}

int startOperation(const std::function<void()>& prepare, std::function<void()> worker) {
    OperationState& s = state();
    int32_t idle = 0;
    // The compare-exchange lets only one caller move running from 0 to 1.
    if (!s.running.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
        return ulvo::plat::kWsaEinprogress;
    }
    s.error = 0;
    prepare();
    try {
        std::thread(std::move(worker)).detach();
    } catch (const std::system_error& failure) {
        int error = ulvo::plat::winsockError(failure.code().value());
        if (error == 0) error = ulvo::plat::kWsaEnobufs;  // a failure must not read as done
        finish(error);
        return error;
    }
    return 0;
}

void finish(int32_t error) {
    OperationState& s = state();
    s.error = error;
    // The release store comes after the error, so a status reader that sees 0 also sees that
    // error.
    s.running.store(0, std::memory_order_release);
}

void lowerCase(char* text, size_t room) {
    for (size_t i = 0; i < room && text[i] != '\0'; ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
}

bool nameContains(const char* name, const char* key) {
    return ulvo::fieldText(name, MGMT_TEXT_FIELD).find(key) != std::string_view::npos;
}

}  // namespace pellin
