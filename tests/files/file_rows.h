// Every file the suite's programs and libraries open, one row each, as the README's list of
// files gives them: where it lies, how it is written, how far one read of it may reach, and
// the program's own reader and writer of it (the functions the programs call, not copies).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/files/hostile.h"

namespace ulvo::test::files {

enum class Writing {
    kNever,       // the programs only read it; the test lays it out itself
    kWhole,       // rewritten whole: the old file or the new one, never a mix
    kAppended,    // blocks appended at its end, each whole or not at all
    kCreatedOnce, // made once when missing and then only read
    kLock,        // opened to hold a lock, never read or written
};

struct FileRow {
    std::string name;  // the program and the file, for the test's name
    std::function<std::filesystem::path(const Places&)> place;
    Writing writing = Writing::kWhole;
    // The user picked it (LOAD, SAVE CONFIG): a link in its place is the user's choice and
    // is followed. Every other file is the suite's own and a link there is refused.
    bool userPicked = false;
    // The most bytes one read takes, by the file's format.
    uint64_t bound = 0;
    // Done once in each new machine before anything else (what an installation did).
    std::function<void(const Places&)> prepare;
    // The program's read, and what it learnt as a text; empty when no program reads it.
    std::function<std::string(const Places&)> read;
    // Writes version v (1, 2 or 3, each its own content): the program's writer, or for a
    // file the programs never write, the test's own. True when it was written.
    std::function<bool(const Places&, int v)> write;
    // For an appended file, the blocks one write of version v appends, in order.
    std::function<std::vector<std::string>(int v)> blocks;
    // Names beside it that belong to the file's own machinery (a database's journal).
    std::vector<std::string> companions;
};

const std::vector<FileRow>& fileRows();

// Tests name a row by its name alone.
void PrintTo(const FileRow& row, std::ostream* out);

}  // namespace ulvo::test::files
