// The card's enumeration key and the driver's class key, found through the card type and
// the Windows family, cached for one exported call.
#include "src/kavrel/card_keys.h"

#include <cctype>
#include <cstdio>

#include "platform/card_driver.h"
#include "platform/winerror.h"
#include "src/kavrel/card_channel.h"

namespace kavrel {
namespace {

namespace reg = ulvo::plat::reg;
using namespace ulvo::card;
using ulvo::plat::kErrorSuccess;

// Read rights plus set-value and create-subkey rights for a class key opened for writing.
constexpr uint32_t kClassKeyWriteAccess = reg::kRead | reg::kSetValue | reg::kCreateSubKey;

// Guarded by the card lock.
reg::Key g_enumKey = nullptr;
reg::Key g_classKey = nullptr;
bool g_classWritable = false;
// The number of live CardKeysScope objects; only the outermost one closes the keys.
int g_scopeDepth = 0;

void closeKey(reg::Key* key) {
    if (*key != nullptr) reg::closeKey(*key);
    *key = nullptr;
}

bool openKeys(bool forWrite) {
    const bool nt = osFacts().ntFamily;
    if (g_enumKey == nullptr) {
        // The class key is found through the enumeration key, so opening a fresh enumeration key
        // closes any class key first.
        closeKey(&g_classKey);
        if (reg::openKey(reg::kLocalMachine, enumKeyPath(CardType(), nt), reg::kQueryValue, &g_enumKey) !=
            kErrorSuccess) {
            g_enumKey = nullptr;
            return false;
        }
    }
    // A cached class key serves a read, or serves a write when it was opened writable. A read-only
    // key asked for writing is closed and reopened with write rights.
    if (g_classKey != nullptr && (g_classWritable || !forWrite)) return true;
    closeKey(&g_classKey);
    std::string path;
    if (classKeyPath(g_enumKey, nt, &path) != kErrorSuccess) return false;
    const uint32_t access = forWrite ? kClassKeyWriteAccess : reg::kQueryValue;
    if (reg::openKey(reg::kLocalMachine, path, access, &g_classKey) != kErrorSuccess) {
        g_classKey = nullptr;
        return false;
    }
    g_classWritable = forWrite;
    return true;
}

}  // namespace

std::string enumKeyPath(int cardType, bool ntFamily) {
    std::string id;
    for (const CardModel& model : kCardModels) {
        // The last model whose type matches wins; an unknown type leaves the id empty.
        if (static_cast<int>(model.type) == cardType) id = model.pcmciaId;
    }
    if (ntFamily) return kEnumPrefixNt + id + kEnumInstanceNt;
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return kEnumPrefix9x + id + kEnumInstance9x;
}

long classKeyPath(reg::Key enumerationKey, bool ntFamily, std::string* path) {
    std::string driver;
    // The Driver text is tried first. If it cannot be read, the DrvInst number is formatted
    // instead; if that read also fails, its error is returned and the path is left untouched.
    long rc = reg::readText(enumerationKey, kValueDriver, &driver, kMaxDriverText);
    if (rc != kErrorSuccess) {
        uint32_t instance = 0;
        rc = reg::readDword(enumerationKey, kValueDrvInst, &instance);
        if (rc != kErrorSuccess) return rc;
        char text[kMaxDriverText];
        std::snprintf(text, sizeof text, kDrvInstFormat, static_cast<long>(instance));
        driver = text;
    }
    *path = std::string(ntFamily ? kClassRootNt : kClassRoot9x) + driver;
    return kErrorSuccess;
}

reg::Key classKey(bool forWrite) {
    std::lock_guard lock(cardLock());
    // On any failure both cached keys are closed, so the next call starts again from the
    // enumeration key.
    if (!openKeys(forWrite)) {
        closeCardKeys();
        return nullptr;
    }
    return g_classKey;
}

reg::Key enumKey() {
    std::lock_guard lock(cardLock());
    if (!openKeys(false)) {
        closeCardKeys();
        return nullptr;
    }
    return g_enumKey;
}

void closeCardKeys() {
    std::lock_guard lock(cardLock());
    closeKey(&g_classKey);
    closeKey(&g_enumKey);
    g_classWritable = false;
}

bool cardKeysOpen() {
    std::lock_guard lock(cardLock());
    return g_enumKey != nullptr || g_classKey != nullptr;
}

CardKeysScope::CardKeysScope() {
    // The lock is taken before the depth changes and is released only after the outermost scope
    // has closed the keys.
    cardLock().lock();
    ++g_scopeDepth;
}

CardKeysScope::~CardKeysScope() {
    if (--g_scopeDepth == 0) closeCardKeys();
    cardLock().unlock();
}

}  // namespace kavrel
