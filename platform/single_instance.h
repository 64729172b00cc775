// One running instance of a program per user. The first start holds a lock named after the
// program (its base name) that dies with the process, however it ends; a later start finds
// the lock taken, asks the first one to come forward and ends. Both live in the machine
// folder, which belongs to its user alone (mode 0700), and are reached beneath its handle.
//
// Whatever stands in the lock's place that is no regular file (a FIFO, a link, a device, a
// socket, an empty folder) is replaced by one, never opened or followed; where it cannot be
// (a folder that holds files), the start is refused with the reason, rather than run
// unguarded beside another. The request socket's place is taken over only from a socket of a
// first start that is gone (nobody answers on it).
//
//   SingleInstance instance("Fennick");
//   if (instance.refused()) { tell instance.problem(); return 1; }
//   if (!instance.isFirst()) { instance.askFirstToComeForward(); return 0; }
//   watch instance.requestDescriptor(); on readable: instance.takeRequests(), raise the window
#pragma once

#include "platform/folder.h"
#include "platform/plat_api.h"

#include <filesystem>
#include <string>

namespace ulvo::plat {

class ULVO_PLAT_API SingleInstance {
public:
    // name: the program's base name ("Fennick", or argv[0] of which the base name is taken).
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether this start holds the lock.
    bool isFirst() const { return first_; }
    // The lock could not be held nor found held (the machine folder cannot be reached, a
    // folder with files stands in the lock's place): the start must end, saying problem().
    bool refused() const { return !problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // A later start: asks the first to come forward. False when no first one listened.
    bool askFirstToComeForward() const;

    // The first start: becomes readable when a later start asked; -1 when there is none.
    int requestDescriptor() const { return listener_; }
    // Accepts what is waiting; the number of requests from this user's processes (others
    // are refused without a word).
    int takeRequests();

    static std::string baseName(const std::string& name);

private:
    bool holdLock();
    void listen();

    Folder machine_;
    std::string lockName_, socketName_;
    int lock_ = -1;
    int listener_ = -1;
    bool first_ = false;
    std::string problem_;
};

}  // namespace ulvo::plat
