// The channel to the card's driver: which card is in use, how each Windows family opens
// its device, the driver check, and the one request buffer of the process.
#include "src/kavrel/card_channel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/winerror.h"
#include "src/kavrel/card_keys.h"

namespace kavrel {
namespace {

namespace dev = ulvo::plat::dev;
namespace reg = ulvo::plat::reg;
using namespace ulvo::card;
using ulvo::plat::kErrorFileNotFound;
using ulvo::plat::kErrorSuccess;

constexpr const char* kDevicePathPrefix = "\\\\.\\";
// The compatibility record offers room for 7 words; compatible checks words 2 to 4 of its value.
constexpr uint16_t kCompatibilityLength = 7;
constexpr uint16_t kCompatibleRoles[] = {0x30, 0x33};
constexpr uint16_t kCompatibleRange = 7;
constexpr auto kProbeInterval = std::chrono::seconds(2);
constexpr size_t kMaxCandidates = 3;
// readRecord never leaves a record length above this value: half the value area's bytes, plus one.
constexpr uint16_t kMaxRecordLength = kDriverValueBytes / 2 + 1;

// A card model found registered on XP or later, together with the device instance id that opens
// it.
struct Candidate {
    int type = 0;
    std::string instanceId;  // at most kMaxInstanceId - 1 characters
};

// Library-wide state, guarded by the card lock. What has a destructor is never destroyed:
// another library's worker (the link test's quality samples) may still open the card while
// the process exits.
OsFacts g_os;
DriverRequest g_request;  // zero at load
std::string& g_deviceName = *new std::string;
// True while the current open relies on a DOS name that attemptDevice defined; closeCard and
// failed opens remove that definition and clear the flag.
bool g_definedDosName = false;
bool g_mustReadDeviceName = true;
// 0 means the type is not yet known. CardType fills it in, and the constructor resets it on XP or
// later when no card opened.
int g_cardType = 0;
Candidate* const g_candidates = new Candidate[kMaxCandidates];
unsigned g_typesFound = 0;
size_t g_candidateCount = 0;
// With several candidates, a probe runs at most once every two seconds; g_lastProbe holds the time
// of the last one.
bool g_probed = false;
std::chrono::steady_clock::time_point g_lastProbe;

bool xpOrLater() { return g_os.major > 5 || (g_os.major == 5 && g_os.minor >= 1); }

std::string rawTarget(const std::string& name) { return kRawDevicePrefix + name; }

dev::Handle openDevice(const std::string& name) { return dev::createFile(kDevicePathPrefix + name); }

// The driver answers into the same buffer, so the tag is set again before every request; the
// output size is the whole request structure.
bool ioctl(dev::Handle handle) {
    const uint32_t oid = kCardRequestOid;
    uint32_t returned = 0;
    g_request.requestTag = kRequestTag;
    return dev::deviceIoControl(handle, kIoctlNdisQueryGlobalStats, &oid, sizeof oid, &g_request,
                                sizeof g_request, &returned);
}

// Session requests carry no record, so the length and type are cleared and nothing left from an
// earlier request is sent along.
bool sessionRequest(dev::Handle handle, uint16_t code) {
    g_request.requestCode = code;
    g_request.recordLength = 0;
    g_request.recordType = 0;
    return ioctl(handle);
}

// The outcome of one attempt with a device name.
enum class Attempt { Opened, Failed, EndSearch };

Attempt attemptDevice(const std::string& name, dev::Handle* handle) {
    std::string target;
    // There are three cases. An already defined name needs no removal later. An undefined name is
    // defined to the raw target and checked. Any other error ends the search.
    const long rc = dev::queryDosDevice(name, &target);
    if (rc == kErrorSuccess) {
        g_definedDosName = false;
    } else if (rc == kErrorFileNotFound) {
        if (dev::defineDosDevice(name, rawTarget(name)) != kErrorSuccess) return Attempt::EndSearch;
        if (dev::queryDosDevice(name, &target) != kErrorSuccess) {
            // Our definition must not outlive this failed open.
            dev::removeDosDevice(name, rawTarget(name));
            return Attempt::EndSearch;
        }
        g_definedDosName = true;
    } else {
        return Attempt::EndSearch;
    }
    // The name is kept even when the open below fails, so cardDeviceName reports the last name
    // tried.
    g_deviceName = name;
    *handle = openDevice(name);
    // An open counts only when the handle is valid and the driver accepts the open-session
    // request. Otherwise the DOS name defined here is removed and the handle is closed.
    if (*handle != dev::kInvalidHandle && sessionRequest(*handle, kCmdOpenSession)) return Attempt::Opened;
    if (g_definedDosName) dev::removeDosDevice(name, rawTarget(name));
    g_definedDosName = false;
    if (*handle != dev::kInvalidHandle) dev::closeHandle(*handle);
    *handle = dev::kInvalidHandle;
    return Attempt::Failed;
}

dev::Handle openWin9x() {
    dev::Handle handle = dev::kInvalidHandle;
    // The first VxD name that opens wins, and later names are not tried.
    for (const char* name : kVxdNames) {
        handle = openDevice(name);
        if (handle != dev::kInvalidHandle) {
            g_deviceName = name;
            break;
        }
    }
    if (handle == dev::kInvalidHandle) return handle;
    // A VxD that refuses the session may still speak the interface: the check decides.
    sessionRequest(handle, kCmdOpenSession);
    return handle;
}

dev::Handle openNt4() {
    dev::Handle handle = dev::kInvalidHandle;
    // Services are tried as the prefix plus 1, 2 and so on up to kNt4ServiceCount. A failed open
    // moves on to the next number, while a DOS-name error stops the search.
    for (int n = 1; n <= kNt4ServiceCount; ++n) {
        const Attempt a = attemptDevice(kNt4ServicePrefix + std::to_string(n), &handle);
        if (a == Attempt::Opened) return handle;
        if (a == Attempt::EndSearch) break;
    }
    return dev::kInvalidHandle;
}

bool readDeviceName() {
    // The keys may belong to the exported call that opens the card: leave them to it.
    const bool keysWereOpen = cardKeysOpen();
    reg::Key key = classKey(false);
    std::string name;
    const bool ok = key != nullptr &&
                    reg::readText(key, kValueNetCfgInstanceId, &name, kMaxDeviceName) == kErrorSuccess;
    // Only keys that this function opened are closed, so an enclosing CardKeysScope keeps its
    // cached keys.
    if (!keysWereOpen) closeCardKeys();
    if (!ok) return false;
    g_deviceName = name;
    g_mustReadDeviceName = false;
    return true;
}

dev::Handle openWin2000() {
    // An unknown card type means the card may have changed, so the device name is read again
    // rather than reused.
    if (g_cardType == 0) g_mustReadDeviceName = true;
    if (g_mustReadDeviceName && !readDeviceName()) return dev::kInvalidHandle;
    dev::Handle handle = dev::kInvalidHandle;
    return attemptDevice(g_deviceName, &handle) == Attempt::Opened ? handle : dev::kInvalidHandle;
}

bool compatible(dev::Handle handle) {
    g_request.requestCode = kCmdGetRecord;
    g_request.recordLength = kCompatibilityLength;
    g_request.recordType = kRecDriverCompatibility;
    if (!ioctl(handle)) return false;
    // Words are little-endian: word i is value byte 2i plus byte 2i+1 shifted up by 8, so the
    // bytes 0x33, 0x00 give 0x33.
    auto w = [](size_t i) { return static_cast<uint16_t>(g_request.value[i * 2] | (g_request.value[i * 2 + 1] << 8)); };
    // The driver passes when word 2 is one of the two roles and words 3 and 4 both equal 7.
    return std::find(std::begin(kCompatibleRoles), std::end(kCompatibleRoles), w(2)) != std::end(kCompatibleRoles) &&
           w(3) == kCompatibleRange && w(4) == kCompatibleRange;
}

// The adapter instance id that the card of `type` is registered with, or nothing.
bool findCandidate(int type, const char* pcmciaId, Candidate* found) {
    reg::Key enumeration = nullptr;
    // Only the NT-family enumeration path is built, since CardType calls detection only on XP or
    // later.
    if (reg::openKey(reg::kLocalMachine, std::string(kEnumPrefixNt) + pcmciaId + kEnumInstanceNt,
                     reg::kQueryValue, &enumeration) != kErrorSuccess) {
        return false;
    }
    std::string path;
    const long rc = classKeyPath(enumeration, true, &path);
    reg::closeKey(enumeration);
    if (rc != kErrorSuccess) return false;
    reg::Key driverClass = nullptr;
    if (reg::openKey(reg::kLocalMachine, path, reg::kQueryValue, &driverClass) != kErrorSuccess) return false;
    std::string id;
    const bool ok = reg::readText(driverClass, kValueNetCfgInstanceId, &id, kMaxInstanceId) == kErrorSuccess;
    reg::closeKey(driverClass);
    if (!ok) return false;
    found->type = type;
    found->instanceId = id;
    return true;
}

int detectCardType() {
    // Registry candidates are gathered once per process; at most three are kept, in model-table
    // order.
    if (g_candidateCount == 0) {
        for (const CardModel& model : kCardModels) {
            Candidate c;
            if (g_candidateCount < kMaxCandidates && findCandidate(static_cast<int>(model.type), model.pcmciaId, &c)) {
                g_candidates[g_candidateCount++] = c;
                g_typesFound |= model.type;
            }
        }
    }
    // With no registered model the type is 1, and with one model it is that model's type; both are
    // cached.
    if (g_candidateCount == 0) return g_cardType = 1;
    if (g_candidateCount == 1) return g_cardType = g_candidates[0].type;
    const auto now = std::chrono::steady_clock::now();
    // Within two seconds of the last probe, 1 is returned without caching, so a later call probes
    // again.
    if (g_probed && now - g_lastProbe <= kProbeInterval) return 1;
    g_probed = true;
    g_lastProbe = now;
    // The first candidate whose device opens gives the type, which is cached; when none opens, 1
    // is returned uncached.
    for (size_t i = 0; i < g_candidateCount; ++i) {
        const dev::Handle handle = openDevice(g_candidates[i].instanceId);
        if (handle == dev::kInvalidHandle) continue;
        dev::closeHandle(handle);
        return g_cardType = g_candidates[i].type;
    }
    return 1;
}

dev::Handle openCard() {
    dev::Handle handle = dev::kInvalidHandle;
    if (!g_os.ntFamily) handle = openWin9x();
    else if (g_os.major <= 4) handle = openNt4();
    else handle = openWin2000();
    return handle;
}

// Releases what an open holds, whatever the driver answers; false when a step failed.
bool closeCard(dev::Handle handle) {
    bool ok = true;
    // The close-session answer only sets the result; the DOS name and the handle are released
    // afterwards whatever it said.
    if (handle != dev::kInvalidHandle) ok = sessionRequest(handle, kCmdCloseSession);
    if (g_definedDosName) dev::removeDosDevice(g_deviceName, rawTarget(g_deviceName));
    g_definedDosName = false;
    if (handle != dev::kInvalidHandle && !dev::closeHandle(handle)) ok = false;
    return ok;
}

__attribute__((constructor)) void libraryStart() {
    try {
        // Exceptions are swallowed, so a failed query leaves g_os at its defaults: not NT, version
        // 0.0.
        const ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        // Only the NT platform sets the flag; 9x clears it and others leave it clear.
        g_os.ntFamily = facts.platformId == 2;
        g_os.major = facts.major;
        g_os.minor = facts.minor;
    } catch (...) {
    }
}

__attribute__((destructor)) void libraryStop() {
    try {
        closeCardKeys();
    } catch (...) {
    }
}

}  // namespace

std::recursive_mutex& cardLock() {
    static std::recursive_mutex lock;
    return lock;
}

const OsFacts& osFacts() { return g_os; }

std::string cardDeviceName() {
    std::lock_guard lock(cardLock());
    return g_deviceName;
}

int CardType() {
    std::lock_guard lock(cardLock());
    if (g_cardType != 0) return g_cardType;
    // On 9x, NT 4 and 2000 the type is always 1 and is cached without looking at the registry.
    if (!g_os.ntFamily || g_os.major <= 4 || (g_os.major == 5 && g_os.minor == 0)) return g_cardType = 1;
    return detectCardType();
}

// The lock is taken in the member initialiser, before openCard touches the shared state, and it is
// held until the channel is destroyed.
CardChannel::CardChannel() : lock_(cardLock()) {
    handle_ = openCard();
    // A driver that fails the compatibility check is closed at once, so isOpen reports false.
    if (handle_ != dev::kInvalidHandle && !compatible(handle_)) {
        closeCard(handle_);
        handle_ = dev::kInvalidHandle;
    }
    // A card taken out and another put in is found again on the next open.
    if (handle_ == dev::kInvalidHandle && xpOrLater()) g_cardType = 0;
}

CardChannel::~CardChannel() { close(); }

bool CardChannel::isOpen() const { return handle_ != dev::kInvalidHandle; }

DriverRequest& CardChannel::buffer() { return g_request; }

uint16_t CardChannel::word(size_t index) const {
    // Indexes past the value area read as 0, and setWord ignores them.
    if (index >= kDriverValueBytes / 2) return 0;
    return static_cast<uint16_t>(g_request.value[index * 2] | (g_request.value[index * 2 + 1] << 8));
}

void CardChannel::setWord(size_t index, uint16_t value) {
    if (index >= kDriverValueBytes / 2) return;
    g_request.value[index * 2] = static_cast<uint8_t>(value);
    g_request.value[index * 2 + 1] = static_cast<uint8_t>(value >> 8);
}

void CardChannel::zeroValue() { std::memset(g_request.value, 0, sizeof g_request.value); }

bool CardChannel::send(uint16_t requestCode, uint16_t recordLength, uint16_t recordType) {
    if (handle_ == dev::kInvalidHandle) return false;
    g_request.requestCode = requestCode;
    g_request.recordLength = recordLength;
    g_request.recordType = recordType;
    return ioctl(handle_);
}

bool CardChannel::readRecord(uint16_t type, uint16_t length) {
    if (!send(kCmdGetRecord, length, type)) return false;
    // Nothing past the room offered (or the value area) is the record's.
    g_request.recordLength = std::min({g_request.recordLength, length, kMaxRecordLength});
    return true;
}

bool CardChannel::writeRecord(uint16_t type, uint16_t length) { return send(kCmdPutRecord, length, type); }

bool CardChannel::action(uint16_t code, uint16_t length) { return send(kCmdAction, length, code); }

bool CardChannel::writeString(uint16_t type, const char* text, size_t length) {
    constexpr size_t kRoom = 32;
    // For example, 40 characters give a count of 32 in word 0 and 32 bytes from value byte 2; the
    // remaining bytes stay zero.
    const size_t n = std::min(length, kRoom);
    zeroValue();
    setWord(0, static_cast<uint16_t>(n));
    if (n > 0) std::memcpy(g_request.value + 2, text, n);
    return writeRecord(type, kStringRecordLength);
}

int CardChannel::close() {
    // A second close, or a close after a failed open, returns 0 without sending a request.
    if (handle_ == dev::kInvalidHandle) return 0;
    const bool ok = closeCard(handle_);
    handle_ = dev::kInvalidHandle;
    return ok ? 0 : -1;
}

}  // namespace kavrel
