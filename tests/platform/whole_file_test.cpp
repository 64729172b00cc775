// The one reader, writer and appender, against what a file system can hold in a file's place.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "tests/platform/machine_folder.h"

namespace whole_file_test {
namespace {

namespace fs = std::filesystem;
using ulvo::plat::Links;
using ulvo::plat::WholeWrite;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

mode_t umaskNow() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The names in folder other than those given.
std::vector<std::string> othersIn(const fs::path& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    std::sort(others.begin(), others.end());
    return others;
}

// What can lie in a file's place instead of the file.
enum class Thing { kFifo, kLinkToZero, kLinkOutside, kDanglingLink, kFolder, kSocket };

class WholeFileTest : public MachineFolderTest {
protected:
    void SetUp() override {
        MachineFolderTest::SetUp();
        outside = folder() / "outside";
        put(outside, kOutside);
        place = folder() / "own.conf";
    }
    void TearDown() override {
        if (socket_ >= 0) ::close(socket_);
        MachineFolderTest::TearDown();
    }

    void make(Thing thing) {
        switch (thing) {
            case Thing::kFifo: ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); break;
            case Thing::kLinkToZero: fs::create_symlink("/dev/zero", place); break;
            case Thing::kLinkOutside: fs::create_symlink(outside, place); break;
            case Thing::kDanglingLink: fs::create_symlink(folder() / "made-through-link", place); break;
            case Thing::kFolder: fs::create_directory(place); break;
            case Thing::kSocket: {
                socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, place.c_str(), sizeof address.sun_path - 1);
                ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                ASSERT_EQ(::listen(socket_, 1), 0);
                break;
            }
        }
    }

    static constexpr char kOutside[] = "outside: another file of the user";
    fs::path outside;
    fs::path place;

private:
    int socket_ = -1;
};

struct Hostile {
    const char* name;
    Thing thing;
    int ownError;     // reading or appending to one of the suite's own files
    int pickedError;  // reading a file the user picked; 0: it reads the link's target
};

constexpr Hostile kHostile[] = {
    {"a FIFO", Thing::kFifo, EINVAL, EINVAL},
    {"a link to /dev/zero", Thing::kLinkToZero, ELOOP, EINVAL},
    {"a link to a file outside", Thing::kLinkOutside, ELOOP, 0},
    {"a dangling link", Thing::kDanglingLink, ELOOP, ENOENT},
    {"a folder", Thing::kFolder, EISDIR, EISDIR},
    {"a socket", Thing::kSocket, EINVAL, EINVAL},
};

TEST_F(WholeFileTest, AnythingButARegularFileIsRefusedAtOnce) {
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        fs::remove_all(place);
        make(h.thing);

        int error = -1;
        EXPECT_EQ(ulvo::plat::readRegularFile(place, 100, Links::kRefused, &error), std::nullopt);
        EXPECT_EQ(error, h.ownError);
        const int fd = ulvo::plat::openRegularFile(place, O_RDWR | O_CREAT);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, h.ownError);

        error = -1;
        const std::optional<std::string> picked = ulvo::plat::readRegularFile(place, 100, Links::kFollowed, &error);
        EXPECT_EQ(error, h.pickedError);
        EXPECT_EQ(picked, h.pickedError == 0 ? std::optional<std::string>(kOutside) : std::nullopt);

        EXPECT_EQ(ulvo::plat::appendToFile(place, "appended", 0600), h.ownError);
        EXPECT_EQ(contentsOf(outside), kOutside);
        EXPECT_FALSE(fs::exists(folder() / "made-through-link")) << "nothing is created through a link";
    }
}

// Every form of the writer: the bytes given, a copy of a file to rest where it is put, and a
// copy only in transit (no sync), each copy taken from where its source stands to its end.
struct Writer {
    const char* name;
    std::function<WholeWrite(const fs::path& place, int source)> write;
};
const Writer kWriters[] = {
    {"bytes", [](const fs::path& place, int) { return ulvo::plat::writeWholeFile(place, "new contents", 0600); }},
    {"a copy", [](const fs::path& place, int source) { return ulvo::plat::copyWholeFile(place, source, 0600); }},
    {"a copy in transit",
     [](const fs::path& place, int source) {
         return ulvo::plat::copyInTransit(ulvo::plat::Folder::open(place.parent_path()), place.filename().string(),
                                          source, 0600);
     }},
};

// A rewrite puts a regular file in the place of whatever stood there, and writes through none.
TEST_F(WholeFileTest, ARewriteReplacesWhatStandsInThePlace) {
    const fs::path source = folder() / "source";
    put(source, "skipped:new contents");
    for (const Writer& writer : kWriters) {
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string(writer.name) + ", " + h.name);
            fs::remove_all(place);
            make(h.thing);
            const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(from, 0);
            ASSERT_EQ(::lseek(from, 8, SEEK_SET), 8);
            const WholeWrite written = writer.write(place, from);
            ::close(from);
            if (h.ownError == EISDIR) {
                EXPECT_EQ(written, WholeWrite::kFailed);
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(place)));
            } else {
                EXPECT_EQ(written, WholeWrite::kWritten);
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place)));
                EXPECT_EQ(contentsOf(place), "new contents");
                struct stat st {};
                ASSERT_EQ(::stat(place.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u & ~umaskNow());
            }
            EXPECT_EQ(contentsOf(outside), kOutside);
            EXPECT_FALSE(fs::exists(folder() / "made-through-link"));
            EXPECT_EQ(othersIn(folder(), {"outside", "own.conf", "source"}), std::vector<std::string>{});
        }
    }
}

TEST_F(WholeFileTest, AReadStopsAtItsBound) {
    struct Case {
        const char* name;
        std::string contents;
        uintmax_t size;  // the file's size; past the contents it is a hole
        size_t bound;
        std::string read;
    };
    const std::string head = "head of the file";
    const std::string big(200'000, 'q');  // longer than one step of the reader
    const Case cases[] = {
        {"shorter than the bound", head, head.size(), 64, head},
        {"exactly the bound", head, head.size(), head.size(), head},
        {"one past the bound", head + "!", head.size() + 1, head.size(), head},
        {"1 GiB sparse", head, 1ull << 30, 4, "head"},
        {"several steps", big + head, big.size() + head.size(), big.size() + 7, big + "head of"},
        {"empty", "", 0, 9, ""},
        {"a bound of nothing", head, head.size(), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(place, c.contents);
        fs::resize_file(place, c.size);
        int error = -1;
        EXPECT_EQ(ulvo::plat::readRegularFile(place, c.bound, Links::kRefused, &error), c.read);
        EXPECT_EQ(error, 0);
    }
    int error = 0;
    EXPECT_EQ(ulvo::plat::readRegularFile(folder() / "missing", 9, Links::kRefused, &error), std::nullopt);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(WholeFileTest, AnOpenedFileBlocksAsUsualAndACreatedOneIsPrivate) {
    const int fd = ulvo::plat::openRegularFile(place, O_RDWR | O_CREAT, Links::kRefused, 0640);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~umaskNow());
    ::close(fd);
    put(place, "kept");
    const int again = ulvo::plat::openRegularFile(place, O_WRONLY | O_APPEND);
    ASSERT_GE(again, 0);
    ASSERT_EQ(::write(again, "+", 1), 1);
    ::close(again);
    EXPECT_EQ(contentsOf(place), "kept+");
}

// Runs body in a child whose files may grow to limit bytes only: a full disk, for that child.
bool withFileLimit(rlim_t limit, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(WholeFileTest, AnAppendAddsAtTheEndOrLeavesTheFileAsItWas) {
    EXPECT_EQ(ulvo::plat::appendToFile(place, "first;", 0600), 0);
    EXPECT_EQ(ulvo::plat::appendToFile(place, "second;", 0600), 0);
    EXPECT_EQ(contentsOf(place), "first;second;");

    const std::string record(5000, 'r');
    EXPECT_TRUE(withFileLimit(100, [&] { return ulvo::plat::appendToFile(place, record, 0600) == EFBIG; }));
    EXPECT_EQ(contentsOf(place), "first;second;") << "no half record";

    const fs::path fresh = folder() / "fresh.report";
    EXPECT_TRUE(withFileLimit(100, [&] { return ulvo::plat::appendToFile(fresh, record, 0600) == EFBIG; }));
    EXPECT_FALSE(fs::exists(fresh)) << "a file the append made is gone again";
}

TEST_F(WholeFileTest, ARewriteThatCannotFinishLeavesTheOldFile) {
    ASSERT_EQ(ulvo::plat::writeWholeFile(place, "old", 0600), WholeWrite::kWritten);
    const std::string big(5000, 'n');
    EXPECT_TRUE(withFileLimit(100, [&] { return ulvo::plat::writeWholeFile(place, big, 0600) == WholeWrite::kFailed; }));
    EXPECT_EQ(contentsOf(place), "old");
    EXPECT_EQ(othersIn(folder(), {"outside", "own.conf"}), std::vector<std::string>{});

    EXPECT_EQ(ulvo::plat::writeWholeFile(folder() / "no-folder" / "x", "y", 0600), WholeWrite::kNoTemporary);
}

TEST_F(WholeFileTest, TheNewFileHasTheModeAndTheTimeAsked) {
    const timespec when{1'234'567'890, 987'654'321};
    ASSERT_EQ(ulvo::plat::writeWholeFile(place, "timed", 0640, "tmpOwn.dat", &when), WholeWrite::kWritten);
    struct stat st {};
    ASSERT_EQ(::stat(place.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, when.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, when.tv_nsec);
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~umaskNow());
    EXPECT_EQ(contentsOf(place), "timed");
}

TEST_F(WholeFileTest, AnOrdinaryFileGetsWhatTheUmaskLeaves) {
    const mode_t before = ::umask(0077);
    const mode_t strict = ulvo::plat::ordinaryFileMode();
    ::umask(0026);
    const mode_t usual = ulvo::plat::ordinaryFileMode();
    ::umask(before);
    EXPECT_EQ(strict, 0600u);
    EXPECT_EQ(usual, 0640u);
}

// Kills at random points of a rewrite leave the old file or the new one, and the next save
// clears the temporaries they left: its own names only, and none of a save still running.
TEST_F(WholeFileTest, KilledRewritesLeaveOldOrNewAndTheNextSaveClearsTheirTemporaries) {
    const std::string a(3000, 'a'), b = "b, the shorter one";
    ASSERT_EQ(ulvo::plat::writeWholeFile(place, a, 0600, "tmpOwn.dat"), WholeWrite::kWritten);

    // A running process's temporary, and names that are not ours.
    const pid_t living = ::fork();
    // The child only waits to be killed, so its pid belongs to a running process for as long as
    // the reaper has not reaped it.
    if (living == 0) {
        ::pause();
        ::_exit(0);
    }
    // Kills and reaps the waiting child even when an ASSERT returns from the test early. reap()
    // sets pid to -1, so the destructor does nothing after an explicit reap and never signals that
    // pid a second time.
    struct Reaper {
        pid_t pid;
        void reap() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        ~Reaper() { reap(); }
    } reaper{living};
    // A temporary named after a process that is still running, as if its save were under way:
    // every save in this test must keep it until the reaper ends that process.
    const std::string runningSave = "tmpOwn.dat." + std::to_string(living) + ".5";
    // One of this process's own, another thread's save under way.
    const std::string ownSave = "tmpOwn.dat." + std::to_string(::getpid()) + ".8";
    // Names near the prefix.pid.number form but not of it: no number, a non-digit in the pid, an
    // empty part, another prefix, or a missing second number. Each must be kept by every save.
    std::vector<std::string> notOurs = {"tmpOwn.dat",       "tmpOwn.dat.1x.2", "tmpOwn.dat.99999999.",
                                              "tmpOwn.data.3.4",  "xtmpOwn.dat.3.4", "own.conf.3.4",
                                              "tmpOwn.dat..4",    "tmpOwn.dat.3"};
    for (const std::string& name : notOurs) put(folder() / name, "keep");
    put(folder() / runningSave, "keep");
    // And one a killed save left before: its process is gone. Names near it are another's.
    const pid_t gone = ::fork();
    // This child ends at once and is reaped, so no running process has its pid when the save below
    // looks at its temporary.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The one leftover the save at the next steps must remove: kept leaves it out, so the
    // comparison after that save proves it is gone.
    put(folder() / ("tmpOwn.dat." + std::to_string(gone) + ".77"), "leftover");
    const std::string dead = std::to_string(gone);
    // Each of these differs from the leftover by one character or part, and every one of them must
    // be kept.
    for (const std::string& name : {"tmpOwn.daX." + dead + ".6", "tmpOwn.dat~" + dead + ".6", "tmpOwn.dat." + dead,
                                    "tmpOwn.dat." + dead + ".", "tmpOwn.dat.." + dead, "tmpOwn.dat." + dead + ".6x"}) {
        notOurs.push_back(name);
        put(folder() / name, "keep");
    }
    // Named after this test's own process, which still runs, so it is treated as another thread's
    // save under way and kept.
    put(folder() / ownSave, "keep");
    std::vector<std::string> kept = notOurs;
    kept.push_back(runningSave);
    kept.push_back(ownSave);
    std::sort(kept.begin(), kept.end());
    // This save clears the dead process's leftover and nothing else: kept already holds every
    // planted name except that one.
    ASSERT_EQ(ulvo::plat::writeWholeFile(place, a, 0600, "tmpOwn.dat"), WholeWrite::kWritten);
    EXPECT_EQ(othersIn(folder(), {"outside", "own.conf"}), kept);

    // A fixed seed makes the sequence of kill delays the same on every run.
    std::mt19937 random(20261216);
    int olds = 0, news = 0, others = 0, leftovers = 0;
    // The count of names that are meant to stay. Subtracting it from what lies in the folder gives
    // the temporaries the kills left.
    const size_t planted = kept.size();
    // A kill between a save's temporary and its rename is what leaves one; a slow machine
    // may take more kills to land one there.
    for (int kill = 0; kill < 200 || (leftovers == 0 && kill < 3000); ++kill) {
        // The kill falls at a random point after the child's first save, however slowly it
        // starts.
        int started[2];
        // The child writes to this pipe once its first save has finished. The kill waits for that
        // byte, so it always lands after at least one complete save.
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                // The child saves b and a in turn until it is killed. Because a is 3000 bytes and
                // b is much shorter, a half-written file would match neither of them.
                ulvo::plat::writeWholeFile(place, i % 2 == 0 ? b : a, 0600, "tmpOwn.dat");
                if (i == 0) [[maybe_unused]] const ssize_t n = ::write(started[1], "s", 1);
            }
        }
        char byte = 0;
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        ::close(started[1]);
        // The kill falls between 0 and 3999 microseconds after the child's first save.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Every kill must leave either the old contents or the new contents; anything else is
        // counted in others and fails the test below.
        const std::string found = contentsOf(place);
        (found == a ? olds : found == b ? news : others) += 1;
        // Each save clears what the saves killed before it left: they never pile up.
        const size_t left = othersIn(folder(), {"outside", "own.conf"}).size() - planted;
        // After a kill, at most the killed child's own temporary may lie in the folder, since each
        // child's first save clears what the kill before it left.
        ASSERT_LE(left, 1u) << "after kill " << kill;  // nor does a planted name go
        leftovers += static_cast<int>(left);
    }
    EXPECT_EQ(others, 0) << olds << " old, " << news << " new";
    EXPECT_GT(leftovers, 0) << "the kills left temporaries";

    // This save clears the temporary the last kill left, and keeps every planted name.
    ASSERT_EQ(ulvo::plat::writeWholeFile(place, "after", 0600, "tmpOwn.dat"), WholeWrite::kWritten);
    EXPECT_EQ(othersIn(folder(), {"outside", "own.conf"}), kept);
    EXPECT_EQ(contentsOf(place), "after");
    // Once the living child is reaped, its temporary at runningSave belongs to no process, and the
    // next save must clear it while still keeping ownSave.
    reaper.reap();

    ASSERT_EQ(ulvo::plat::writeWholeFile(place, "later", 0600, "tmpOwn.dat"), WholeWrite::kWritten);
    EXPECT_FALSE(fs::exists(folder() / runningSave)) << "once its process is gone it is a leftover";
    EXPECT_TRUE(fs::exists(folder() / ownSave));
}

}  // namespace
}  // namespace whole_file_test
