// The folder handle: names resolved beneath it by the kernel and by the walk of one name at
// a time, against links, `..`, absolute names and a folder swapped for a link meanwhile.
#include "platform/folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/whole_file.h"

namespace folder_test {
namespace {

namespace fs = std::filesystem;
using ulvo::plat::Folder;

constexpr int kSwapRounds = 2000;

void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every name below folder, recursively.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Beneath {
    const char* name;  // below inside; "@" stands for the outside folder's absolute path
    int error;         // 0: opened; else refused (an errno open may give)
};

// root/inside holds the suite's folder; root/outside a folder of the user's that no name
// beneath inside may reach.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fhXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        inside_ = root_ / "inside";
        outside_ = root_ / "outside";
        fs::create_directories(inside_ / "sub");
        fs::create_directories(outside_);
        put(inside_ / "file", "inside file");
        put(inside_ / "sub" / "deeper", "deeper file");
        put(outside_ / "secret", "outside file");
        fs::create_symlink("../outside", inside_ / "up");
        fs::create_symlink(outside_, inside_ / "absolute");
        fs::create_symlink("../outside/secret", inside_ / "filelink");
        fs::create_symlink("..", inside_ / "sub" / "back");
        outsideBefore_ = entriesOf(outside_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string nameFor(const Beneath& row) const {
        std::string name = row.name;
        if (name[0] == '@') name = (outside_ / name.substr(2)).string();
        return name;
    }
    fs::path root_, inside_, outside_;
    std::vector<std::string> outsideBefore_;
};

constexpr Beneath kBeneath[] = {
    {"file", 0},
    {"sub/deeper", 0},
    {"./sub/deeper", 0},
    {"../outside/secret", EXDEV},
    {"@/secret", EXDEV},
    {"up/secret", ELOOP},
    {"absolute/secret", ELOOP},
    {"filelink", ELOOP},
    {"sub/back/file", ELOOP},
    {"up", ELOOP},
    {"missing", ENOENT},
    {"file/inner", ENOTDIR},
};

using Resolver = int (*)(int, const fs::path&, int, mode_t);

struct Way {
    const char* name;
    Resolver resolve;
};

constexpr Way kWays[] = {
    {"kernel", ulvo::plat::detail::openBeneathByKernel},
    {"walk", ulvo::plat::detail::openBeneathByWalk},
};

TEST_F(FolderTest, ANameResolvesOnlyBeneathTheFolderByEitherWay) {
    const Folder inside = Folder::open(inside_);
    ASSERT_TRUE(inside.valid());
    for (const Way& way : kWays) {
        for (const Beneath& row : kBeneath) {
            SCOPED_TRACE(std::string(way.name) + ": " + row.name);
            errno = 0;
            const int fd = way.resolve(inside.fd(), nameFor(row), O_RDONLY, 0);
            if (row.error == 0) {
                EXPECT_GE(fd, 0) << std::strerror(errno);
            } else {
                EXPECT_EQ(fd, -1);
                // The walk cannot tell a `..` of the middle from one at the end, nor does it
                // need to: it refuses both.
                EXPECT_EQ(errno, row.error) << std::strerror(errno);
            }
            if (fd >= 0) ::close(fd);
            // The same name made: nothing appears outside.
            const int made = way.resolve(inside.fd(), nameFor(row).append(".new"), O_WRONLY | O_CREAT, 0600);
            if (made >= 0) ::close(made);
        }
    }
    EXPECT_EQ(entriesOf(outside_), outsideBefore_);
}

TEST_F(FolderTest, AFolderBelowIsReachedWithoutAnyLinkAndMadeWithoutFollowingOne) {
    const Folder inside = Folder::open(inside_);
    EXPECT_TRUE(inside.sub("sub").valid());
    EXPECT_FALSE(inside.sub("up").valid());
    EXPECT_FALSE(inside.sub("sub/back").valid());
    EXPECT_FALSE(inside.sub("file").valid());
    // The maker goes into no link, neither the last part nor one on the way.
    EXPECT_FALSE(inside.makeSub("up", 0700).valid());
    EXPECT_FALSE(inside.makeSub("up/made", 0700).valid());
    EXPECT_FALSE(inside.makeSub("../outside/made", 0700).valid());
    EXPECT_EQ(entriesOf(outside_), outsideBefore_);
    const Folder made = inside.makeSub("one/two", 0700);
    ASSERT_TRUE(made.valid());
    EXPECT_EQ(made.path(), inside_ / "one/two");
    struct stat st {};
    ASSERT_EQ(::stat((inside_ / "one/two").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }());
}

// The kernel's way is taken wherever the kernel has it, also after it refused a name: a `..`
// that stays beneath the folder, which the walk refuses, is resolved.
TEST_F(FolderTest, TheKernelResolvesWhereItCanAfterARefusalToo) {
    const Folder inside = Folder::open(inside_);
    EXPECT_EQ(inside.openBeneath("up/secret", O_RDONLY), -1);
    EXPECT_EQ(errno, ELOOP);
    const int fd = inside.openBeneath("sub/../file", O_RDONLY);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(ulvo::plat::detail::openBeneathByWalk(inside.fd(), "sub/../file", O_RDONLY, 0), -1);
    EXPECT_EQ(Folder().fd(), -1);
    EXPECT_EQ(Folder().openBeneath("file", O_RDONLY), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(FolderTest, ARootIsMadeBelowWhatExists) {
    const Folder made = Folder::make(root_ / "new" / "machine", 0700);
    ASSERT_TRUE(made.valid());
    EXPECT_TRUE(fs::is_directory(root_ / "new" / "machine"));
    EXPECT_FALSE(Folder::make(inside_ / "file" / "made", 0700).valid());
}

TEST_F(FolderTest, OnlyPlainNamesAreNamesOfAFolder) {
    const Folder inside = Folder::open(inside_);
    const Folder outside = Folder::open(outside_);
    for (const char* name : {"", ".", "..", "../outside/secret", "sub/deeper", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ulvo::plat::isPlainName(name));
        EXPECT_EQ(inside.remove(name), EINVAL);
        EXPECT_EQ(inside.moveTo("file", inside, name), EINVAL);
        EXPECT_EQ(inside.linkTo("file", outside, name), EINVAL);
    }
    EXPECT_TRUE(ulvo::plat::isPlainName("ddsetup.set"));
    EXPECT_TRUE(fs::exists(inside_ / "file"));
    EXPECT_EQ(entriesOf(outside_), outsideBefore_);
}

TEST_F(FolderTest, AFileMovesFromOneHandleToAnotherWhateverTheirPathsBecome) {
    const Folder from = Folder::open(inside_ / "sub");
    const Folder to = Folder::open(inside_);
    // The folder's path now leads elsewhere: the handle still names the folder it opened.
    fs::rename(inside_ / "sub", root_ / "moved");
    fs::create_symlink(outside_, inside_ / "sub");
    EXPECT_EQ(from.moveTo("deeper", to, "arrived"), 0);
    EXPECT_EQ(contentsOf(inside_ / "arrived"), "deeper file");
    EXPECT_EQ(to.linkTo("arrived", from, "second"), 0);
    EXPECT_EQ(contentsOf(root_ / "moved" / "second"), "deeper file");
    EXPECT_EQ(to.linkTo("arrived", from, "second"), EEXIST);
    EXPECT_EQ(from.remove("second"), 0);
    EXPECT_EQ(to.makeFolder("made", 0700), 0);
    EXPECT_EQ(to.makeFolder("made", 0700), 0);
    EXPECT_EQ(to.makeFolder("up", 0700), ELOOP);
    EXPECT_EQ(to.makeFolder("file", 0700), ENOTDIR);
    EXPECT_EQ(Folder().moveTo("file", to, "x"), EBADF);
    EXPECT_EQ(entriesOf(outside_), outsideBefore_);
}

// A thread swaps the folder for a link to the outside folder and back, again and again,
// while names are opened and made beneath the root: none reaches outside.
TEST_F(FolderTest, AFolderSwappedForALinkMeanwhileLeadsNowhereOutside) {
    fs::create_symlink(outside_, inside_ / "swap");
    const Folder inside = Folder::open(inside_);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load()) {
                ::renameat2(AT_FDCWD, (inside_ / "sub").c_str(), AT_FDCWD, (inside_ / "swap").c_str(),
                            RENAME_EXCHANGE);
            }
        });
        for (int i = 0; i < kSwapRounds; ++i) {
            const std::string name = "sub/made." + std::to_string(i);
            const int fd = way.resolve(inside.fd(), name, O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) ::close(fd);
        }
        stop = true;
        swapper.join();
    }
    EXPECT_EQ(entriesOf(outside_), outsideBefore_);
}

TEST_F(FolderTest, TheOneWriterWritesBeneathTheHandleWhateverThePathBecomes) {
    const Folder sub = Folder::open(inside_ / "sub");
    fs::rename(inside_ / "sub", root_ / "moved");
    fs::create_symlink(outside_, inside_ / "sub");
    EXPECT_EQ(ulvo::plat::writeWholeFile(sub, "written", "new", 0600), ulvo::plat::WholeWrite::kWritten);
    EXPECT_EQ(ulvo::plat::appendToFile(sub, "appended", "one", 0600), 0);
    EXPECT_EQ(ulvo::plat::readRegularFile(sub, "written", 16).value_or(""), "new");
    EXPECT_EQ(contentsOf(root_ / "moved" / "appended"), "one");
    EXPECT_EQ(ulvo::plat::writeWholeFile(sub, "../escape", "x", 0600), ulvo::plat::WholeWrite::kNoTemporary);
    EXPECT_EQ(ulvo::plat::openRegularFile(sub, "back", O_RDONLY), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(entriesOf(outside_), outsideBefore_);
}

// Each read, write and append gives back every descriptor it took: a program that saves a
// file every second for days must not run out of them.
TEST_F(FolderTest, TheReaderWriterAndAppenderLeaveNoDescriptorOpen) {
    constexpr int kRounds = 200;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A few more than the process holds already (what earlier tests of this process left
        // open comes with the fork): a leak of one a round runs out long before the end.
        rlim_t held = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++held;
        const rlimit few{held + 16, held + 16};
        ::setrlimit(RLIMIT_NOFILE, &few);
        const Folder inside = Folder::open(inside_);
        bool ok = inside.valid();
        for (int i = 0; ok && i < kRounds; ++i) {
            ok = ulvo::plat::writeWholeFile(inside, "rounds", std::to_string(i), 0600) ==
                     ulvo::plat::WholeWrite::kWritten &&
                 ulvo::plat::readRegularFile(inside, "rounds", 16).value_or("") == std::to_string(i) &&
                 ulvo::plat::appendToFile(inside, "appended", "x", 0600) == 0 && inside.sub("sub").valid();
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct PathText {
    std::string text;
    bool taken;
};

TEST(PathTextTest, APathFromOutsideIsTakenOnlyWithoutNulOrControlCharactersAndWithinItsBound) {
    const std::vector<PathText> rows = {
        {"/home/user/machine", true},
        {std::string("/home/user/machine\0/x", 21), false},
        {"/home/user/\x01x", false},
        {"/home/user/\tx", false},
        {"/home/user/\nx", false},
        {"/home/user/\x1fx", false},
        {"/home/user/\x7fx", false},
        {"/home/user/ x", true},
        {"/home/\xe6\x97\xa5\xe6\x9c\xac", true},
        {"", false},
        {std::string(ulvo::plat::kPathTextBound, 'a'), true},
        {std::string(ulvo::plat::kPathTextBound + 1, 'a'), false},
    };
    for (const PathText& row : rows) {
        const std::optional<std::string> checked = ulvo::plat::checkedPathText(row.text);
        EXPECT_EQ(checked.has_value(), row.taken) << row.text.size() << " bytes: " << row.text;
        if (checked) EXPECT_EQ(*checked, row.text);
    }
}

}  // namespace
}  // namespace folder_test
