/*
 * Exercises the registry calls of platform/registry.h against the store in the fixture's machine
 * folder, checking the result codes Windows programs expect. RegistryTest seeds Software\Test
 * under the current user with a text, a dword, a binary blob and the unnamed value. Most tests
 * reopen that key through KeyGuard, which closes the handle even when an ASSERT returns early.
 * Table-driven tests run each case under SCOPED_TRACE so a failure names its story. Other tests
 * cover enumeration order, access rights and the machine's HKLM rule, stale handles of deleted
 * keys, transaction rollback, nesting and blocking, and stores chosen through ULVO_MACHINE,
 * including ones that fail to open.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <optional>
#include <vector>

#include "machine_folder.h"
#include "platform/machine.h"
#include "platform/winerror.h"

namespace reg = ulvo::plat::reg;
using namespace ulvo::plat;

namespace {

// Closes a key at the end of a test, whatever its outcome.
struct KeyGuard {
    reg::Key key = nullptr;
    ~KeyGuard() {
        if (key != nullptr) reg::closeKey(key);
    }
};

// Copies exactly size bytes, so embedded NUL bytes survive, unlike a construction that stops at
// the first NUL.
std::string bytes(const void* data, uint32_t size) {
    return std::string(static_cast<const char*>(data), size);
}

// Rewrites the machine facts with only localMachineWritable changed, keeping every other fact as
// read.
void setMachineWritable(bool writable) {
    MachineFacts facts = machineFacts();
    facts.localMachineWritable = writable;
    writeMachineFacts(facts);
}

class RegistryTest : public MachineFolderTest {
protected:
    void SetUp() override {
        MachineFolderTest::SetUp();
        KeyGuard key;
        ASSERT_EQ(reg::createKey(reg::kCurrentUser, "Software\\Test", reg::kAllAccess, &key.key),
                  kErrorSuccess);
        ASSERT_EQ(reg::writeText(key.key, "Name", "abc"), kErrorSuccess);
        ASSERT_EQ(reg::writeDword(key.key, "Count", 7), kErrorSuccess);
        // The 0 in the middle lets tests check that binary data keeps NUL bytes while a text read
        // stops at them.
        const char blob[] = {1, 2, 0, 4, 5};
        ASSERT_EQ(reg::setValue(key.key, "Blob", reg::kBinary, blob, sizeof blob), kErrorSuccess);
        // Eight bytes includes the terminating NUL, so this value's stored size is 8, unlike Name,
        // which is stored as 3 bytes.
        ASSERT_EQ(reg::setValue(key.key, "", reg::kSz, "default", 8), kErrorSuccess);
    }
};

struct QueryCase {
    const char* story;
    const char* path;
    uint32_t access;
    const char* value;
    bool withBuffer;
    // The size passed in. The buffer gets one more byte, filled with X, to catch writes past the
    // reported size.
    uint32_t room;
    long result;
    // type and size are checked only when the call succeeds or reports kErrorMoreData.
    uint32_t type;
    uint32_t size;
    std::string data;  // what the buffer holds afterwards, up to size
};

TEST_F(RegistryTest, QueriesAnswerAsWindowsProgramsExpect) {
    const QueryCase cases[] = {
        {"names of keys and values ignore case", "SOFTWARE\\test", reg::kRead, "NAME", true, 16,
         kErrorSuccess, reg::kSz, 3, "abc"},
        {"a text written without NUL comes back without one", "Software\\Test", reg::kRead, "Name",
         true, 3, kErrorSuccess, reg::kSz, 3, "abc"},
        {"a null buffer asks for the size", "Software\\Test", reg::kRead, "Name", false, 0,
         kErrorSuccess, reg::kSz, 3, ""},
        {"a small buffer is told the size it needs", "Software\\Test", reg::kRead, "Name", true, 2,
         kErrorMoreData, reg::kSz, 3, ""},
        {"binary data keeps its NUL bytes", "Software\\Test", reg::kQueryValue, "blob", true, 16,
         kErrorSuccess, reg::kBinary, 5, std::string("\1\2\0\4\5", 5)},
        {"a dword is four little-endian bytes", "Software\\Test", reg::kRead, "Count", true, 4,
         kErrorSuccess, reg::kDword, 4, std::string("\7\0\0\0", 4)},
        {"the unnamed value is a value like the others", "Software\\Test", reg::kRead, "", true, 16,
         kErrorSuccess, reg::kSz, 8, std::string("default\0", 8)},
        {"a missing value is not found", "Software\\Test", reg::kRead, "Absent", true, 16,
         kErrorFileNotFound, 0, 0, ""},
        {"a handle without the query right is refused", "Software\\Test", reg::kEnumerateSubKeys,
         "Name", true, 16, kErrorAccessDenied, 0, 0, ""},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.story);
        KeyGuard key;
        ASSERT_EQ(reg::openKey(reg::kCurrentUser, c.path, c.access, &key.key), kErrorSuccess);
        // For room 16 the buffer holds 17 X bytes. After a successful read, buffer[size] must
        // still be X.
        std::vector<char> buffer(c.room + 1, 'X');
        uint32_t type = 0;
        // size is in/out: it goes in as the room and comes back as the value's size, which is 3
        // for Name even when the room is 2.
        uint32_t size = c.room;
        EXPECT_EQ(reg::queryValue(key.key, c.value, &type, c.withBuffer ? buffer.data() : nullptr,
                                  &size),
                  c.result);
        if (c.result == kErrorSuccess || c.result == kErrorMoreData) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(size, c.size);
        }
        if (c.result == kErrorSuccess && c.withBuffer) {
            EXPECT_EQ(bytes(buffer.data(), size), c.data);
            EXPECT_EQ(buffer[size], 'X') << "written past the value";
        }
    }
}

TEST_F(RegistryTest, MissingKeysAreToldApartFromOtherErrors) {
    KeyGuard key;
    EXPECT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Absent", reg::kRead, &key.key),
              kErrorFileNotFound);
    // Name is a value under Software\Test, so treating it as a path part finds no key.
    EXPECT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Test\\Name", reg::kRead, &key.key),
              kErrorFileNotFound)
        << "a value is not a key";
    EXPECT_EQ(reg::deleteKey(reg::kCurrentUser, "Software\\Absent"), kErrorFileNotFound);
    // A null root is rejected as a bad handle, and the output key is left null, so KeyGuard closes
    // nothing.
    EXPECT_EQ(reg::openKey(nullptr, "Software", reg::kRead, &key.key), kErrorInvalidHandle);
    EXPECT_EQ(key.key, nullptr);
}

TEST_F(RegistryTest, HelpersTerminateAndCutTexts) {
    KeyGuard key;
    ASSERT_EQ(reg::openKey(reg::kCurrentUser, "software\\test", reg::kAllAccess, &key.key),
              kErrorSuccess);
    std::string text;
    EXPECT_EQ(reg::readText(key.key, "Name", &text), kErrorSuccess);
    EXPECT_EQ(text, "abc");
    // With room 3 the three bytes of abc would fit, but the helper keeps the last byte for its
    // terminator and returns ab. With room 2 the value does not fit at all.
    EXPECT_EQ(reg::readText(key.key, "Name", &text, 3), kErrorSuccess);
    EXPECT_EQ(text, "ab") << "a full buffer loses its last byte to the terminator";
    EXPECT_EQ(reg::readText(key.key, "Name", &text, 2), kErrorMoreData);
    // Blob is 1, 2, 0, 4, 5, so the text read stops at the third byte.
    EXPECT_EQ(reg::readText(key.key, "Blob", &text), kErrorSuccess);
    EXPECT_EQ(text, "\1\2") << "a text ends at its first NUL";

    uint32_t value = 0;
    EXPECT_EQ(reg::readDword(key.key, "Count", &value), kErrorSuccess);
    EXPECT_EQ(value, 7u);
    // Value names match without regard to case, so count, Count and COUNT all name the one value.
    EXPECT_EQ(reg::writeDword(key.key, "count", 0xDEADBEEF), kErrorSuccess);
    EXPECT_EQ(reg::readDword(key.key, "COUNT", &value), kErrorSuccess);
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_EQ(reg::readDword(key.key, "Name", &value), kErrorSuccess) << "the type is not checked";
    // The three bytes a, b, c read little-endian give 0x636261. The top byte is zero even though
    // value held 0xDEADBEEF just before, so the unfilled byte is not left over from the old
    // contents.
    EXPECT_EQ(value, 0x636261u);
    // Blob is five bytes, more than a dword's four, so the read reports kErrorMoreData.
    EXPECT_EQ(reg::readDword(key.key, "Blob", &value), kErrorMoreData);
    EXPECT_EQ(reg::readText(key.key, "Absent", &text), kErrorFileNotFound);
}

TEST_F(RegistryTest, EnumerationFollowsCreationOrderAndEnds) {
    KeyGuard key;
    ASSERT_EQ(reg::createKey(reg::kCurrentUser, "Software\\Order", reg::kAllAccess, &key.key),
              kErrorSuccess);
    // Values and subkeys are made in the order zeta, Alpha, mid, deliberately not alphabetical.
    for (const char* name : {"zeta", "Alpha", "mid"}) {
        ASSERT_EQ(reg::writeText(key.key, name, name), kErrorSuccess);
        KeyGuard sub;
        ASSERT_EQ(reg::createKey(key.key, name, reg::kRead, &sub.key), kErrorSuccess);
    }
    // Rewriting keeps a value's place and spelling; a value made again goes to the end.
    ASSERT_EQ(reg::writeText(key.key, "ALPHA", "again"), kErrorSuccess);
    // Deleting and rewriting zeta moves that value to the end. Subkeys are untouched, so they keep
    // creation order.
    ASSERT_EQ(reg::deleteValue(key.key, "Zeta"), kErrorSuccess);
    ASSERT_EQ(reg::writeText(key.key, "zeta", "back"), kErrorSuccess);

    auto values = [&] {
        std::vector<std::string> seen;
        for (uint32_t i = 0;; ++i) {
            char name[32];
            uint32_t nameSize = sizeof name;
            char data[32];
            uint32_t dataSize = sizeof data;
            uint32_t type = 0;
            long rc = reg::enumValue(key.key, i, name, &nameSize, &type, data, &dataSize);
            // Any result other than the end marker or success is a failure and also stops the
            // walk.
            if (rc == kErrorNoMoreItems) break;
            EXPECT_EQ(rc, kErrorSuccess);
            if (rc != kErrorSuccess) break;
            // On success nameSize comes back as the name's length without its NUL.
            EXPECT_EQ(nameSize, std::strlen(name));
            seen.push_back(std::string(name) + "=" + bytes(data, dataSize));
        }
        return seen;
    };
    EXPECT_EQ(values(), (std::vector<std::string>{"Alpha=again", "mid=mid", "zeta=back"}));

    std::vector<std::string> keys;
    char name[32];
    uint32_t nameSize = sizeof name;
    for (uint32_t i = 0; reg::enumKey(key.key, i, name, &nameSize) == kErrorSuccess; ++i) {
        keys.push_back(name);
        // enumKey overwrites nameSize with the length it wrote, so the room must be restored
        // before each call.
        nameSize = sizeof name;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    EXPECT_EQ(reg::enumKey(key.key, 3, name, &nameSize), kErrorNoMoreItems);

    // Rooms too small for the name (it needs its NUL) or the data.
    nameSize = 5;
    // Index 1 is Alpha. Its five characters need six bytes with the NUL, so room 5 fails and
    // nameSize is left at 5.
    EXPECT_EQ(reg::enumKey(key.key, 1, name, &nameSize), kErrorMoreData);
    EXPECT_EQ(nameSize, 5u);
    nameSize = sizeof name;
    uint32_t dataSize = 2;
    char data[2];
    // Index 0 is Alpha=again. The five data bytes do not fit in two, and dataSize reports the five
    // needed.
    EXPECT_EQ(reg::enumValue(key.key, 0, name, &nameSize, nullptr, data, &dataSize), kErrorMoreData);
    EXPECT_EQ(dataSize, 5u);
    nameSize = sizeof name;
    dataSize = 0;
    // A null data buffer only asks for the size, so the call succeeds and reports 5.
    EXPECT_EQ(reg::enumValue(key.key, 0, name, &nameSize, nullptr, nullptr, &dataSize),
              kErrorSuccess);
    EXPECT_EQ(dataSize, 5u);

    KeyGuard empty;
    // The subkey mid holds no values, so even index 0 is the end, with every output pointer null.
    ASSERT_EQ(reg::openKey(key.key, "mid", reg::kRead, &empty.key), kErrorSuccess);
    nameSize = sizeof name;
    EXPECT_EQ(reg::enumValue(empty.key, 0, name, &nameSize, nullptr, nullptr, nullptr),
              kErrorNoMoreItems);
}

// One write through one way of opening the key, on a machine that does or does not let
// the user write under HKEY_LOCAL_MACHINE.
struct RightsCase {
    const char* story;
    bool machineWritable;
    bool underMachine;
    uint32_t access;  // of the handle the write goes through
    enum Op { kOpen, kCreateNew, kCreateExisting, kSet, kDeleteValue, kDeleteKey } op;
    long result;
};

TEST_F(RegistryTest, WritesNeedTheRightAndAWritableMachine) {
    const RightsCase cases[] = {
        {"a read handle cannot set a value", true, false, reg::kRead, RightsCase::kSet,
         kErrorAccessDenied},
        {"a read handle cannot delete a value", true, false, reg::kRead, RightsCase::kDeleteValue,
         kErrorAccessDenied},
        {"a read handle cannot create a subkey", true, false, reg::kRead, RightsCase::kCreateNew,
         kErrorAccessDenied},
        {"but it opens an existing one", true, false, reg::kRead, RightsCase::kCreateExisting,
         kErrorSuccess},
        {"a write handle sets a value", true, false, reg::kWrite, RightsCase::kSet, kErrorSuccess},
        {"HKLM takes writes when the machine allows", true, true, reg::kWrite, RightsCase::kSet,
         kErrorSuccess},
        {"HKLM refuses to open for writing", false, true, 0, RightsCase::kOpen, kErrorAccessDenied},
        {"HKLM refuses a value", false, true, reg::kAllAccess, RightsCase::kSet, kErrorAccessDenied},
        {"HKLM refuses to delete a value", false, true, reg::kAllAccess, RightsCase::kDeleteValue,
         kErrorAccessDenied},
        {"HKLM refuses a new key", false, true, reg::kAllAccess, RightsCase::kCreateNew,
         kErrorAccessDenied},
        {"HKLM refuses to delete a key", false, true, reg::kAllAccess, RightsCase::kDeleteKey,
         kErrorAccessDenied},
        {"HKLM still opens an existing key for reading", false, true, reg::kAllAccess,
         RightsCase::kCreateExisting, kErrorSuccess},
        {"HKCU ignores the machine's HKLM rule", false, false, reg::kAllAccess, RightsCase::kSet,
         kErrorSuccess},
    };
    {
        // Seeds HKLM with System\Test, its Name value and its Sub key, and HKCU with
        // Software\Test\Sub. This lets the create-existing and delete-key cases find a Sub under
        // either root.
        KeyGuard key;
        ASSERT_EQ(reg::createKey(reg::kLocalMachine, "System\\Test", reg::kAllAccess, &key.key),
                  kErrorSuccess);
        ASSERT_EQ(reg::writeText(key.key, "Name", "abc"), kErrorSuccess);
        KeyGuard sub;
        ASSERT_EQ(reg::createKey(key.key, "Sub", reg::kRead, &sub.key), kErrorSuccess);
        KeyGuard userSub;
        ASSERT_EQ(reg::createKey(reg::kCurrentUser, "Software\\Test\\Sub", reg::kRead,
                                 &userSub.key),
                  kErrorSuccess);
    }
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.story);
        const reg::Key root = c.underMachine ? reg::kLocalMachine : reg::kCurrentUser;
        const char* path = c.underMachine ? "System\\Test" : "Software\\Test";
        // The handle is opened while the machine still allows writing everywhere.
        setMachineWritable(true);
        KeyGuard key;
        // Opening with the machine still writable isolates the rule to the later write. The HKLM
        // refusals therefore come from the write itself, not from how the handle was opened.
        ASSERT_EQ(reg::openKey(root, path, c.access, &key.key), kErrorSuccess);
        setMachineWritable(c.machineWritable);
        KeyGuard other;
        long rc = -1;
        switch (c.op) {
        // Only this case opens a second handle, asking for write access. The first handle, opened
        // with access 0, serves just to check that the path exists.
        case RightsCase::kOpen: rc = reg::openKey(root, path, reg::kWrite, &other.key); break;
        case RightsCase::kCreateNew: rc = reg::createKey(key.key, "New", reg::kRead, &other.key); break;
        case RightsCase::kCreateExisting:
            // SUB differs from Sub only in case, so this opens the existing key. A read handle, or
            // a read-only HKLM, still allows that.
            rc = reg::createKey(key.key, "SUB", reg::kRead, &other.key);
            break;
        case RightsCase::kSet: rc = reg::writeText(key.key, "Name", "new"); break;
        case RightsCase::kDeleteValue: rc = reg::deleteValue(key.key, "Name"); break;
        case RightsCase::kDeleteKey: rc = reg::deleteKey(key.key, "Sub"); break;
        }
        EXPECT_EQ(rc, c.result);
        setMachineWritable(true);
        // Leave the tree as it was for the next case.
        if (c.op == RightsCase::kCreateNew && rc == kErrorSuccess) reg::deleteKey(key.key, "New");
        if (c.op == RightsCase::kDeleteValue && rc == kErrorSuccess) reg::writeText(key.key, "Name", "abc");
    }
    // Nothing refused was written.
    KeyGuard key;
    ASSERT_EQ(reg::openKey(reg::kLocalMachine, "System\\Test", reg::kRead, &key.key), kErrorSuccess);
    KeyGuard absent;
    // After all cases, New was never left under HKLM, and the refused delete kept Sub.
    EXPECT_EQ(reg::openKey(key.key, "New", reg::kRead, &absent.key), kErrorFileNotFound);
    EXPECT_EQ(reg::openKey(key.key, "Sub", reg::kRead, &absent.key), kErrorSuccess);
}

TEST_F(RegistryTest, KeysDeleteOnlyWhenEmptyAndTheirHandlesGoStale) {
    KeyGuard parent;
    ASSERT_EQ(reg::createKey(reg::kCurrentUser, "Software\\Tree\\Leaf", reg::kAllAccess,
                             &parent.key),
              kErrorSuccess);
    ASSERT_EQ(reg::writeText(parent.key, "Name", "leaf"), kErrorSuccess);
    // Tree still holds Leaf, so deleting it is refused with kErrorAccessDenied rather than
    // removing the subtree.
    EXPECT_EQ(reg::deleteKey(reg::kCurrentUser, "Software\\Tree"), kErrorAccessDenied);
    // An empty path would name the root itself, and that is rejected as a bad parameter.
    EXPECT_EQ(reg::deleteKey(reg::kCurrentUser, ""), kErrorInvalidParameter);

    // Path parts match without regard to case, so this deletes the Leaf that parent holds open.
    EXPECT_EQ(reg::deleteKey(reg::kCurrentUser, "software\\tree\\LEAF"), kErrorSuccess);
    std::string text;
    char name[16];
    uint32_t nameSize = sizeof name;
    KeyGuard child;
    EXPECT_EQ(reg::readText(parent.key, "Name", &text), kErrorFileNotFound);
    EXPECT_EQ(reg::writeText(parent.key, "Name", "again"), kErrorFileNotFound);
    EXPECT_EQ(reg::deleteValue(parent.key, "Name"), kErrorFileNotFound);
    EXPECT_EQ(reg::enumValue(parent.key, 0, name, &nameSize, nullptr, nullptr, nullptr),
              kErrorFileNotFound);
    EXPECT_EQ(reg::enumKey(parent.key, 0, name, &nameSize), kErrorFileNotFound);
    EXPECT_EQ(reg::createKey(parent.key, "Child", reg::kAllAccess, &child.key), kErrorFileNotFound);
    // Flushing a stale handle still succeeds, unlike every other call on it above.
    EXPECT_EQ(reg::flushKey(parent.key), kErrorSuccess);

    // A key of the same name made again is a new key; the old handle stays stale and
    // the old values do not come back.
    KeyGuard again;
    ASSERT_EQ(reg::createKey(reg::kCurrentUser, "Software\\Tree\\Leaf", reg::kAllAccess,
                             &again.key),
              kErrorSuccess);
    EXPECT_EQ(reg::readText(again.key, "Name", &text), kErrorFileNotFound);
    // The old handle stays bound to the deleted key, not to the new key of the same name.
    EXPECT_EQ(reg::writeText(parent.key, "Name", "again"), kErrorFileNotFound);
    // The recreated Leaf makes Tree non-empty again.
    EXPECT_EQ(reg::deleteKey(reg::kCurrentUser, "Software\\Tree"), kErrorAccessDenied);
}

TEST_F(RegistryTest, TransactionRollsBackUnlessCommitted) {
    KeyGuard key;
    ASSERT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Test", reg::kAllAccess, &key.key),
              kErrorSuccess);
    {
        reg::Transaction transaction;
        ASSERT_TRUE(transaction.ok());
        ASSERT_EQ(reg::writeText(key.key, "Name", "changed"), kErrorSuccess);
        ASSERT_EQ(reg::deleteValue(key.key, "Count"), kErrorSuccess);
        KeyGuard created;
        ASSERT_EQ(reg::createKey(key.key, "Inside", reg::kAllAccess, &created.key), kErrorSuccess);
        std::string text;
        EXPECT_EQ(reg::readText(key.key, "Name", &text), kErrorSuccess);
        EXPECT_EQ(text, "changed") << "the transaction sees its own changes";
    }
    std::string text;
    uint32_t count = 0;
    KeyGuard inside;
    EXPECT_EQ(reg::readText(key.key, "Name", &text), kErrorSuccess);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(reg::readDword(key.key, "Count", &count), kErrorSuccess);
    EXPECT_EQ(reg::openKey(key.key, "Inside", reg::kRead, &inside.key), kErrorFileNotFound);

    {
        reg::Transaction transaction;
        ASSERT_EQ(reg::writeText(key.key, "Name", "committed"), kErrorSuccess);
        EXPECT_TRUE(transaction.commit());
        // A transaction commits once. A second commit on it returns false.
        EXPECT_FALSE(transaction.commit());
    }
    EXPECT_EQ(reg::readText(key.key, "Name", &text), kErrorSuccess);
    EXPECT_EQ(text, "committed");
}

TEST_F(RegistryTest, AnInnerTransactionRollsBackAloneOrWithItsOuterOne) {
    KeyGuard key;
    ASSERT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Test", reg::kAllAccess, &key.key),
              kErrorSuccess);
    {
        reg::Transaction outer;
        ASSERT_EQ(reg::writeText(key.key, "Outer", "kept"), kErrorSuccess);
        {
            reg::Transaction inner;
            ASSERT_TRUE(inner.ok());
            ASSERT_EQ(reg::writeText(key.key, "Inner", "dropped"), kErrorSuccess);
        }
        {
            reg::Transaction inner;
            ASSERT_EQ(reg::writeText(key.key, "Second", "kept"), kErrorSuccess);
            ASSERT_TRUE(inner.commit());
        }
        ASSERT_TRUE(outer.commit());
    }
    std::string text;
    EXPECT_EQ(reg::readText(key.key, "Outer", &text), kErrorSuccess);
    EXPECT_EQ(reg::readText(key.key, "Inner", &text), kErrorFileNotFound);
    EXPECT_EQ(reg::readText(key.key, "Second", &text), kErrorSuccess);
    {
        reg::Transaction outer;
        {
            reg::Transaction inner;
            ASSERT_EQ(reg::writeText(key.key, "Lost", "with the outer one"), kErrorSuccess);
            ASSERT_TRUE(inner.commit());
        }
    }
    EXPECT_EQ(reg::readText(key.key, "Lost", &text), kErrorFileNotFound);
}

TEST_F(RegistryTest, OtherThreadsWaitForAnOpenTransaction) {
    KeyGuard key;
    ASSERT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Test", reg::kAllAccess, &key.key),
              kErrorSuccess);
    std::atomic<bool> committed{false};
    std::string seen;
    std::thread reader;
    {
        reg::Transaction transaction;
        ASSERT_EQ(reg::writeText(key.key, "Name", "first"), kErrorSuccess);
        // The reader starts while the transaction is open, and its read must wait until the
        // commit.
        reader = std::thread([&] {
            reg::readText(key.key, "Name", &seen);
            EXPECT_TRUE(committed.load()) << "read while the transaction was open";
        });
        // The pause gives the reader time to attempt its read while the transaction still holds
        // the store.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(reg::writeText(key.key, "Name", "whole"), kErrorSuccess);
        // Set before commit so that a reader released by the commit always sees true. If it were
        // set after, the reader could run first and fail spuriously.
        committed = true;
        ASSERT_TRUE(transaction.commit());
    }
    reader.join();
    // The reader sees only the final committed text, never the intermediate first.
    EXPECT_EQ(seen, "whole");
}

TEST_F(RegistryTest, EachMachineFolderHasItsOwnRegistry) {
    char pattern[] = "/tmp/upXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // ULVO_MACHINE selects the folder whose registry.db serves later calls. In this fresh folder
    // the seeded key does not exist.
    setenv("ULVO_MACHINE", pattern, 1);
    KeyGuard key;
    EXPECT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Test", reg::kRead, &key.key),
              kErrorFileNotFound);
    struct stat st {};
    ASSERT_EQ(stat((std::string(pattern) + "/registry.db").c_str(), &st), 0);
    // The store is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Pointing back at the fixture's folder restores the seeded store.
    setenv("ULVO_MACHINE", folder().c_str(), 1);
    EXPECT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Test", reg::kRead, &key.key),
              kErrorSuccess);
    std::filesystem::remove_all(pattern);
}

// Refuses to open any main database file, as a full or broken disk would, once SQLite has
// already made the connection's handle.
class RefusingFiles {
public:
    RefusingFiles() {
        // Keeps the current default VFS. A copy of it is changed only in its name, its app data
        // and its open call.
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "ulvo-refusing";
        vfs_.pAppData = real_;
        // A lambda without captures converts to the C function pointer xOpen needs. That is why it
        // reaches the real VFS through pAppData instead of capturing it.
        vfs_.xOpen = [](sqlite3_vfs* self, const char* name, sqlite3_file* file, int flags, int* outFlags) {
            if ((flags & SQLITE_OPEN_MAIN_DB) != 0) return SQLITE_CANTOPEN;
            auto* real = static_cast<sqlite3_vfs*>(self->pAppData);
            return real->xOpen(real, name, file, flags, outFlags);
        };
        // Registered as the default, so connections opened without a named VFS use it.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~RefusingFiles() {
        // The real VFS becomes the default again before the copy is unregistered.
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
    }

private:
    sqlite3_vfs* real_;
    sqlite3_vfs vfs_;
};

TEST_F(RegistryTest, AStoreThatCannotBeOpenedKeepsNoConnection) {
    struct Case {
        const char* story;
        bool refuseFiles;
        const char* content;  // what the folder's registry.db holds before the call
    } cases[] = {
        {"SQLite cannot open the file", true, ""},
        {"the file is no database", false, "this is not a database, only text that fills a page's header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        char pattern[] = "/tmp/upXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The temporary stream writes the content and closes the file at the end of the statement,
        // before any open attempt.
        std::ofstream(std::string(pattern) + "/registry.db") << c.content;
        {
            // The optional limits the refusing VFS to this block, so the default is restored
            // before the fixture's store is reopened below.
            std::optional<RefusingFiles> refusing;
            if (c.refuseFiles) refusing.emplace();
            setenv("ULVO_MACHINE", pattern, 1);
            // The first call also closes the connection to the fixture's store.
            sqlite3_int64 before = 0;
            for (int attempt = 0; attempt < 4; ++attempt) {
                KeyGuard key;
                EXPECT_NE(reg::openKey(reg::kCurrentUser, "Software", reg::kRead, &key.key), kErrorSuccess);
                // The baseline is taken after the first attempt, once the fixture's connection is
                // gone. The three later failures must then leave SQLite's memory use unchanged.
                if (attempt == 0) before = sqlite3_memory_used();
            }
            EXPECT_EQ(sqlite3_memory_used(), before) << "each failed open left something behind";
        }
        setenv("ULVO_MACHINE", folder().c_str(), 1);
        KeyGuard key;
        // Once the variable points back at the fixture's folder, the seeded store opens normally.
        EXPECT_EQ(reg::openKey(reg::kCurrentUser, "Software\\Test", reg::kRead, &key.key), kErrorSuccess);
        std::filesystem::remove_all(pattern);
    }
}

}  // namespace
