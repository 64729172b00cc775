#include "src/dorvex/library_state.h"

namespace dorvex {

LibraryState& libraryState() {
    // Never destroyed: a save worker may still run while the process exits.
    static LibraryState* const instance = new LibraryState;
    return *instance;
}

}  // namespace dorvex
