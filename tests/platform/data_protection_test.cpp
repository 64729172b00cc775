/*
 * Sealing a secret for the current user with a key kept under XDG_DATA_HOME at
 * ulvo/protect/user.key, and opening the sealed block again. Each test points XDG_DATA_HOME at a
 * folder of its own inside the machine folder, so each folder stands for one user. The first seal
 * creates the key (file mode 0600, folder 0700), and a block opens only with that same key and
 * only if it is unchanged. A key file that is readable by others, of the wrong size, a symlink or
 * a FIFO is not used. The last two tests cover temporary key files left by killed programs and
 * first keys made by several threads at once.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "machine_folder.h"
#include "tests/support/env_var.h"

using namespace ulvo::plat;
using ulvo::test::EnvVar;

namespace {

// Each user of the test is a data folder of its own.
class DataProtectionTest : public MachineFolderTest {
protected:
    std::filesystem::path user(const std::string& name) { return folder() / name; }
    std::filesystem::path keyFile(const std::string& name) { return user(name) / "ulvo" / "protect" / "user.key"; }
};

// Only the permission bits are kept; a failed stat is reported and gives 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST_F(DataProtectionTest, ABlockOpensForItsUserOnlyAndTheKeyIsPrivate) {
    // The explicit length of 28 keeps the NUL and the bytes after it, so the round trip is checked
    // on binary data and not just on C text.
    const std::string secret("pass\x01word with a NUL\0 inside", 28);
    std::string sealed;
    {
        EnvVar ann("XDG_DATA_HOME", user("ann").c_str());
        sealed = sealForUser(secret).value();
        EXPECT_EQ(sealed.find("pass"), std::string::npos) << "the block is not readable as it stands";
        EXPECT_NE(sealForUser(secret).value(), sealed) << "each seal takes a nonce of its own";
        const Unsealed opened = unsealForUser(sealed);
        EXPECT_EQ(opened.status, UnsealStatus::kOpened);
        EXPECT_EQ(opened.data, secret);
        EXPECT_EQ(modeOf(keyFile("ann")), 0600u);
        EXPECT_EQ(modeOf(keyFile("ann").parent_path()), 0700u);
    }
    // Bob has no key at first (kNoKey); once his own seal creates one, ann's block gives
    // kNotOpened and empty data instead.
    EnvVar bob("XDG_DATA_HOME", user("bob").c_str());
    EXPECT_EQ(unsealForUser(sealed).status, UnsealStatus::kNoKey);
    ASSERT_TRUE(sealForUser("bob's own").has_value());
    const Unsealed other = unsealForUser(sealed);
    EXPECT_EQ(other.status, UnsealStatus::kNotOpened) << "another user's key does not open it";
    EXPECT_TRUE(other.data.empty());
}

TEST_F(DataProtectionTest, AChangedOrCutBlockDoesNotOpen) {
    EnvVar ann("XDG_DATA_HOME", user("ann").c_str());
    const std::string sealed = sealForUser("secret").value();
    ASSERT_EQ(unsealForUser(sealed).status, UnsealStatus::kOpened);
    for (size_t at = 0; at < sealed.size(); ++at) {
        std::string changed = sealed;
        // Flipping one bit of each byte in turn, header included, must always stop the block from
        // opening.
        changed[at] = static_cast<char>(changed[at] ^ 0x04);
        EXPECT_EQ(unsealForUser(changed).status, UnsealStatus::kNotOpened) << "byte " << at;
    }
    // Cuts to nothing, to one byte, to 25 bytes and to one byte short, plus one byte too many
    // below, are all refused.
    for (size_t size : {size_t{0}, size_t{1}, size_t{25}, sealed.size() - 1}) {
        EXPECT_EQ(unsealForUser(sealed.substr(0, size)).status, UnsealStatus::kNotOpened) << size;
    }
    EXPECT_EQ(unsealForUser(sealed + "x").status, UnsealStatus::kNotOpened);
}

TEST_F(DataProtectionTest, AKeyOthersCanReadOrADamagedKeyIsNotUsed) {
    EnvVar ann("XDG_DATA_HOME", user("ann").c_str());
    const std::string sealed = sealForUser("secret").value();
    chmod(keyFile("ann").c_str(), 0644);
    EXPECT_EQ(unsealForUser(sealed).status, UnsealStatus::kUnusableKey);
    EXPECT_FALSE(sealForUser("secret").has_value());
    chmod(keyFile("ann").c_str(), 0600);
    // With the mode put back to 0600, a key cut to 16 bytes is still refused for its size alone.
    std::filesystem::resize_file(keyFile("ann"), 16);
    EXPECT_EQ(unsealForUser(sealed).status, UnsealStatus::kUnusableKey);
    std::filesystem::remove(keyFile("ann"));
    std::filesystem::create_symlink(folder() / "elsewhere", keyFile("ann"));
    EXPECT_EQ(unsealForUser(sealed).status, UnsealStatus::kUnusableKey);
    std::filesystem::remove(keyFile("ann"));
    ASSERT_EQ(mkfifo(keyFile("ann").c_str(), 0600), 0);
    // Opening must not block on a FIFO, and sealing refuses to make a new key in place of it.
    EXPECT_EQ(unsealForUser(sealed).status, UnsealStatus::kUnusableKey) << "a FIFO is not waited on";
    EXPECT_FALSE(sealForUser("secret").has_value());
}

// A program killed while it made the first key leaves a temporary copy of it; the next use
// of the key clears it, and leaves the temporary of a program still making one.
TEST_F(DataProtectionTest, AKilledKeyMakersTemporaryGoesAtTheNextUse) {
    EnvVar ann("XDG_DATA_HOME", user("ann").c_str());
    const std::string sealed = sealForUser("secret").value();
    // The child exits at once, so its pid names a program that no longer runs; getppid() below
    // names the test's parent, which does.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    // Temporary copies are named user.key.<pid>.<number>; the next use removes the copy whose pid
    // has ended and keeps the one whose pid still runs.
    const std::filesystem::path leftover = keyFile("ann").string() + "." + std::to_string(gone) + ".41";
    const std::filesystem::path running = keyFile("ann").string() + "." + std::to_string(getppid()) + ".42";
    for (const auto& file : {leftover, running}) std::ofstream(file) << "a key's copy";
    EXPECT_EQ(unsealForUser(sealed).data, "secret");
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(running));
}

TEST_F(DataProtectionTest, ProgramsThatMakeTheFirstKeyAtOnceShareIt) {
    EnvVar ann("XDG_DATA_HOME", user("ann").c_str());
    std::vector<std::string> sealed(8);
    std::vector<std::thread> threads;
    for (std::string& block : sealed) {
        // value_or("") turns a failed seal into an empty block, which then fails the unseal check
        // below.
        threads.emplace_back([&block] { block = sealForUser("shared").value_or(""); });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& block : sealed) EXPECT_EQ(unsealForUser(block).data, "shared");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(keyFile("ann").parent_path())) {
        ++files;
    }
    // All eight blocks opening with one key, and one file left in the key folder, show the threads
    // shared a single key and left no temporary copy behind.
    EXPECT_EQ(files, 1u) << "no temporary key stays behind";
}

}  // namespace
