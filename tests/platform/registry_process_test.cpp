// Several programs share the machine's registry: what each writes survives the others.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "children.h"
#include "machine_folder.h"
#include "platform/registry.h"
#include "platform/winerror.h"

namespace reg = ulvo::plat::reg;
using ulvo::plat::kErrorFileNotFound;
using ulvo::plat::kErrorNoMoreItems;
using ulvo::plat::kErrorSuccess;

namespace {

// Three children each write 300 values and make 200 increments, so the parent can predict both
// totals exactly.
constexpr int kProcesses = 3;
constexpr int kValuesEach = 300;
constexpr int kIncrementsEach = 200;

// Runs once in each child, given its number. It writes the dwords p<process>_0 to p<process>_299
// and, on the first kIncrementsEach turns, adds one to the shared Counter. The first failure ends
// the loop and makes the child report false.
bool writeValuesAndCount(int process) {
    reg::Key key = nullptr;
    if (reg::createKey(reg::kCurrentUser, "Software\\Shared", reg::kAllAccess, &key) != 0) {
        return false;
    }
    bool ok = true;
    for (int n = 0; n < kValuesEach && ok; ++n) {
        ok = reg::writeDword(key, "p" + std::to_string(process) + "_" + std::to_string(n),
                             static_cast<uint32_t>(n)) == kErrorSuccess;
        if (n < kIncrementsEach && ok) {
            // Scoped to a single increment. When ok turns false before commit, the scope ends
            // without committing.
            reg::Transaction transaction;
            // A read-modify-write that only a transaction keeps whole, with a pause between
            // the read and the write where another program's write would slip in.
            uint32_t counter = 0;
            ok = transaction.ok() && reg::readDword(key, "Counter", &counter) == kErrorSuccess;
            usleep(20);
            // The short-circuit skips the write when the read failed, so a failed read never
            // stores counter + 1 computed from 0.
            ok = ok && reg::writeDword(key, "Counter", counter + 1) == kErrorSuccess &&
                 transaction.commit();
        }
    }
    reg::closeKey(key);
    return ok;
}

class RegistryProcessTest : public MachineFolderTest {};

TEST_F(RegistryProcessTest, ConcurrentWritersLoseNothing) {
    reg::Key key = nullptr;
    // The parent's connection is open before the fork; the children must not share it.
    ASSERT_EQ(reg::createKey(reg::kCurrentUser, "Software\\Shared", reg::kAllAccess, &key),
              kErrorSuccess);
    // Counter starts at a known 0, so any lost increment shows in the exact total checked below.
    ASSERT_EQ(reg::writeDword(key, "Counter", 0), kErrorSuccess);

    ASSERT_TRUE(runInChildren(kProcesses, writeValuesAndCount));

    uint32_t counter = 0;
    EXPECT_EQ(reg::readDword(key, "Counter", &counter), kErrorSuccess);
    // 3 × 200 = 600. A read-modify-write interleaved between two children would leave it lower.
    EXPECT_EQ(counter, static_cast<uint32_t>(kProcesses * kIncrementsEach));
    std::set<std::string> names;
    // Indexes values until the first non-success, which must be the end marker rather than an
    // error.
    for (uint32_t i = 0;; ++i) {
        char name[32];
        uint32_t nameSize = sizeof name;
        uint32_t value = 0;
        // Every value here is a dword, so four bytes of data room suffice. The 32-byte name buffer
        // fits names such as p2_299 and Counter.
        uint32_t size = sizeof value;
        long rc = reg::enumValue(key, i, name, &nameSize, nullptr, &value, &size);
        if (rc != kErrorSuccess) {
            EXPECT_EQ(rc, kErrorNoMoreItems);
            break;
        }
        names.insert(name);
    }
    // 3 × 300 distinct child values plus Counter gives 901. The set would also hide a name listed
    // twice, leaving the size short.
    EXPECT_EQ(names.size(), static_cast<size_t>(kProcesses * kValuesEach + 1));
    for (int p = 0; p < kProcesses; ++p) {
        // The last value of each child is present, so no child stopped early without the count
        // noticing.
        EXPECT_TRUE(names.count("p" + std::to_string(p) + "_" + std::to_string(kValuesEach - 1)));
    }
    reg::closeKey(key);
}

TEST_F(RegistryProcessTest, AKeyDeletedByAnotherProgramIsGoneForItsHandles) {
    reg::Key key = nullptr;
    ASSERT_EQ(reg::createKey(reg::kCurrentUser, "Software\\Doomed", reg::kAllAccess, &key),
              kErrorSuccess);
    ASSERT_EQ(reg::writeText(key, "Name", "x"), kErrorSuccess);
    // The child deletes the key by path through its own connection. The parent keeps its handle
    // open throughout.
    ASSERT_TRUE(runInChildren(1, [](int) {
        return reg::deleteKey(reg::kCurrentUser, "Software\\Doomed") == kErrorSuccess;
    }));
    std::string text;
    // Both reading and writing through the old handle report the key as gone. The write does not
    // bring the key back.
    EXPECT_EQ(reg::readText(key, "Name", &text), kErrorFileNotFound);
    EXPECT_EQ(reg::writeText(key, "Name", "y"), kErrorFileNotFound);
    reg::closeKey(key);
}

}  // namespace
