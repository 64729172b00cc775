// System name, description and interface description of the access point (MIB-II).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "src/common/ap_oids.h"
#include "src/dorvex/dorvex.h"
#include "src/dorvex/snmp_session.h"

using namespace dorvex;

namespace {

constexpr size_t kSystemTextMax = 255;     // each buffer holds 256 bytes
constexpr size_t kInterfaceTextMax = 63;   // the wizards pass 64 bytes
constexpr int32_t kMaxInterfaceIndex = 9;  // one decimal digit

struct Wanted {
    std::string name;
    char* buffer;
    size_t maxChars;
};

// One GET of the wanted objects. An answer without an error status is a success, whatever
// it carries: each wanted object that came as an OCTET STRING fills its buffer, and a buffer
// whose object did not come (or came as another type) stays as the caller filled it.
int32_t query(const char* address, std::vector<Wanted> wanted) {
    SnmpSession session(address, defaultCommunity());
    if (!session.isOpen()) return -1;
    Request request = Request::get();
    for (const Wanted& w : wanted) {
        if (!request.addNull(w.name)) return -1;
    }
    const Pdu response = session.exchange(std::move(request));
    if (!response) return -1;

    std::vector<bool> copied(wanted.size(), false);
    for (const variable_list* v = firstVariable(*response); v != nullptr; v = nextVariable(*v)) {
        if (!variableIsOctets(*v)) continue;
        for (size_t k = 0; k < wanted.size(); ++k) {
            if (copied[k] || !variableIsNamed(*v, wanted[k].name)) continue;
            const std::span<const uint8_t> value = octetsOf(*v);
            const size_t n = std::min(value.size(), wanted[k].maxChars);
            std::memcpy(wanted[k].buffer, value.data(), n);
            wanted[k].buffer[n] = '\0';
            copied[k] = true;
        }
    }
    return 0;
}

}  // namespace

DORVEX_API int32_t GetSystemNameAndDescr(const char* address, char* name, char* descr) {
    if (address == nullptr || name == nullptr || descr == nullptr) return -1;
    try {
        return query(address, {{apoid::kSysName, name, kSystemTextMax}, {apoid::kSysDescr, descr, kSystemTextMax}});
    } catch (...) {
        return -1;
    }
}

DORVEX_API int32_t GetInterfaceDescr(const char* address, int32_t index, char* descr) {
    if (address == nullptr || descr == nullptr || index < 0 || index > kMaxInterfaceIndex) return -1;
    try {
        return query(address, {{apoid::indexed(apoid::kIfDescr, index), descr, kInterfaceTextMax}});
    } catch (...) {
        return -1;
    }
}
