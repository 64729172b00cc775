// The registry of the emulated machine: a hierarchical store of keys and typed values with
// the semantics Windows programs rely on (case-insensitive names, access rights, typed
// values, enumeration by index, not-found told apart from other errors). It lives in
// registry.db of the machine folder (SQLite), so several programs can write at once.
#pragma once

#include "platform/plat_api.h"

#include <cstdint>
#include <string>

namespace ulvo::plat::reg {

struct KeyObject;
using Key = KeyObject*;

// The predefined roots.
ULVO_PLAT_API extern Key const kLocalMachine;
ULVO_PLAT_API extern Key const kCurrentUser;

// Access rights, with the Windows values.
constexpr uint32_t kQueryValue = 0x0001;
constexpr uint32_t kSetValue = 0x0002;
constexpr uint32_t kCreateSubKey = 0x0004;
constexpr uint32_t kEnumerateSubKeys = 0x0008;
constexpr uint32_t kRead = 0x20019;   // query, enumerate, notify, read control
constexpr uint32_t kWrite = 0x20006;  // set value, create subkey, read control
constexpr uint32_t kAllAccess = 0xF003F;

// Value types, with the Windows values.
constexpr uint32_t kNone = 0;
constexpr uint32_t kSz = 1;
constexpr uint32_t kBinary = 3;
constexpr uint32_t kDword = 4;

// Every call returns a Win32 error number (winerror.h): kErrorSuccess, kErrorFileNotFound
// for a missing key or value, kErrorAccessDenied for a right the handle lacks or a write
// under HKEY_LOCAL_MACHINE the machine does not allow, kErrorMoreData when a buffer is too
// small (the needed size is stored), kErrorNoMoreItems at the end of an enumeration.

ULVO_PLAT_API long openKey(Key parent, const std::string& subKey, uint32_t access, Key* result);
// Opens the key, creating it and the keys above it when missing.
ULVO_PLAT_API long createKey(Key parent, const std::string& subKey, uint32_t access, Key* result);
ULVO_PLAT_API long closeKey(Key key);
ULVO_PLAT_API long flushKey(Key key);

// data may be null to ask for the type and size only; *size is the buffer's room on
// entry and the value's size on return. Text values are stored as written: a text
// written without its NUL comes back without one, so readers terminate it themselves.
ULVO_PLAT_API long queryValue(Key key, const std::string& name, uint32_t* type, void* data,
                              uint32_t* size);
ULVO_PLAT_API long setValue(Key key, const std::string& name, uint32_t type, const void* data,
                            uint32_t size);
ULVO_PLAT_API long deleteValue(Key key, const std::string& name);

// Values and subkeys in the order they were created. *nameSize is the room for the name
// (with its NUL) on entry, the name's length (without the NUL) on return, also with
// kErrorMoreData when the room was too small. data and dataSize work as in queryValue.
ULVO_PLAT_API long enumValue(Key key, uint32_t index, char* name, uint32_t* nameSize,
                             uint32_t* type, void* data, uint32_t* dataSize);
ULVO_PLAT_API long enumKey(Key key, uint32_t index, char* name, uint32_t* nameSize);

// Deletes a subkey that has no subkeys of its own (one that has gives kErrorAccessDenied,
// as on the NT family).
ULVO_PLAT_API long deleteKey(Key parent, const std::string& subKey);

// Holds every registry change made on this thread until commit() as one atomic change
// that other threads and processes see whole or not at all; other threads of this process
// wait while it is open. Without commit() the changes are rolled back. Transactions on one
// thread nest; each ends on the thread that began it.
class ULVO_PLAT_API Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return ok_; }
    bool commit();

private:
    bool ok_ = false;
    bool done_ = false;
};

// Helpers for the common cases. readText terminates what it reads and cuts it to
// maxBytes - 1 characters, as a reader with a buffer of maxBytes would.
ULVO_PLAT_API long readText(Key key, const std::string& name, std::string* text,
                            uint32_t maxBytes = 256);
ULVO_PLAT_API long readDword(Key key, const std::string& name, uint32_t* value);
// Writes kSz with the text's length as its size, no NUL.
ULVO_PLAT_API long writeText(Key key, const std::string& name, const std::string& text);
ULVO_PLAT_API long writeDword(Key key, const std::string& name, uint32_t value);

}  // namespace ulvo::plat::reg
