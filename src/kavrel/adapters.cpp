// Adapters, addresses and environment checks: the card's adapter by its description, its
// address and DHCP lease, the registry rights, the card's registration and the wireless
// zero-configuration flag.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "src/kavrel/card_channel.h"
#include "src/kavrel/card_keys.h"
#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "platform/card_driver.h"
#include "platform/iphelper.h"
#include "platform/registry.h"
#include "platform/winerror.h"

namespace kavrel {
namespace {

namespace iphlp = ulvo::plat::iphlp;
namespace reg = ulvo::plat::reg;
using ulvo::plat::kErrorSuccess;

// A description beginning that names the card's adapter: the first `length` characters
// of `text`, compared without regard to case.
struct DescriptionStart {
    // Only the first `length` characters of `text` take part in the match.
    const char* text;
    size_t length;
};
// Card types 2 and 4 are matched against this table, every other type against the next one; the
// entries are tried in order and the first match wins.
constexpr DescriptionStart kCorvaneAdapter[] = {{"Corvane PC Card", 14}, {"Corvane", 6}};
constexpr DescriptionStart kTavoAdapter[] = {{"Tavo TVRA-K290 Wireless PC Card", 30},
                                             {"Tavo Wireless LAN PC Card", 24}};

constexpr const char* kCardModelMark = "TVRA-K290";
// GetAdapterList writes one slot per adapter, with slot i starting at byte i * 16, so a caller's
// buffer needs 32 * 16 = 512 bytes.
constexpr size_t kSlotBytes = 16;
constexpr uint32_t kMaxSlots = 32;
// copyText relies on this room: it writes at most 15 characters and a terminating NUL.
constexpr size_t kAddressRoom = 16;  // the callers' address and mask buffers

constexpr const char* kSystemKey = "System";
constexpr const char* kZeroConfigKey = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\";
constexpr const char* kZeroConfigFlags = "ControlFlags";
// CheckZeroConfig answers 2 when this bit is set in the interface's flags value and 1 when it is
// clear.
constexpr uint32_t kZeroConfigBit = 0x8000;

// The results of the adapter listing that GetAdapterList tells apart.
constexpr int32_t kListed = 0;
// GetAdapterList returns these negative codes as they are; otherwise it returns the number of
// slots written, which is 0 or more.
constexpr int32_t kSizeQueryFailed = -1;
constexpr int32_t kAllocationFailed = -2;
constexpr int32_t kReadFailed = -3;

// Closes a registry key on every way out.
class KeyHold {
public:
    KeyHold() = default;
    ~KeyHold() {
        if (key_) reg::closeKey(key_);
    }
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;
    reg::Key* out() { return &key_; }
    reg::Key get() const { return key_; }

private:
    reg::Key key_ = nullptr;
};

// Case is ignored. A description shorter than a start never matches, because its terminating NUL
// differs from the start's next character.
bool describesCard(const std::string& description, int cardType) {
    const bool corvane = cardType == 2 || cardType == 4;
    for (const DescriptionStart& start : corvane ? kCorvaneAdapter : kTavoAdapter) {
        if (strncasecmp(description.c_str(), start.text, start.length) == 0) return true;
    }
    return false;
}

// The adapter information in IP Helper's order: the size query, the allocation, the read.
int32_t readAdapters(std::vector<iphlp::AdapterInfo>* adapters) {
    uint32_t count = 0;
    const long sized = iphlp::getAdaptersInfo(nullptr, &count);
    // This call passes no buffer, so a buffer-overflow result is accepted along with success; any
    // other error ends the listing with -1.
    if (sized != kErrorSuccess && sized != ulvo::plat::kErrorBufferOverflow) return kSizeQueryFailed;
    try {
        adapters->assign(count, iphlp::AdapterInfo{});
    } catch (const std::bad_alloc&) {
        return kAllocationFailed;
    }
    if (iphlp::getAdaptersInfo(adapters->data(), &count) != kErrorSuccess) return kReadFailed;
    // The read reports its own count back, and the vector is cut or grown to that count.
    adapters->resize(count);
    return kListed;
}

std::optional<iphlp::AdapterInfo> findCardAdapter() {
    std::vector<iphlp::AdapterInfo> adapters;
    if (readAdapters(&adapters) != kListed) return std::nullopt;
    // The card type chooses which description table applies; it is read once per listing.
    const int cardType = CardType();
    for (const iphlp::AdapterInfo& adapter : adapters) {
        if (describesCard(adapter.description, cardType)) return adapter;
    }
    return std::nullopt;
}

void copyText(char* out, const std::string& text) {
    // For example, a 20-character text gives 15 copied characters and a NUL at out[15].
    const size_t length = std::min(text.size(), kAddressRoom - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The last entry of the card adapter's address list.
int32_t cardAddress(char* address, char* mask) {
    // A null mask is allowed here; LocalIPAddressWithNetmask rejects it before calling.
    if (address == nullptr) return -1;
    // The scope holds the card lock while the card type is found, and it closes the cached card
    // keys when it leaves.
    CardKeysScope keys;
    const std::optional<iphlp::AdapterInfo> adapter = findCardAdapter();
    if (!adapter || adapter->addresses.empty()) return -1;
    // When the adapter has several addresses, the last one listed is returned.
    copyText(address, adapter->addresses.back().address);
    if (mask != nullptr) copyText(mask, adapter->addresses.back().mask);
    return 0;
}

bool hasInterface(uint32_t index) {
    uint32_t count = 0;
    const long sized = iphlp::getInterfaceInfo(nullptr, &count);
    // Any error other than insufficient buffer gives false, and so does a failed read.
    if (sized != kErrorSuccess && sized != ulvo::plat::kErrorInsufficientBuffer) return false;
    std::vector<iphlp::InterfaceEntry> interfaces(count);
    if (iphlp::getInterfaceInfo(interfaces.data(), &count) != kErrorSuccess) return false;
    // Both bounds are checked, so a reported count beyond the allocated entries is never followed.
    for (uint32_t i = 0; i < count && i < interfaces.size(); ++i) {
        if (interfaces[i].index == index) return true;
    }
    return false;
}

int32_t listAdapters(char* slots, uint32_t maxSlots) {
    std::vector<iphlp::AdapterInfo> adapters;
    if (const int32_t listed = readAdapters(&adapters); listed != kListed) return listed;
    uint32_t written = 0;
    for (const iphlp::AdapterInfo& adapter : adapters) {
        // At most maxSlots descriptions are written. The rest of the list is dropped, and the
        // value returned is the number of slots filled.
        if (written == maxSlots) break;
        char* slot = slots + written * kSlotBytes;
        std::memset(slot, 0, kSlotBytes);
        // Each slot is zeroed first, so a description of 15 or more characters is cut to 15 and
        // still ends with a NUL.
        std::memcpy(slot, adapter.description.data(), std::min(adapter.description.size(), kSlotBytes - 1));
        ++written;
    }
    return static_cast<int32_t>(written);
}

bool mayWriteSystemKey() {
    KeyHold key;
    // Only a successful open with query, create-subkey and set-value rights counts; KeyHold closes
    // the key on return.
    return reg::openKey(reg::kLocalMachine, kSystemKey, reg::kQueryValue | reg::kCreateSubKey | reg::kSetValue,
                        key.out()) == kErrorSuccess;
}

// The suite's card's PCMCIA enumeration key, as each Windows family spells it.
std::string tavoEnumKey() {
    using namespace ulvo::card;
    std::string id;
    for (const CardModel& model : kCardModels) {
        // The last type-1 model in the table wins; with none, the id stays empty.
        if (model.type == 1) id = model.pcmciaId;
    }
    if (osFacts().ntFamily) return kEnumPrefixNt + id + kEnumInstanceNt;
    // On the 9x family the id is upper-cased before it goes into the path.
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return kEnumPrefix9x + id + kEnumInstance9x;
}

bool tavoCardRegistered() {
    KeyHold key;
    return reg::openKey(reg::kLocalMachine, tavoEnumKey(), reg::kQueryValue, key.out()) == kErrorSuccess;
}

}  // namespace
}  // namespace kavrel

using namespace kavrel;
using ulvo::guardedExport;

KAVREL_API int32_t LocalIPAddress(char* address) {
    return guardedExport(-1, [&] { return cardAddress(address, nullptr); });
}

KAVREL_API int32_t LocalIPAddressWithNetmask(char* address, char* mask) {
    return guardedExport(-1, [&] { return mask == nullptr ? -1 : cardAddress(address, mask); });
}

KAVREL_API int32_t RenewIPAddress(int32_t action) {
    return guardedExport(-1, [&] {
        std::optional<iphlp::AdapterInfo> adapter;
        {
            // The scope ends before the release or renew, so the card lock is not held across
            // those IP Helper calls.
            CardKeysScope keys;
            adapter = findCardAdapter();
        }
        // The adapter must also appear in the interface table; otherwise the result is -1, with no
        // release or renew.
        if (!adapter || !hasInterface(adapter->index)) return -1;
        if (action == 0) return iphlp::ipReleaseAddress(adapter->index) == kErrorSuccess ? 0 : -1;
        if (action == 1) return iphlp::ipRenewAddress(adapter->index) == kErrorSuccess ? 0 : -1;
        // Any action other than 0 (release) or 1 (renew) does nothing and reports 0.
        return 0;
    });
}

// Both checks are answered once per process: the answer stays whatever changes later.
KAVREL_API int32_t CheckRegistryAccess(void) {
    return guardedExport(-1, [] {
        static const int32_t answer = mayWriteSystemKey() ? 0 : -1;
        return answer;
    });
}

KAVREL_API int32_t CheckRegistryTVRAK290(void) {
    return guardedExport(0, [] {
        static const int32_t answer = tavoCardRegistered() ? 1 : 0;
        return answer;
    });
}

KAVREL_API int32_t GetAdapterList(char* slots) {
    // A null buffer returns -1 without listing; otherwise the caller's buffer must hold 32 slots
    // of 16 bytes.
    return guardedExport(kSizeQueryFailed, [&] { return slots == nullptr ? kSizeQueryFailed : listAdapters(slots, kMaxSlots); });
}

KAVREL_API int32_t CheckAdapterTVRAK290(void) {
    return guardedExport(0, [] {
        // The local buffer starts zeroed, so unwritten slots are empty; a negative listing result
        // skips the loop and gives 0.
        char slots[kMaxSlots * kSlotBytes] = {};
        const int32_t count = listAdapters(slots, kMaxSlots);
        for (int32_t i = 0; i < count; ++i) {
            // The mark may stand anywhere within the first 15 characters kept in a slot.
            if (std::strstr(slots + i * kSlotBytes, kCardModelMark) != nullptr) return 1;
        }
        return 0;
    });
}

KAVREL_API int32_t CheckZeroConfig(void) {
    return guardedExport(-1, [] {
        const OsFacts& os = osFacts();
        // Versions before 5.1 report 0 without reading the registry: 5.0 gives 0, while 5.1 and
        // later go on.
        if (os.major < 5 || (os.major == 5 && os.minor < 1)) return 0;
        KeyHold key;
        // The interface key is named after the device name that the last card open used.
        const std::string path = std::string(kZeroConfigKey) + cardDeviceName();
        if (reg::openKey(reg::kLocalMachine, path, reg::kQueryValue, key.out()) != kErrorSuccess) return -1;
        uint32_t flags = 0;
        // A missing key or value gives -1, which is distinct from the 0 returned for an older
        // system.
        if (reg::readDword(key.get(), kZeroConfigFlags, &flags) != kErrorSuccess) return -1;
        return (flags & kZeroConfigBit) != 0 ? 2 : 1;
    });
}
