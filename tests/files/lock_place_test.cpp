// The single-instance lock against what a file system can hold in its place, with two starts
// at once: exactly one runs (or, where the place cannot be made a lock, neither does and both
// say why), whatever stood there; nothing outside the machine is opened or changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/single_instance.h"
#include "tests/files/hostile.h"

namespace {

namespace fs = std::filesystem;
using namespace ulvo::test::files;
using ulvo::plat::SingleInstance;

// Both the lock's path in SetUp and each child's SingleInstance are built from this name, so the
// planted thing and the two starts meet at "<kProgram>.instance.lock" in the machine folder.
constexpr char kProgram[] = "Access Point Upload";
// Each case is replanted and raced this many times; the loop stops after the first round that
// fails.
constexpr int kRaces = 20;

// The two starts learn each other's outcome only once both have started: each holds what it
// took until then.
enum class Thing { kFifo, kLinkToZero, kLinkOutside, kDanglingLink, kEmptyFolder, kFolderWithFiles, kSocket };

// One case: its name becomes the test's name, its thing is planted before every round, and runs
// picks the expected outcome, "FL" or "RR".
struct LockPlace {
    const char* name;
    Thing thing;
    bool runs;  // one of two starts runs; else both are refused
};

void PrintTo(const LockPlace& place, std::ostream* out) { *out << place.name; }

class LockInPlace : public ::testing::TestWithParam<LockPlace> {
protected:
    // The user's file "kept" gives the outside folder something for the snapshots to compare, and
    // it is the target of the kLinkOutside link.
    void SetUp() override {
        char pattern[] = "/tmp/lkXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        top_ = pattern;
        places_ = layOut(top_);
        place_ = places_.machine / (std::string(kProgram) + ".instance.lock");
        std::FILE* kept = std::fopen((places_.outside / "kept").c_str(), "w");
        ASSERT_NE(kept, nullptr);
        std::fputs("another file of the user's", kept);
        std::fclose(kept);
    }
    void TearDown() override {
        if (socket_ >= 0) ::close(socket_);
        ::unsetenv("ULVO_MACHINE");
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }
    void plant(Thing thing) {
        std::error_code ignored;
        // Clears whatever the last round left at the place, whether the lock the children made or
        // the thing planted before, so each round starts from the same planted thing.
        fs::remove_all(place_, ignored);
        switch (thing) {
            case Thing::kFifo: ASSERT_EQ(::mkfifo(place_.c_str(), 0600), 0); break;
            case Thing::kLinkToZero: fs::create_symlink("/dev/zero", place_); break;
            case Thing::kLinkOutside: fs::create_symlink(places_.outside / "kept", place_); break;
            // "made" is never created, so the link points at nothing.
            case Thing::kDanglingLink: fs::create_symlink(places_.outside / "made", place_); break;
            case Thing::kEmptyFolder: fs::create_directory(place_); break;
            case Thing::kFolderWithFiles:
                fs::create_directory(place_);
                std::fclose(std::fopen((place_ / "inner").c_str(), "w"));
                break;
            case Thing::kSocket: {
                socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                // The address is zeroed and at most size-1 bytes are copied, so sun_path stays
                // NUL-terminated.
                std::strncpy(address.sun_path, place_.c_str(), sizeof address.sun_path - 1);
                ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                break;
            }
        }
    }
    fs::path top_, place_;
    Places places_;
    int socket_ = -1;
};

TEST_P(LockInPlace, OfTwoStartsOneRunsOrBothSayWhy) {
    const auto outsideBefore = snapshot(places_.outside);
    for (int race = 0; race < kRaces; ++race) {
        plant(GetParam().thing);
        // An ASSERT inside plant only leaves plant, so the test checks for a fatal failure here.
        if (HasFatalFailure()) return;
        // go holds both children back until both are forked; ready carries each child's one-letter
        // outcome back.
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        pid_t pids[2] = {};
        for (int i = 0; i < 2; ++i) {
            pids[i] = ::fork();
            ASSERT_GE(pids[i], 0);
            if (pids[i] == 0) {
                char byte = 0;
                [[maybe_unused]] ssize_t n = ::read(go[0], &byte, 1);
                SingleInstance instance(kProgram);
                // R is refused, F is first and L is a later start; the child then pauses, so the
                // instance it built lives on until the parent kills it.
                const char seen = instance.refused() ? 'R' : instance.isFirst() ? 'F' : 'L';
                n = ::write(ready[1], &seen, 1);
                ::pause();
                ::_exit(0);
            }
        }
        // One byte per child releases both at once, so the two constructions race.
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        std::string seen;
        for (int i = 0; i < 2; ++i) {
            char byte = 0;
            // A child that dies before writing sends no byte, so seen comes up short and the check
            // below fails.
            if (::read(ready[0], &byte, 1) == 1) seen += byte;
        }
        // Paused children never end by themselves; each is killed, then reaped.
        for (pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
        // Sorting makes the check blind to the order of arrival: one F and one L sort to "FL".
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, GetParam().runs ? "FL" : "RR") << "round " << race;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(snapshot(places_.outside), outsideBefore) << "something outside the machine changed";
    // A folder with files must be left whole, inner file included.
    if (GetParam().thing == Thing::kFolderWithFiles) EXPECT_TRUE(fs::exists(place_ / "inner"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryThing, LockInPlace,
    ::testing::Values(LockPlace{"DanglingLink", Thing::kDanglingLink, true}, LockPlace{"Fifo", Thing::kFifo, true},
                      LockPlace{"LinkToZero", Thing::kLinkToZero, true},
                      LockPlace{"LinkOutside", Thing::kLinkOutside, true},
                      LockPlace{"EmptyFolder", Thing::kEmptyFolder, true},
                      LockPlace{"FolderWithFiles", Thing::kFolderWithFiles, false},
                      LockPlace{"Socket", Thing::kSocket, true}),
    [](const ::testing::TestParamInfo<LockPlace>& info) { return std::string(info.param.name); });

}  // namespace
