/*
 * Runs each read or write of a program's file in a forked child and judges it from outside. The
 * child sends its result up a pipe, and the parent samples its /proc/PID/io counters while it
 * runs. watch stops a child that reads too much or runs past kDeadline. killDuring kills one on
 * purpose and tells where the kill landed by comparing write-call counts. layOut, snapshot,
 * bytesOf and SmallFileSystem lay out the folders, record them and fill a file system, so each
 * case can compare what changed.
 */
#include "tests/files/hostile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace ulvo::test::files {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One count of /proc/PID/io ("rchar:", "syscw:", ...); 0 when it cannot be seen (a child
// already gone).
uint64_t ioCount(pid_t pid, const std::string& wanted) {
    // The file holds lines such as "rchar: 123". A missing file, a missing key or a parse failure
    // ends the loop with 0.
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == wanted) return value;
    }
    return 0;
}

// The bytes a process has read by read calls, from any file.
uint64_t bytesReadBy(pid_t pid) { return ioCount(pid, "rchar:"); }

// Retries a write cut short by a signal and stops silently on an error or a zero-byte write, so a
// closed reader never blocks the sender.
void sendAll(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// Reads what the child sent until it closed its end or the deadline came.
bool readByte(int fd, Clock::time_point deadline) {
    // Polls in 10 ms steps. It returns true as soon as one byte is read, and false at the deadline
    // or on a failed read.
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        char byte = 0;
        return ::read(fd, &byte, 1) == 1;
    }
    return false;
}

// Reaps the killed child so no zombie is left, retrying waitpid when a signal interrupts it.
void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// setenv overwrites, so each call repoints the variables. Every later fork inherits them.
Places layOut(const fs::path& root) {
    Places p{root, root / "machine", root / "data", root / "work", root / "outside"};
    for (const fs::path& folder : {p.machine, p.dataHome, p.work, p.outside}) fs::create_directories(folder);
    ::setenv("ULVO_MACHINE", p.machine.c_str(), 1);
    ::setenv("XDG_DATA_HOME", p.dataHome.c_str(), 1);
    return p;
}

Watched watch(const std::function<std::string()>& body, uint64_t readLimit) {
    Watched watched;
    int channel[2];
    // If pipe2 or fork fails, the default Watched comes back with ended false, which callers count
    // as a failure.
    if (::pipe2(channel, O_CLOEXEC) != 0) return watched;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        int code = 0;
        std::string answer;
        try {
            // An exception leaves answer empty and turns the exit status into 2, so exitedOk is
            // false.
            answer = body();
        } catch (...) {
            code = 2;
        }
        // The child measures its own rchar after the body. A short body may end before the parent
        // ever samples it.
        const uint64_t read = bytesReadBy(::getpid());
        // The message is the count, a newline, then the answer. For example "5120\n1" comes from a
        // body that read 5120 bytes and returned "1".
        sendAll(channel[1], std::to_string(read) + "\n" + answer);
        ::_exit(code);
    }
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        return watched;
    }
    std::string received;
    const Clock::time_point deadline = Clock::now() + kDeadline;
    int status = 0;
    for (;;) {
        pollfd p{channel[0], POLLIN, 0};
        // Reading while the child runs keeps a long answer from filling the pipe and blocking the
        // child in sendAll.
        if (::poll(&p, 1, 5) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
            if (n > 0) received.append(chunk, static_cast<size_t>(n));
        }
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            watched.ended = true;
            break;
        }
        const uint64_t read = bytesReadBy(pid);
        watched.bytesRead = std::max(watched.bytesRead, read);
        // For a row with bound 4096, the limit passed is 4096 + 1 MiB, so sampling more than
        // 1052672 bytes stops the child. Its answer then stays empty.
        if (read > readLimit) {
            watched.overread = true;
            stop(pid);
            break;
        }
        if (Clock::now() > deadline) {
            stop(pid);
            break;
        }
    }
    if (watched.ended) {
        // What the child sent before it ended is all in the pipe now.
        char chunk[4096];
        // The child has exited and the parent closed its own write end, so this drain reaches end
        // of file instead of waiting.
        for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<size_t>(n));
        watched.exitedOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const size_t line = received.find('\n');
        if (line != std::string::npos) {
            watched.bytesRead = std::max<uint64_t>(watched.bytesRead, std::stoull(received.substr(0, line)));
            watched.answer = received.substr(line + 1);
        }
        // Recomputed because the child's own report can exceed every sample the parent took.
        watched.overread = watched.bytesRead > readLimit;
    }
    ::close(channel[0]);
    return watched;
}

KillLanding killDuring(const std::function<void()>& write, std::chrono::microseconds pauseLimit) {
    // Seeded once per process, so each kill gets a different pause.
    static std::mt19937_64 random{std::random_device{}()};
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return KillLanding::kNotKilled;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        // The write calls made so far; telling it is one more.
        const uint64_t writeCalls = ioCount(::getpid(), "syscw:");
        // The count goes as 8 raw bytes. The parent only needs to read them back on the same
        // machine.
        sendAll(ready[1], std::string(reinterpret_cast<const char*>(&writeCalls), sizeof writeCalls));
        write();
        sendAll(ready[1], "d");
        ::_exit(0);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        return KillLanding::kNotKilled;
    }
    std::string told;
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (told.size() < sizeof(uint64_t) && Clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1) break;
        told.push_back(byte);
    }
    uint64_t before = 0;
    // If fewer than 8 bytes came by the deadline, before stays 0 and the landing below falls to
    // kBeforeAWriteCall.
    if (told.size() == sizeof before) std::memcpy(&before, told.data(), sizeof before);
    // Uniform over 0 to pauseLimit microseconds inclusive.
    const auto pause = std::chrono::microseconds(random() % static_cast<uint64_t>(pauseLimit.count() + 1));
    std::this_thread::sleep_for(pause);
    // Telling the count was itself one write call. With before = 5, the count is 6 after telling,
    // so 7 or more means the write made a call of its own.
    const uint64_t atKill = ioCount(pid, "syscw:");
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    char done = 0;
    // The write end is closed in both processes, so this read returns the "d" at once or 0 at end
    // of file.
    const bool finished = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    // A child that exited by itself finished before the kill arrived.
    if (!WIFSIGNALED(status)) return KillLanding::kNotKilled;
    if (finished) return KillLanding::kAfterTheWrite;
    return told.size() == sizeof before && atKill > before + 1 ? KillLanding::kInsideTheWrite
                                                                : KillLanding::kBeforeAWriteCall;
}

std::chrono::microseconds timeOfWrite(const std::function<void()>& write) {
    const Watched watched = watch(
        [&] {
            const Clock::time_point start = Clock::now();
            write();
            return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
        },
        UINT64_MAX);
    // Falls back to 1000 microseconds when the child did not end or sent nothing.
    return std::chrono::microseconds(watched.ended && !watched.answer.empty() ? std::stoll(watched.answer) : 1000);
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    // Stops at the first error. symlink_status keeps links from being followed, so a link is
    // recorded as its target path.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, folder).string();
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) {
            entries[name] = "-> " + fs::read_symlink(path).string();
        } else if (fs::is_directory(st)) {
            entries[name] = "/";
        } else if (fs::is_regular_file(st)) {
            const uintmax_t size = fs::file_size(path);
            // Files over 1 MiB are recorded by size alone, so the 1 GiB sparse file is never read.
            // An unreadable file reads as "?".
            entries[name] = size > (1u << 20) ? "size " + std::to_string(size) : bytesOf(path).value_or("?");
        } else {
            entries[name] = fs::is_fifo(st) ? "fifo" : "other";
        }
    }
    return entries;
}

// nullopt only when the file cannot be opened. Otherwise the whole content is returned, binary as
// it stands.
std::optional<std::string> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

SmallFileSystem::SmallFileSystem(const fs::path& folder, size_t bytes) : folder_(folder) {
    fs::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    // Mounting needs the privilege to mount. Without it, why_ keeps the system's reason and the
    // tests that need it skip.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        why_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    }
}

SmallFileSystem::~SmallFileSystem() {
    // A lazy detach lets the unmount succeed even while a file on it is still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

// The file is left in place, so the space stays taken until the file system is unmounted.
void SmallFileSystem::fill(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string chunk(4096, 'F');
    for (;;) {
        const ssize_t n = ::write(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        // Ends at the first failed write, normally when no space is left.
        if (n <= 0) break;
    }
    ::close(fd);
}

}  // namespace ulvo::test::files
