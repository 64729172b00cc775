// No exception leaves an export: anything unexpected gives the export's failure value.
#pragma once

namespace ulvo {

template <typename Result, typename Body>
Result guardedExport(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace ulvo
