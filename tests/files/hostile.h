// The places one test case lays out in a temporary folder (an emulated machine, the user's
// data, the folder the user works in, and a folder outside all of them that nothing may
// touch), and a child process that runs one read or write of a program's file under watch:
// killed when it reads past a bound or does not end, or killed on purpose half way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ulvo::test::files {

struct Places {
    std::filesystem::path root;
    std::filesystem::path machine;   // ULVO_MACHINE
    std::filesystem::path dataHome;  // XDG_DATA_HOME
    std::filesystem::path work;      // where the wizard runs and the user picks files
    std::filesystem::path outside;   // no program may write here
};

// Makes the four folders under root and points the environment of this process (and so
// of its children) at them.
Places layOut(const std::filesystem::path& root);

// What a watched child did.
struct Watched {
    bool ended = false;       // it ended by itself before the deadline
    bool overread = false;    // it read more than it was allowed and was stopped
    bool exitedOk = false;    // it ended with status 0
    uint64_t bytesRead = 0;   // what it read by read calls, as far as it was seen
    std::string answer;       // what the body returned
};

// A hang is for ever; the deadline only has to lie well beyond what any one file
// operation takes on a loaded machine under the sanitizers.
constexpr std::chrono::seconds kDeadline{8};

// Runs body in a forked child. The child is stopped when it has read more than readLimit
// bytes or has not ended at the deadline.
Watched watch(const std::function<std::string()>& body, uint64_t readLimit);

// Where a kill found the write.
enum class KillLanding {
    kNotKilled,        // the child ended by itself, or never started
    kBeforeAWriteCall, // killed before the write made a write call of its own
    kInsideTheWrite,   // killed after a write call of the write and before it returned
    kAfterTheWrite,    // the write had returned
};

// Runs write in a forked child and kills it (SIGKILL) after a random pause of at most
// pauseLimit once the child says it is about to write.
KillLanding killDuring(const std::function<void()>& write, std::chrono::microseconds pauseLimit);

// How long write takes in a child, from the moment it is about to write to its end.
std::chrono::microseconds timeOfWrite(const std::function<void()>& write);

// Every entry below folder (recursively), each with its content (a link: "-> target",
// a folder: "/", anything else: its kind).
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

std::optional<std::string> bytesOf(const std::filesystem::path& file);

// A small tmpfs mounted at folder (created), so that a test can fill it; unmounted by the
// destructor. mounted() is false (and why() says why) where the system will not mount one.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& folder, size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Writes one file until the file system has no room left.
    void fill(const std::filesystem::path& file);

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace ulvo::test::files
