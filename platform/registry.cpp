/*
 * Implements registry calls over the SQLite store of registry_store.h: keys are reg_key rows with
 * a parent, a name and a folded name, and values are reg_value rows tied to a key id and a folded
 * name. A Key points to a KeyObject; the two roots are static objects, and any other key is
 * allocated by openKey or createKey and freed by closeKey. Every call builds a Call, which allows
 * blocking, takes the store's recursive mutex and opens a reading or writing scope; writers finish
 * through Call::commit. Access checks use the handle's own rights and, under HKEY_LOCAL_MACHINE,
 * the machine fact localMachineWritable. Transaction keeps the same mutex across several calls,
 * nesting as savepoints.
 */
#include "platform/registry.h"

#include "platform/blocking.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/backslash_path.h"
#include "platform/machine.h"
#include "platform/registry_store.h"
#include "platform/text_file.h"
#include "platform/winerror.h"

namespace ulvo::plat::reg {

using detail::Scope;
using detail::Statement;
using detail::Store;

// An open key: which key and what the opener may do with it. A key deleted meanwhile (by
// this or another program) is simply no longer found through the handle.
struct KeyObject {
    // kKeyMagic while the handle is open; closeKey sets it to 0 before freeing the object.
    uint32_t magic;
    // The key's row id in reg_key; the roots use the fixed ids of registry_store.h.
    int64_t id;
    // The rights asked for at open or create; each call tests its own bit here and never looks at
    // the parent's rights.
    uint32_t access;
    // Copied from the parent, so writeRefused can tell a descendant of HKEY_LOCAL_MACHINE without
    // walking up the tree.
    int64_t root;
};

namespace {

constexpr uint32_t kKeyMagic = 0x4B455931u;
// Rights that change the key or its values: refused under HKEY_LOCAL_MACHINE when the
// machine does not let the user write there.
constexpr uint32_t kWriteRights = kSetValue | kCreateSubKey | 0x0020u /* create link */ |
                                  0x10000u /* delete */ | 0x40000u /* write DAC */ |
                                  0x80000u /* write owner */;
// Every failure of the database itself is reported with this one code.
constexpr long kErrorStore = kErrorGenFailure;

// The roots hold every right and are never freed; closeKey returns success for them without
// deleting.
KeyObject localMachineObject{kKeyMagic, detail::kLocalMachineId, kAllAccess, detail::kLocalMachineId};
KeyObject currentUserObject{kKeyMagic, detail::kCurrentUserId, kAllAccess, detail::kCurrentUserId};

bool isRoot(Key key) { return key == &localMachineObject || key == &currentUserObject; }
bool validKey(Key key) { return key != nullptr && key->magic == kKeyMagic; }

// machineFacts rereads machine.conf, so a change to localMachineWritable applies at once, even to
// handles already open.
bool writeRefused(Key key) {
    return key->root == detail::kLocalMachineId && !machineFacts().localMachineWritable;
}

std::vector<std::string> splitPath(const std::string& path) { return splitBackslashPath(path); }

bool keyExists(Store& store, int64_t id) {
    return Statement(store, "SELECT 1 FROM reg_key WHERE id = ?").bind(1, id).step() == SQLITE_ROW;
}

// The lookup compares folded names, so "Software" and "SOFTWARE" find the same key.
std::optional<int64_t> childKey(Store& store, int64_t parent, const std::string& name) {
    Statement st(store, "SELECT id FROM reg_key WHERE parent = ? AND folded = ?");
    st.bind(1, parent).bind(2, ::ulvo::plat::detail::asciiLower(name));
    if (st.step() != SQLITE_ROW) return std::nullopt;
    return st.integer(0);
}

// The caller's spelling goes in name and its folded form in folded; any failed insert gives
// nullopt.
std::optional<int64_t> addKey(Store& store, int64_t parent, const std::string& name) {
    Statement st(store, "INSERT INTO reg_key(parent, name, folded) VALUES(?, ?, ?)");
    st.bind(1, parent).bind(2, name).bind(3, ::ulvo::plat::detail::asciiLower(name));
    if (st.step() != SQLITE_DONE) return std::nullopt;
    return sqlite3_last_insert_rowid(store.db());
}

// The caller owns the handle and frees it with closeKey.
Key newHandle(int64_t id, uint32_t access, int64_t root) {
    return new KeyObject{kKeyMagic, id, access, root};
}

// Copies a stored name into a caller's buffer of *nameSize bytes.
long copyName(const std::string& stored, char* name, uint32_t* nameSize) {
    // The room must include the terminator: "Run" needs at least 4 bytes, and with 3 the call
    // returns kErrorMoreData with *nameSize 3. On success *nameSize is the length without the
    // terminator.
    const uint32_t room = *nameSize;
    *nameSize = static_cast<uint32_t>(stored.size());
    if (room <= stored.size()) return kErrorMoreData;
    std::memcpy(name, stored.data(), stored.size());
    name[stored.size()] = '\0';
    return kErrorSuccess;
}

// Reports the type and size of a value and copies its data when there is room.
long copyData(const Statement& st, int typeColumn, int dataColumn, uint32_t* type, void* data,
              uint32_t* size) {
    // A null size reports only the type, and null data asks for the size alone. A 10-byte value
    // with 4 bytes of room sets *size to 10 and returns kErrorMoreData, copying nothing.
    if (type != nullptr) *type = static_cast<uint32_t>(st.integer(typeColumn));
    const uint32_t needed = st.bytes(dataColumn);
    if (size == nullptr) return kErrorSuccess;
    const uint32_t room = *size;
    *size = needed;
    if (data == nullptr) return kErrorSuccess;
    if (room < needed) return kErrorMoreData;
    if (needed > 0) std::memcpy(data, st.blob(dataColumn), needed);
    return kErrorSuccess;
}

// One registry call: the process-wide lock, a ready store and the call's own scope.
class Call {
public:
    // Members start in declaration order and end in reverse: blocking is allowed before the mutex
    // is taken, and the scope ends while the mutex is still held. When the store is not ready, the
    // scope stays empty and ok() is false.
    explicit Call(Scope::Kind kind)
        : allowed_(Blocking::kRegistryDatabase), lock_(Store::mutex()), store_(Store::instance()) {
        if (store_.ready()) scope_.emplace(store_, kind);
    }
    bool ok() const { return scope_ && scope_->ok(); }
    Store& store() { return store_; }
    // Only valid after ok() has returned true, since it dereferences the scope.
    long commit() { return scope_->commit() ? kErrorSuccess : kErrorStore; }
    // A handle whose key was deleted, here or by another program, finds nothing.
    bool alive(Key key) { return isRoot(key) || keyExists(store_, key->id); }

private:
    // The database is a local file, and any program's hold on it is bounded by the busy
    // time-out, so a window may read and write settings.
    AllowBlocking allowed_;
    std::lock_guard<std::recursive_mutex> lock_;
    Store& store_;
    std::optional<Scope> scope_;
};

// Follows names down from *id; returns how many exist, *id the last one found.
size_t walk(Store& store, const std::vector<std::string>& names, int64_t* id) {
    // For names {"A","B","C"} where A and B exist, this returns 2 with *id set to B's id, and
    // createKey then adds C beneath it. No names give 0 and leave *id unchanged.
    size_t found = 0;
    for (; found < names.size(); ++found) {
        std::optional<int64_t> child = childKey(store, *id, names[found]);
        if (!child) break;
        *id = *child;
    }
    return found;
}

}  // namespace

Key const kLocalMachine = &localMachineObject;
Key const kCurrentUser = &currentUserObject;

// An empty subKey yields a new handle to the parent key itself. Existence is checked before
// rights, so a missing key reports not found even where writing is refused.
long openKey(Key parent, const std::string& subKey, uint32_t access, Key* result) {
    if (!validKey(parent)) return kErrorInvalidHandle;
    if (result == nullptr) return kErrorInvalidParameter;
    Call call(Scope::kReading);
    if (!call.ok()) return kErrorStore;
    const std::vector<std::string> names = splitPath(subKey);
    int64_t id = parent->id;
    if (!call.alive(parent) || walk(call.store(), names, &id) < names.size()) {
        return kErrorFileNotFound;
    }
    if ((access & kWriteRights) != 0 && writeRefused(parent)) return kErrorAccessDenied;
    *result = newHandle(id, access, parent->root);
    return kErrorSuccess;
}

// Only making a new key needs the parent's kCreateSubKey right; reaching one that exists does not.
// The walk and the inserts share one writing scope, and a failed commit returns no handle.
long createKey(Key parent, const std::string& subKey, uint32_t access, Key* result) {
    if (!validKey(parent)) return kErrorInvalidHandle;
    if (result == nullptr) return kErrorInvalidParameter;
    Call call(Scope::kWriting);
    if (!call.ok()) return kErrorStore;
    if (!call.alive(parent)) return kErrorFileNotFound;
    const std::vector<std::string> names = splitPath(subKey);
    int64_t id = parent->id;
    const size_t found = walk(call.store(), names, &id);
    const bool creating = found < names.size();
    if (creating && (parent->access & kCreateSubKey) == 0) return kErrorAccessDenied;
    if ((creating || (access & kWriteRights) != 0) && writeRefused(parent)) {
        return kErrorAccessDenied;
    }
    for (size_t i = found; i < names.size(); ++i) {
        std::optional<int64_t> child = addKey(call.store(), id, names[i]);
        if (!child) return kErrorStore;
        id = *child;
    }
    if (call.commit() != kErrorSuccess) return kErrorStore;
    *result = newHandle(id, access, parent->root);
    return kErrorSuccess;
}

// Handles of the roots are never freed, so closing one repeatedly is harmless.
long closeKey(Key key) {
    if (!validKey(key)) return kErrorInvalidHandle;
    if (isRoot(key)) return kErrorSuccess;
    key->magic = 0;
    delete key;
    return kErrorSuccess;
}

// Every change is in the store once its call returns.
long flushKey(Key key) { return validKey(key) ? kErrorSuccess : kErrorInvalidHandle; }

long queryValue(Key key, const std::string& name, uint32_t* type, void* data, uint32_t* size) {
    if (!validKey(key)) return kErrorInvalidHandle;
    if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
    if ((key->access & kQueryValue) == 0) return kErrorAccessDenied;
    Call call(Scope::kReading);
    if (!call.ok()) return kErrorStore;
    // A value of a deleted key is gone with it, so one look answers both.
    Statement st(call.store(), "SELECT type, data FROM reg_value WHERE key = ? AND folded = ?");
    st.bind(1, key->id).bind(2, ::ulvo::plat::detail::asciiLower(name));
    const int rc = st.step();
    if (rc == SQLITE_DONE) return kErrorFileNotFound;
    if (rc != SQLITE_ROW) return kErrorStore;
    return copyData(st, 0, 1, type, data, size);
}

// A null data pointer with size 0 stores an empty value. The existence check stops a value row
// being attached to a key that was deleted.
long setValue(Key key, const std::string& name, uint32_t type, const void* data, uint32_t size) {
    if (!validKey(key)) return kErrorInvalidHandle;
    if (data == nullptr && size > 0) return kErrorInvalidParameter;
    if ((key->access & kSetValue) == 0 || writeRefused(key)) return kErrorAccessDenied;
    Call call(Scope::kWriting);
    if (!call.ok()) return kErrorStore;
    if (!call.alive(key)) return kErrorFileNotFound;
    {
        // An existing value keeps its place in the enumeration and its spelling.
        Statement st(call.store(),
                     "INSERT INTO reg_value(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
                     "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
        // The name column is not in the update, so the first spelling of the value's name is kept.
        st.bind(1, key->id).bind(2, name).bind(3, ::ulvo::plat::detail::asciiLower(name));
        st.bind(4, static_cast<int64_t>(type)).bindBlob(5, data, size);
        if (st.step() != SQLITE_DONE) return kErrorStore;
    }
    return call.commit();
}

// Deleting a missing value, or any value of a deleted key, changes no row and returns not found
// without committing.
long deleteValue(Key key, const std::string& name) {
    if (!validKey(key)) return kErrorInvalidHandle;
    if ((key->access & kSetValue) == 0 || writeRefused(key)) return kErrorAccessDenied;
    Call call(Scope::kWriting);
    if (!call.ok()) return kErrorStore;
    {
        Statement st(call.store(), "DELETE FROM reg_value WHERE key = ? AND folded = ?");
        st.bind(1, key->id).bind(2, ::ulvo::plat::detail::asciiLower(name));
        if (st.step() != SQLITE_DONE) return kErrorStore;
    }
    if (sqlite3_changes(call.store().db()) == 0) return kErrorFileNotFound;
    return call.commit();
}

// Values come in the order of their row ids, the order in which they were first set. An index past
// the end gives kErrorNoMoreItems, or kErrorFileNotFound if the key is gone.
long enumValue(Key key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type,
               void* data, uint32_t* dataSize) {
    if (!validKey(key)) return kErrorInvalidHandle;
    if (name == nullptr || nameSize == nullptr || (data != nullptr && dataSize == nullptr)) {
        return kErrorInvalidParameter;
    }
    if ((key->access & kQueryValue) == 0) return kErrorAccessDenied;
    Call call(Scope::kReading);
    if (!call.ok()) return kErrorStore;
    Statement st(call.store(),
                 "SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    st.bind(1, key->id).bind(2, static_cast<int64_t>(index));
    const int rc = st.step();
    if (rc == SQLITE_DONE) return call.alive(key) ? kErrorNoMoreItems : kErrorFileNotFound;
    if (rc != SQLITE_ROW) return kErrorStore;
    const long nameResult = copyName(st.text(0), name, nameSize);
    const long dataResult = copyData(st, 1, 2, type, data, dataSize);
    // Name and data are copied independently, so a name that does not fit is reported even when
    // the data was copied.
    return nameResult != kErrorSuccess ? nameResult : dataResult;
}

// Subkeys are listed in the order of their row ids, with the same end-of-list rules as enumValue.
long enumKey(Key key, uint32_t index, char* name, uint32_t* nameSize) {
    if (!validKey(key)) return kErrorInvalidHandle;
    if (name == nullptr || nameSize == nullptr) return kErrorInvalidParameter;
    if ((key->access & kEnumerateSubKeys) == 0) return kErrorAccessDenied;
    Call call(Scope::kReading);
    if (!call.ok()) return kErrorStore;
    Statement st(call.store(),
                 "SELECT name FROM reg_key WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
    st.bind(1, key->id).bind(2, static_cast<int64_t>(index));
    const int rc = st.step();
    if (rc == SQLITE_DONE) return call.alive(key) ? kErrorNoMoreItems : kErrorFileNotFound;
    if (rc != SQLITE_ROW) return kErrorStore;
    return copyName(st.text(0), name, nameSize);
}

// Only the writeRefused fact is checked, not the handle's rights. An empty path is refused, so a
// root cannot be deleted through its own handle.
long deleteKey(Key parent, const std::string& subKey) {
    if (!validKey(parent)) return kErrorInvalidHandle;
    const std::vector<std::string> names = splitPath(subKey);
    if (names.empty()) return kErrorInvalidParameter;
    if (writeRefused(parent)) return kErrorAccessDenied;
    Call call(Scope::kWriting);
    if (!call.ok()) return kErrorStore;
    Store& store = call.store();
    int64_t id = parent->id;
    if (!call.alive(parent) || walk(store, names, &id) < names.size()) return kErrorFileNotFound;
    // A key that still has subkeys is refused with access denied; only a key without children can
    // be removed.
    if (Statement(store, "SELECT 1 FROM reg_key WHERE parent = ? LIMIT 1").bind(1, id).step() ==
        SQLITE_ROW) {
        return kErrorAccessDenied;
    }
    // The key's values are removed before the key row itself.
    if (Statement(store, "DELETE FROM reg_value WHERE key = ?").bind(1, id).step() != SQLITE_DONE ||
        Statement(store, "DELETE FROM reg_key WHERE id = ?").bind(1, id).step() != SQLITE_DONE) {
        return kErrorStore;
    }
    return call.commit();
}

// The lock keeps other threads out for the transaction's whole life. One begun inside
// another is a savepoint of it; as they end in the reverse order of their beginning, the
// depth at its end tells which level it holds. Its begin and end reach the database as a
// call does, under the same allowance.
Transaction::Transaction() {
    // The mutex is held from here until the destructor, even when beginning the level fails.
    const AllowBlocking allowed(Blocking::kRegistryDatabase);
    Store::mutex().lock();
    Store& store = Store::instance();
    bool outermost = false;
    ok_ = store.ready() && detail::beginLevel(store, true, &outermost);
}

// A second commit, or a commit after a failed begin, returns false. A depth of 1 marks the
// outermost level.
bool Transaction::commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    const AllowBlocking allowed(Blocking::kRegistryDatabase);
    Store& store = Store::instance();
    return detail::endLevel(store, store.depth == 1, true);
}

// An uncommitted level is ended with false; the unlock always runs, matching the lock the
// constructor always took.
Transaction::~Transaction() {
    if (ok_ && !done_) {
        const AllowBlocking allowed(Blocking::kRegistryDatabase);
        Store& store = Store::instance();
        detail::endLevel(store, store.depth == 1, false);
    }
    Store::mutex().unlock();
}

long readText(Key key, const std::string& name, std::string* text, uint32_t maxBytes) {
    if (text == nullptr || maxBytes == 0) return kErrorInvalidParameter;
    // With maxBytes 8, a stored "abc" plus its NUL (size 4) is cut to 4 bytes and read as "abc";
    // an 8-byte value with no NUL keeps 7 characters. A value larger than maxBytes returns
    // kErrorMoreData and leaves *text untouched.
    std::vector<char> buffer(maxBytes, '\0');
    uint32_t size = maxBytes;
    const long rc = queryValue(key, name, nullptr, buffer.data(), &size);
    if (rc != kErrorSuccess) return rc;
    // Whatever fills the buffer is cut by the terminator the reader puts at its end.
    buffer[maxBytes - 1] = '\0';
    buffer.resize(size < maxBytes ? size : maxBytes - 1);
    *text = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return kErrorSuccess;
}

long readDword(Key key, const std::string& name, uint32_t* value) {
    if (value == nullptr) return kErrorInvalidParameter;
    unsigned char bytes[4] = {};
    uint32_t size = sizeof bytes;
    // A value shorter than 4 bytes leaves the high bytes zero; a longer one returns
    // kErrorMoreData.
    const long rc = queryValue(key, name, nullptr, bytes, &size);
    if (rc != kErrorSuccess) return rc;
    *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return kErrorSuccess;
}

long writeText(Key key, const std::string& name, const std::string& text) {
    // The text is stored without a terminator; readText and queryValue work with the stored size.
    return setValue(key, name, kSz, text.data(), static_cast<uint32_t>(text.size()));
}

long writeDword(Key key, const std::string& name, uint32_t value) {
    // The bytes are stored low byte first, the order readDword rebuilds.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    return setValue(key, name, kDword, bytes, sizeof bytes);
}

}  // namespace ulvo::plat::reg
