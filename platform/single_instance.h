// One running instance of a program per user. The first start holds a lock named after the
// program (its base name) that dies with the process, however it ends; a later start finds
// the lock taken, asks the first one to come forward and ends. Both live in the machine
// folder, which belongs to its user alone (mode 0700).
//
//   SingleInstance instance("Fennick");
//   if (!instance.isFirst()) { instance.askFirstToComeForward(); return 0; }
//   watch instance.requestDescriptor(); on readable: instance.takeRequests(), raise the window
#pragma once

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

    // Whether this start holds the lock. A start that could not even make its lock file
    // counts as the first: a program that cannot check runs rather than refusing to.
    bool isFirst() const { return first_; }

    // A later start: asks the first to come forward. False when no first one listened.
    bool askFirstToComeForward() const;

    // The first start: becomes readable when a later start asked; -1 when there is none.
    int requestDescriptor() const { return listener_; }
    // Accepts what is waiting; the number of requests from this user's processes (others
    // are refused without a word).
    int takeRequests();

    static std::string baseName(const std::string& name);

private:
    std::filesystem::path lockFile_, socketFile_;
    int lock_ = -1;
    int listener_ = -1;
    bool first_ = true;
};

}  // namespace ulvo::plat
