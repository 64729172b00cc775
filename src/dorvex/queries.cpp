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

// One GET of the wanted objects. Only an answer that carries every one of them as an
// OCTET STRING fills the buffers; otherwise they stay as the caller filled them.
int32_t query(const char* address, std::vector<Wanted> wanted) {
    SnmpSession session(address, defaultCommunity());
    if (!session.isOpen()) return -1;
    Request request = Request::get();
    for (const Wanted& w : wanted) {
        if (!request.addNull(w.name)) return -1;
    }
    const Pdu response = session.exchange(std::move(request));
    if (!response) return -1;

    std::vector<std::span<const uint8_t>> values(wanted.size());
    std::vector<bool> found(wanted.size(), false);
    for (const variable_list* v = firstVariable(*response); v != nullptr; v = nextVariable(*v)) {
        if (!variableIsOctets(*v)) continue;
        for (size_t k = 0; k < wanted.size(); ++k) {
            if (!found[k] && variableIsNamed(*v, wanted[k].name)) {
                values[k] = octetsOf(*v);
                found[k] = true;
            }
        }
    }
    if (std::find(found.begin(), found.end(), false) != found.end()) return -1;
    for (size_t k = 0; k < wanted.size(); ++k) {
        const size_t n = std::min(values[k].size(), wanted[k].maxChars);
        std::memcpy(wanted[k].buffer, values[k].data(), n);
        wanted[k].buffer[n] = '\0';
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
