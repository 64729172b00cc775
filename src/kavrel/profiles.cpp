// Stored wireless profiles: eight subkeys "Config01".."Config08" of the card driver's class
// key, the live configuration in the class key itself, and the push of that configuration
// to the card.
//
// Every call that writes does so inside one registry transaction and commits only when
// the whole call succeeded, the push to the card included: a caller that gets -1 finds
// the registry as it was. Calls that push open the card first (the open may close the
// cached keys) and take the class key after it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/card_driver.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/winerror.h"
#include "src/kavrel/card_channel.h"
#include "src/kavrel/card_keys.h"
#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "src/kavrel/key_scrambler.h"
#include "src/common/fixed_text.h"

namespace kavrel {
namespace {

namespace reg = ulvo::plat::reg;
namespace card = ulvo::card;
using ulvo::plat::kErrorFileNotFound;
using ulvo::plat::kErrorNoMoreItems;
using ulvo::plat::kErrorSuccess;

constexpr int32_t kProfileCount = KAVREL_PROFILE_COUNT;
constexpr uint32_t kValueRoom = 256;
constexpr uint32_t kShortValueRoom = 16;  // OwnName and LoadVxD
constexpr size_t kNicknameChars = sizeof(AccessPointProfile::configName) - 1;
constexpr size_t kListedSsidChars = sizeof(AccessPointProfile::desiredSsid) - 1;
constexpr size_t kListedKeyChars = sizeof(AccessPointProfile::keyText) - 1;
constexpr size_t kMaxKeyChars = 14;
// The card holds a network name of up to 32 characters; a longer one would reach it cut.
constexpr size_t kMaxNetworkNameChars = 32;
constexpr uint32_t kWindowsMajorWithVxD = 4;

// Values of the class key and of the profiles.
constexpr char kConfigType[] = "ConfigType";
constexpr char kOwnName[] = "OwnName";
constexpr char kLoadVxD[] = "LoadVxD";
constexpr char kOwnSSID[] = "OwnSSID";
constexpr char kConfigName[] = "ConfigName";
constexpr char kCreateIBSS[] = "CreateIBSS";
constexpr char kNetworkAddress[] = "NetworkAddress";
constexpr char kDesiredSSID[] = "DesiredSSID";
constexpr char kEncryption[] = "Encryption";
constexpr char kOwnChannel[] = "OwnChannel";

// The values a profile carries that are the same in every profile, in their place in the
// profile's order (between the nickname and the network name).
struct FixedValue {
    const char* name;
    int32_t value;
};
constexpr FixedValue kBeforeCreateIbss[] = {
    {"SystemScale", 1}, {"RTSThreshold", 2347}, {"PMEnabled", 0}, {"MicroWaveRobustness", 0}};
constexpr FixedValue kAfterCreateIbss = {"Configured", 1};

// A profile or class key this call opened; closed on every path.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() { close(); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    reg::Key* out() { return &key_; }
    reg::Key get() const { return key_; }
    void close() {
        if (key_ != nullptr) reg::closeKey(key_);
        key_ = nullptr;
    }

private:
    reg::Key key_ = nullptr;
};

bool validProfileNumber(int32_t n) { return n >= 0 && n <= kProfileCount; }

std::string profileKeyName(int64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "Config%02lld", static_cast<long long>(n));
    return name;
}

bool ntFamily() { return osFacts().ntFamily; }

std::string computerName() { return ulvo::plat::machineFacts().computerName; }

// The text of a fixed field that need not hold a NUL, cut to maxChars.
std::string fieldText(const char* field, size_t room, size_t maxChars) {
    return std::string(ulvo::fieldText(field, room).substr(0, maxChars));
}

template <size_t N>
void copyToField(char (&field)[N], const std::string& text, size_t maxChars) {
    const size_t length = std::min({text.size(), maxChars, N - 1});
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// A number as the family stores it (32-bit on the NT family, decimal text on Windows 9x),
// read by the type it was stored with.
long readNumber(reg::Key key, const char* name, int32_t* value) {
    char data[kValueRoom + 1] = {};
    uint32_t type = reg::kNone;
    uint32_t size = kValueRoom;
    const long rc = reg::queryValue(key, name, &type, data, &size);
    if (rc != kErrorSuccess) return rc;
    if (type == reg::kDword && size == sizeof(uint32_t)) {
        std::memcpy(value, data, sizeof(uint32_t));
    } else {
        data[std::min(size, kValueRoom)] = '\0';  // stored text need not end in a NUL
        *value = static_cast<int32_t>(std::strtol(data, nullptr, 10));
    }
    return kErrorSuccess;
}

long writeNumber(reg::Key key, const char* name, int32_t value) {
    if (ntFamily()) return reg::writeDword(key, name, static_cast<uint32_t>(value));
    return reg::writeText(key, name, std::to_string(value));
}

// Enumerates from index 0 and deletes until nothing is left.
bool deleteAllValues(reg::Key key) {
    for (;;) {
        char name[kValueRoom] = {};
        uint32_t nameSize = sizeof name;
        uint32_t type = reg::kNone;
        const long rc = reg::enumValue(key, 0, name, &nameSize, &type, nullptr, nullptr);
        if (rc == kErrorNoMoreItems) return true;
        if (rc != kErrorSuccess) return false;
        if (reg::deleteValue(key, std::string(name, nameSize)) != kErrorSuccess) return false;
    }
}

// ---- Keys ----

// The key record of a profile being added: any key text gives a key; twelve characters
// are "0x" and hexadecimal digits, any other length gives the field's first five bytes as
// they are. Nothing when twelve characters are not hexadecimal.
std::optional<StoredKeyRecord> profileKeyRecord(const AccessPointProfile& profile) {
    const size_t length = strnlen(profile.keyText, sizeof profile.keyText);
    if (length == 0) return makeKeyRecord(std::nullopt);
    if (length == 12) {
        const auto hex = hexKeyBytes(std::string_view(profile.keyText, length));
        if (!hex) return std::nullopt;
        return makeKeyRecord(hex);
    }
    KeyBytes bytes{};
    std::memcpy(bytes.data(), profile.keyText, bytes.size());
    return makeKeyRecord(bytes);
}

// The key record of the two SetCard calls: five characters or "0x" and ten hexadecimal
// digits give a key; any other length switches encryption off. Nothing when twelve
// characters are not hexadecimal.
std::optional<StoredKeyRecord> cardKeyRecord(std::string_view key) {
    if (key.size() == kKeyBytes) {
        KeyBytes bytes{};
        std::memcpy(bytes.data(), key.data(), bytes.size());
        return makeKeyRecord(bytes);
    }
    if (key.size() == 12) {
        const auto hex = hexKeyBytes(key);
        if (!hex) return std::nullopt;
        return makeKeyRecord(hex);
    }
    return makeKeyRecord(std::nullopt);
}

// ---- Push to the card ----

enum class PushKind { kText, kNetworkName, kNumber, kEncryption };
struct PushedValue {
    const char* name;
    uint16_t record;
    PushKind kind;
};
// In the order the driver takes them.
constexpr PushedValue kPushedValues[] = {
    {kOwnName, card::kRecOwnName, PushKind::kText},
    {kCreateIBSS, card::kRecCreateIBSS, PushKind::kNumber},
    {kDesiredSSID, card::kRecDesiredSSID, PushKind::kNetworkName},
    {kEncryption, card::kRecEncryptionText, PushKind::kEncryption},
    {kOwnSSID, card::kRecOwnSSID, PushKind::kText},
    {kOwnChannel, card::kRecOwnChannel, PushKind::kNumber},
};

// "any" in any mix of cases asks the card for any network: an empty name.
bool spellsAny(const std::string& name) {
    return name.size() == 3 && std::tolower(static_cast<unsigned char>(name[0])) == 'a' &&
           std::tolower(static_cast<unsigned char>(name[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(name[2])) == 'y';
}

bool pushValue(CardChannel& channel, reg::Key root, const PushedValue& pushed, bool* failed) {
    *failed = true;
    std::string text;
    int32_t number = 0;
    const long rc = pushed.kind == PushKind::kNumber ? readNumber(root, pushed.name, &number)
                                                     : reg::readText(root, pushed.name, &text, kValueRoom);
    if (rc == kErrorFileNotFound) {
        *failed = false;
        return false;  // a missing value is skipped
    }
    if (rc != kErrorSuccess) return false;

    channel.zeroValue();
    bool written = false;
    switch (pushed.kind) {
    case PushKind::kNetworkName:
        if (spellsAny(text)) text.clear();
        [[fallthrough]];
    case PushKind::kText:
        written = channel.writeString(pushed.record, text.data(), text.size());
        break;
    case PushKind::kNumber:
        channel.setWord(0, static_cast<uint16_t>(number));
        written = channel.writeRecord(pushed.record, 2);
        break;
    case PushKind::kEncryption:
        std::memcpy(channel.buffer().value, text.data(), std::min(text.size(), card::kDriverValueBytes));
        written = channel.writeRecord(pushed.record, static_cast<uint16_t>(text.size() / 2 + 1));
        break;
    }
    *failed = !written;
    return written;
}

// The six values of the live configuration that can change while the card runs, then
// the apply action. 0, or -1.
int32_t pushToCard(CardChannel& channel, reg::Key root) {
    for (const PushedValue& pushed : kPushedValues) {
        bool failed = false;
        if (!pushValue(channel, root, pushed, &failed) && failed) return -1;
    }
    channel.zeroValue();
    return channel.action(card::kActionApplyConfig, card::kLongRecordLength) ? 0 : -1;
}

// Ends a call that pushed: the card is closed, and the registry changes stand only when
// the push succeeded.
int32_t finishPush(CardChannel& channel, reg::Transaction& changes, int32_t pushed) {
    channel.close();
    if (pushed != 0) return -1;
    return changes.commit() ? 0 : -1;
}

// ---- The calls ----

bool readProfile(reg::Key key, AccessPointProfile* profile) {
    std::string text;
    if (reg::readText(key, kConfigName, &text, kValueRoom) != kErrorSuccess) return false;
    copyToField(profile->configName, text, kNicknameChars);
    int32_t createIbss = 0;
    if (readNumber(key, kCreateIBSS, &createIbss) != kErrorSuccess) return false;
    profile->createIbss = createIbss;
    if (reg::readText(key, kEncryption, &text, kValueRoom) != kErrorSuccess) return false;
    copyToField(profile->keyText, keyText(readKeyRecord(text)), kListedKeyChars);
    if (reg::readText(key, kDesiredSSID, &text, kValueRoom) != kErrorSuccess) return false;
    copyToField(profile->desiredSsid, text, kListedSsidChars);
    if (createIbss == 1) {
        int32_t channel = 0;
        if (readNumber(key, kOwnChannel, &channel) != kErrorSuccess) return false;
        profile->ownChannel = channel;
    }
    return true;
}

int32_t listProfiles(AccessPointProfile* out) {
    if (out == nullptr) return -1;
    reg::Key root = classKey(false);
    if (root == nullptr) return -1;
    // One snapshot, so that a profile another program writes meanwhile is read whole.
    reg::Transaction snapshot;
    if (!snapshot.ok()) return -1;
    AccessPointProfile list[kProfileCount] = {};
    for (int32_t i = 0; i < kProfileCount; ++i) {
        OpenKey profile;
        const long rc = reg::openKey(root, profileKeyName(i + 1), reg::kQueryValue, profile.out());
        if (rc == kErrorFileNotFound) continue;
        if (rc != kErrorSuccess || !readProfile(profile.get(), &list[i])) return -1;
    }
    std::memcpy(out, list, sizeof list);
    return 0;
}

// Copies every value of the profile, with its own type and size, into the class key.
bool copyValues(reg::Key from, reg::Key to) {
    for (uint32_t index = 0;; ++index) {
        char name[kValueRoom] = {};
        uint8_t data[kValueRoom] = {};
        uint32_t nameSize = sizeof name;
        uint32_t dataSize = sizeof data;
        uint32_t type = reg::kNone;
        const long rc = reg::enumValue(from, index, name, &nameSize, &type, data, &dataSize);
        if (rc == kErrorNoMoreItems) return true;
        if (rc != kErrorSuccess) return false;
        if (reg::setValue(to, std::string(name, nameSize), type, data, dataSize) != kErrorSuccess) return false;
    }
}

int32_t selectProfile(int32_t n) {
    if (!validProfileNumber(n)) return -1;
    CardChannel channel;
    if (!channel.isOpen()) return -1;
    reg::Key root = classKey(true);
    if (root == nullptr) return -1;
    reg::Transaction changes;
    if (!changes.ok()) return -1;
    {
        OpenKey profile;
        if (reg::openKey(root, profileKeyName(n), reg::kQueryValue, profile.out()) != kErrorSuccess) return -1;
        if (!copyValues(profile.get(), root)) return -1;
    }
    if (reg::writeDword(root, kConfigType, static_cast<uint32_t>(n)) != kErrorSuccess) return -1;
    if (reg::writeText(root, kOwnName, computerName()) != kErrorSuccess) return -1;
    reg::flushKey(root);
    return finishPush(channel, changes, pushToCard(channel, root));
}

bool writeProfileValues(reg::Key key, const AccessPointProfile& profile, const std::string& encryption) {
    const bool ok =
        reg::writeText(key, kConfigName, fieldText(profile.configName, sizeof profile.configName, kNicknameChars)) ==
            kErrorSuccess &&
        std::all_of(std::begin(kBeforeCreateIbss), std::end(kBeforeCreateIbss),
                    [&](const FixedValue& v) { return writeNumber(key, v.name, v.value) == kErrorSuccess; }) &&
        writeNumber(key, kCreateIBSS, profile.createIbss) == kErrorSuccess &&
        writeNumber(key, kAfterCreateIbss.name, kAfterCreateIbss.value) == kErrorSuccess &&
        reg::writeText(key, kNetworkAddress, "") == kErrorSuccess &&
        reg::writeText(key, kDesiredSSID,
                       fieldText(profile.desiredSsid, sizeof profile.desiredSsid, kListedSsidChars)) ==
            kErrorSuccess &&
        reg::writeText(key, kEncryption, encryption) == kErrorSuccess;
    if (!ok) return false;
    return profile.createIbss != 1 || writeNumber(key, kOwnChannel, profile.ownChannel) == kErrorSuccess;
}

int32_t addProfile(const AccessPointProfile* profile, int32_t n) {
    if (profile == nullptr || !validProfileNumber(n)) return -1;
    const std::optional<StoredKeyRecord> keyRecord = profileKeyRecord(*profile);
    if (!keyRecord) return -1;
    reg::Key root = classKey(true);
    if (root == nullptr) return -1;
    reg::Transaction changes;
    if (!changes.ok()) return -1;
    OpenKey key;
    if (reg::createKey(root, profileKeyName(n), reg::kAllAccess, key.out()) != kErrorSuccess) return -1;
    if (!deleteAllValues(key.get())) return -1;
    if (!writeProfileValues(key.get(), *profile, encryptionText(*keyRecord))) return -1;
    reg::flushKey(key.get());
    key.close();
    reg::flushKey(root);
    return changes.commit() ? 0 : -1;
}

int32_t deleteProfile(int32_t n) {
    if (!validProfileNumber(n)) return -1;
    reg::Key root = classKey(true);
    if (root == nullptr) return -1;
    reg::Transaction changes;
    if (!changes.ok()) return -1;
    const std::string name = profileKeyName(n);
    {
        OpenKey key;
        if (reg::openKey(root, name, reg::kAllAccess, key.out()) != kErrorSuccess) return -1;
        if (!deleteAllValues(key.get())) return -1;
        reg::flushKey(key.get());
    }
    if (reg::deleteKey(root, name) != kErrorSuccess) return -1;
    reg::flushKey(root);
    return changes.commit() ? 0 : -1;
}

int32_t currentProfile(int32_t* n) {
    if (n == nullptr) return -1;
    *n = -1;
    reg::Key root = classKey(false);
    if (root == nullptr) return -1;
    uint32_t value = 0;
    if (reg::readDword(root, kConfigType, &value) != kErrorSuccess) return -1;
    *n = static_cast<int32_t>(value);
    return 0;
}

// The two SetCard calls: the selected profile's key (when a record is given) and network
// name (when one is given), in the class key and in the profile, then the push.
int32_t updateSelected(const std::optional<StoredKeyRecord>& keyRecord, const char* networkName) {
    CardChannel channel;
    if (!channel.isOpen()) return -1;
    reg::Key root = classKey(true);
    if (root == nullptr) return -1;
    reg::Transaction changes;
    if (!changes.ok()) return -1;
    uint32_t selected = 0;
    if (reg::readDword(root, kConfigType, &selected) != kErrorSuccess) return -1;
    {
        OpenKey profile;
        if (reg::openKey(root, profileKeyName(selected), reg::kAllAccess, profile.out()) != kErrorSuccess) {
            return -1;
        }
        auto writeBoth = [&](const char* name, const std::string& text) {
            return reg::writeText(root, name, text) == kErrorSuccess &&
                   reg::writeText(profile.get(), name, text) == kErrorSuccess;
        };
        if (keyRecord && !writeBoth(kEncryption, encryptionText(*keyRecord))) return -1;
        if (networkName != nullptr && !writeBoth(kDesiredSSID, networkName)) return -1;
        reg::flushKey(root);
        reg::flushKey(profile.get());
    }
    return finishPush(channel, changes, pushToCard(channel, root));
}

int16_t setEncryptionKey(const char* key) {
    if (key == nullptr || strnlen(key, kMaxKeyChars + 1) > kMaxKeyChars) return -1;
    const auto record = cardKeyRecord(key);
    if (!record) return -1;
    return static_cast<int16_t>(updateSelected(record, nullptr));
}

int16_t setKeyAndNetworkName(int32_t setKey, const char* key, const char* networkName) {
    if (networkName == nullptr || strnlen(networkName, kMaxNetworkNameChars + 1) > kMaxNetworkNameChars) {
        return -1;
    }
    if (key != nullptr && strnlen(key, kMaxKeyChars + 1) > kMaxKeyChars) return -1;
    std::optional<StoredKeyRecord> record;
    if (setKey == 1) {
        if (key == nullptr) return -1;
        record = cardKeyRecord(key);
        if (!record) return -1;
    }
    return static_cast<int16_t>(updateSelected(record, networkName));
}

int32_t updateOwnName() {
    { CardChannel probe; }  // the driver notices the library; the outcome is not used
    reg::Key root = classKey(true);
    if (root == nullptr) return -1;
    std::string text;
    if (osFacts().major == kWindowsMajorWithVxD && reg::readText(root, kLoadVxD, &text, kShortValueRoom) != kErrorSuccess) {
        if (reg::writeText(root, kLoadVxD, "1") == kErrorSuccess) reg::flushKey(root);
    }
    if (reg::readText(root, kOwnName, &text, kShortValueRoom) != kErrorSuccess) return -1;
    const std::string name = computerName();
    if (name == text) return 0;

    CardChannel channel;
    if (!channel.isOpen()) return -1;
    root = classKey(true);  // opening the card may have closed the cached keys
    if (root == nullptr) return -1;
    reg::Transaction changes;
    if (!changes.ok()) return -1;
    if (reg::writeText(root, kOwnName, name) != kErrorSuccess) return -1;
    reg::flushKey(root);
    return finishPush(channel, changes, pushToCard(channel, root));
}

// Every export holds the card keys' scope for its whole call, and no exception leaves it.
template <typename Result, typename Body>
Result exported(Body&& body) noexcept {
    return ulvo::guardedExport<Result>(-1, [&]() -> Result {
        CardKeysScope keys;
        return body();
    });
}

}  // namespace
}  // namespace kavrel

using kavrel::exported;

int32_t GetAccessPointList(AccessPointProfile* list) {
    return exported<int32_t>([&] { return kavrel::listProfiles(list); });
}

int32_t SelAccessPointList(int32_t n) {
    return exported<int32_t>([&] { return kavrel::selectProfile(n); });
}

int32_t AddAccessPointList(AccessPointProfile* profile, int32_t n) {
    return exported<int32_t>([&] { return kavrel::addProfile(profile, n); });
}

int32_t DelAccessPointLIst(int32_t n) {
    return exported<int32_t>([&] { return kavrel::deleteProfile(n); });
}

int32_t GetCurrentAP(int32_t* n) {
    return exported<int32_t>([&] { return kavrel::currentProfile(n); });
}

int16_t SetCardEncryptionKey(char* key) {
    return exported<int16_t>([&] { return kavrel::setEncryptionKey(key); });
}

int16_t SetCardWepAndEssid(int32_t setKey, char* key, char* networkName) {
    return exported<int16_t>([&] { return kavrel::setKeyAndNetworkName(setKey, key, networkName); });
}

int32_t UpdateOwnName() {
    return exported<int32_t>([&] { return kavrel::updateOwnName(); });
}
