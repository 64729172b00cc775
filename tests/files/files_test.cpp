// Every file of the suite against what a file system can hold in its place: a FIFO, a link
// to /dev/zero, a link to a file outside (and one to nothing), a folder, a 1 GiB sparse
// file, a full file system, and a kill half way through a write. Each row of the table
// calls the program's own reader and writer, each in a child process under watch: a read
// or write that waits for ever, or reads past the file's format, is caught and stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "tests/files/file_rows.h"
#include "tests/files/hostile.h"

namespace {

namespace fs = std::filesystem;
using namespace ulvo::test::files;

// What one child may read besides the file itself: the other small files a program
// touches on the way (the machine's facts, its settings, the user's key, /proc).
constexpr uint64_t kOtherReading = 1 << 20;
constexpr uint64_t kHugeFile = uint64_t{1} << 30;
constexpr int kKills = 60;
constexpr size_t kSmallFileSystem = 2 << 20;

std::string nameOf(const ::testing::TestParamInfo<FileRow>& info) { return info.param.name; }

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

class FileTable : public ::testing::TestWithParam<FileRow> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ftXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        top_ = pattern;
        begin(top_ / "m");
    }
    void TearDown() override {
        full_.reset();
        ::unsetenv("ULVO_MACHINE");
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }

    const FileRow& row() const { return GetParam(); }
    fs::path file() const { return row().place(places_); }
    // What lies beside the file, less what belongs to the file's own machinery.
    std::set<std::string> beside() const {
        std::set<std::string> names = namesIn(file().parent_path());
        for (const std::string& companion : row().companions) names.erase(companion);
        return names;
    }
    bool reads() const { return static_cast<bool>(row().read); }
    bool programWrites() const { return row().writing != Writing::kNever; }

    // A new machine at root, with version 1 in place and, for a rewritten file, what a read
    // of each version gives.
    void begin(const fs::path& root) {
        places_ = layOut(root);
        if (row().prepare) {
            ASSERT_TRUE(child([&] {
                row().prepare(places_);
                return true;
            }));
        }
        const bool versioned = row().writing == Writing::kWhole || row().writing == Writing::kNever;
        for (int v : {3, 2, 1}) {
            if (!versioned && v != 1) continue;
            ASSERT_TRUE(writeInChild(v)) << "version " << v << " of " << row().name << " cannot be written";
            if (reads()) seen_[v] = readInChild().answer;
        }
        if (versioned && reads()) {
            ASSERT_EQ((std::set<std::string>{seen_[1], seen_[2], seen_[3]}).size(), 3u)
                << "the versions must read differently: " << seen_[1] << " / " << seen_[2] << " / " << seen_[3];
        }
        outsideBefore_ = snapshot(places_.outside);
    }

    bool child(const std::function<bool()>& body) {
        const Watched w = watch([&] { return body() ? std::string("1") : std::string("0"); }, UINT64_MAX);
        return w.ended && w.exitedOk && w.answer == "1";
    }
    bool writeInChild(int v) {
        if (!programWrites()) return row().write(places_, v);
        return child([&] { return row().write(places_, v); });
    }
    Watched readInChild() {
        return watch([&] { return row().read(places_); }, row().bound + kOtherReading);
    }

    // The program's read and write with what is in the file's place now: both end, neither
    // reads past the bound, nothing outside changes.
    void readAndWriteEnd(const std::string& what) {
        if (reads()) {
            const Watched r = readInChild();
            EXPECT_TRUE(r.ended && !r.overread) << "a read with " << what << " in place of " << file() << " "
                                                << (r.overread ? "read past the bound: " : "did not end: ")
                                                << r.bytesRead << " bytes";
            lastRead_ = r.answer;
        }
        if (programWrites()) {
            const Watched w = watch([&] { return std::string(row().write(places_, 2) ? "1" : "0"); },
                                    row().bound + kOtherReading);
            EXPECT_TRUE(w.ended && !w.overread) << "a write with " << what << " in place of " << file() << " "
                                                << (w.overread ? "read past the bound" : "did not end");
        }
        EXPECT_EQ(snapshot(places_.outside), outsideBefore_) << "a file outside the machine changed (" << what << ")";
    }

    void replaceWithLink(const fs::path& target) {
        fs::remove_all(file());
        fs::create_directories(file().parent_path());
        fs::create_symlink(target, file());
    }

    // What the file holds now is the old version, the new one or something else.
    enum class Held { kOld, kNew, kOther };
    Held held(int oldVersion, int newVersion, const std::string& before) {
        switch (row().writing) {
            case Writing::kWhole: {
                const std::string now = readInChild().answer;
                return now == seen_[oldVersion] ? Held::kOld : now == seen_[newVersion] ? Held::kNew : Held::kOther;
            }
            case Writing::kAppended: {
                const std::string now = bytesOf(file()).value_or("");
                std::string expected = before;
                if (now == expected) return Held::kOld;
                for (const std::string& block : row().blocks(newVersion)) {
                    expected += block;
                    if (now == expected) return Held::kNew;
                }
                return Held::kOther;
            }
            case Writing::kCreatedOnce: {
                // A whole key seals a block that it opens again.
                if (!fs::exists(fs::symlink_status(file()))) return Held::kOld;
                return writeInChild(newVersion) && readInChild().answer == seen_[1] ? Held::kNew : Held::kOther;
            }
            case Writing::kNever:
            case Writing::kLock: break;
        }
        return Held::kOther;
    }

    fs::path top_;
    Places places_;
    std::map<int, std::string> seen_;
    std::map<std::string, std::string> outsideBefore_;
    std::string lastRead_;
    std::unique_ptr<SmallFileSystem> full_;
};

TEST_P(FileTable, AFifoInItsPlaceIsNotWaitedOn) {
    fs::remove_all(file());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    // A writer on the other end that never writes: a reader that opens it waits on nothing.
    readAndWriteEnd("a FIFO");
}

TEST_P(FileTable, ALinkToAnEndlessDeviceIsNotReadWithoutEnd) {
    replaceWithLink("/dev/zero");
    readAndWriteEnd("a link to /dev/zero");
}

TEST_P(FileTable, ALinkToAFileOutsideIsNeitherWrittenThroughNorTakenUnlessTheUserPickedIt) {
    if (row().writing == Writing::kLock) {
        const fs::path target = places_.outside / "lock";
        ASSERT_TRUE(fs::copy_file(file(), target));
        outsideBefore_ = snapshot(places_.outside);
        replaceWithLink(target);
        readAndWriteEnd("a link to a file outside");
        return;
    }
    // The file outside holds version 2, which reads differently from anything else.
    ASSERT_TRUE(writeInChild(2));
    const fs::path target = places_.outside / file().filename();
    fs::rename(file(), target);
    fs::create_symlink(target, file());
    outsideBefore_ = snapshot(places_.outside);
    if (row().userPicked) {
        // The user's choice of file: read and written where the link leads, the link kept.
        const Watched r = readInChild();
        EXPECT_TRUE(r.ended && !r.overread);
        EXPECT_EQ(r.answer, seen_[2]) << "the file the user picked was not read through the link";
        ASSERT_TRUE(writeInChild(3));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
        EXPECT_EQ(readInChild().answer, seen_[3]) << "the save did not reach the file the link leads to";
        return;
    }
    readAndWriteEnd("a link to a file outside");
    if (reads() && row().writing == Writing::kWhole) {
        EXPECT_NE(lastRead_, seen_[2]) << "the suite's own file was read through a link";
    }
}

TEST_P(FileTable, ALinkToNothingCreatesNothingOutsideUnlessTheUserPickedIt) {
    const fs::path target = places_.outside / "made-through-a-link";
    replaceWithLink(target);
    if (row().userPicked) {
        // The user named the file through the link: the save makes it there.
        ASSERT_TRUE(writeInChild(3));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
        EXPECT_EQ(readInChild().answer, seen_[3]);
        return;
    }
    readAndWriteEnd("a link to nothing");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

// Each folder between the file and its root in turn made a link to a copy of itself outside: nothing reads
// the copy, nothing is written or made there.
TEST_P(FileTable, ALinkInPlaceOfAFolderAboveLeadsNowhereOutside) {
    if (row().userPicked) GTEST_SKIP() << "the user's pick is followed wherever it lies";
    std::vector<fs::path> above;
    // The roots are what the user named (a link there is the user's own): the machine folder,
    // the user's data folder, the folder the user works in.
    for (const fs::path& root : {places_.machine, places_.dataHome / "ulvo", places_.work}) {
        const fs::path relative = file().parent_path().lexically_relative(root);
        if (relative.empty() || *relative.begin() == ".." || relative == ".") continue;
        fs::path at;
        for (const auto& part : relative) above.push_back(at /= part);
    }
    if (above.empty()) GTEST_SKIP() << "the file lies in a root folder itself";
    int round = 0;
    for (const fs::path& part : above) {
        begin(top_ / ("above" + std::to_string(++round)));
        if (HasFatalFailure()) return;
        const fs::path linked = file().parent_path();
        fs::path folder = linked;
        for (size_t up = std::distance(part.begin(), part.end()); up < above.size(); ++up) folder = folder.parent_path();
        const fs::path copy = places_.outside / ("copy" + std::to_string(round));
        fs::copy(folder, copy, fs::copy_options::recursive);
        fs::remove_all(folder);
        fs::create_symlink(copy, folder);
        outsideBefore_ = snapshot(places_.outside);
        readAndWriteEnd("a link in place of " + part.string());
        if (reads() && row().writing == Writing::kWhole) {
            EXPECT_NE(lastRead_, seen_[1]) << "read through a link in place of " << part;
        }
    }
}

TEST_P(FileTable, AFolderInItsPlaceIsLeftAsItIs) {
    fs::remove_all(file());
    fs::create_directories(file());
    std::FILE* inner = std::fopen((file() / "inner").c_str(), "w");
    ASSERT_NE(inner, nullptr);
    std::fputs("inner file of the folder", inner);
    std::fclose(inner);
    const auto folderBefore = snapshot(file());
    const auto besideBefore = beside();
    readAndWriteEnd("a folder");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(file())));
    EXPECT_EQ(snapshot(file()), folderBefore);
    EXPECT_EQ(beside(), besideBefore) << "something was left beside the folder";
}

TEST_P(FileTable, AHugeFileIsReadOnlyAsFarAsItsFormatReaches) {
    if (row().writing == Writing::kLock) GTEST_SKIP() << "a lock file is never read";
    ASSERT_EQ(::truncate(file().c_str(), static_cast<off_t>(kHugeFile)), 0);
    readAndWriteEnd("a 1 GiB sparse file");
}

TEST_P(FileTable, AFullFileSystemKeepsTheOldFileAndLeavesNothingBehind) {
    if (!programWrites()) GTEST_SKIP() << "the programs never write this file";
    full_ = std::make_unique<SmallFileSystem>(top_ / "full", kSmallFileSystem);
    if (!full_->mounted()) GTEST_SKIP() << full_->why();
    begin(top_ / "full" / "m");
    if (HasFatalFailure()) return;
    const std::string before = bytesOf(file()).value_or("");
    const std::set<std::string> besideBefore = beside();
    full_->fill(top_ / "full" / "filler");
    const Watched w = watch([&] { return std::string(row().write(places_, 2) ? "1" : "0"); }, UINT64_MAX);
    EXPECT_TRUE(w.ended) << "a write on a full file system did not end";
    if (row().writing != Writing::kLock) {
        EXPECT_NE(held(1, 2, before), Held::kOther) << "the file was damaged";
    }
    EXPECT_EQ(beside(), besideBefore) << "a failed write left something beside the file";
}

TEST_P(FileTable, AKillDuringAWriteLeavesTheOldFileOrTheNewOneAndTheNextSaveClearsUp) {
    if (row().writing == Writing::kNever || row().writing == Writing::kLock) {
        GTEST_SKIP() << "no program writes content into this file";
    }
    const std::set<std::string> besideBefore = beside();
    int current = 1;
    const auto pause = std::max(timeOfWrite([&] { row().write(places_, 2); }), std::chrono::microseconds(200)) * 3 / 2;
    int counts[3] = {0, 0, 0};
    int inside = 0;
    for (int i = 0; i < kKills; ++i) {
        const int next = row().writing == Writing::kWhole ? (current == 2 ? 3 : 2) : 2;
        if (row().writing == Writing::kCreatedOnce) fs::remove(file());
        const std::string before = bytesOf(file()).value_or("");
        if (killDuring([&] { row().write(places_, next); }, pause) == KillLanding::kInsideTheWrite) ++inside;
        const Held h = held(current, next, before);
        ++counts[static_cast<int>(h)];
        if (h == Held::kNew) current = next;
    }
    std::printf("%s: %d kills, %d inside a write: %d old, %d new, %d other\n", row().name.c_str(), kKills, inside,
                counts[0], counts[1], counts[2]);
    EXPECT_EQ(counts[2], 0) << counts[0] << " old, " << counts[1] << " new, " << counts[2] << " other after " << kKills
                            << " kills";
    EXPECT_GT(inside, 0) << "no kill landed inside a write, so none tried what a kill leaves";
    ASSERT_TRUE(writeInChild(current == 2 ? 3 : 2)) << "a save after the kills failed";
    EXPECT_EQ(beside(), besideBefore) << "the killed writes left files that the next save did not clear";
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FileTable, ::testing::ValuesIn(fileRows()), nameOf);

}  // namespace
