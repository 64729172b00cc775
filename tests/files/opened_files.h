// Every file and folder the suite's code opens, makes, moves or removes, and connects to,
// as the file audit meets them: the one list the README's "Every file the suite opens" is
// written from. A name is taken below its root (the machine folder, the user's data folder,
// the home folder); its way says how it must be reached.
#pragma once

namespace ulvo::test::files {

enum class Way {
    kRoot,     // the root itself, opened as a handle by its path (O_PATH | O_DIRECTORY)
    kBeneath,  // beneath a folder's handle: openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS,
               // or mkdirat, unlinkat, renameat, linkat of one plain name at a handle
    kSqlite,   // SQLite's own opening by path, with O_NOFOLLOW, after the suite's check
    kSocket,   // a Unix socket of the emulated services, connected by its path
};

struct OpenedFile {
    const char* root;  // "machine", "data" or "home"
    const char* name;  // an extended regular expression over the name below the root
    Way way;
};

constexpr OpenedFile kOpenedFiles[] = {
    {"machine", "", Way::kRoot},
    {"machine", "", Way::kBeneath},  // the folder itself, read or synced through its handle
    {"machine", "machine\\.conf", Way::kBeneath},
    {"machine", "settings\\.conf", Way::kBeneath},
    {"machine", "(leases|adapters)\\.conf(\\.[0-9]+\\.[0-9]+)?", Way::kBeneath},
    {"machine", "registry\\.db(-wal|-shm|-journal)?", Way::kBeneath},
    {"machine", "registry\\.db(-wal|-shm|-journal)?", Way::kSqlite},
    {"machine", "dosdevices", Way::kBeneath},
    {"machine", "dosdevices/(\\.lock|[^/]+)", Way::kBeneath},
    {"machine", "devices/[^/]+", Way::kSocket},
    {"machine", "dhcp\\.sock", Way::kSocket},
    {"machine", "p2p\\.sock", Way::kSocket},
    {"machine", "Program Files(/Ulvo)?", Way::kBeneath},
    {"machine", "Program Files/Ulvo/ddsetup\\.set(\\.[0-9]+\\.[0-9]+)?", Way::kBeneath},
    {"machine", "[^/]+\\.instance\\.lock", Way::kBeneath},
    {"machine", "[^/]+\\.instance", Way::kBeneath},
    {"machine", "automation\\.log", Way::kBeneath},
    {"data", "", Way::kRoot},
    {"data", "", Way::kBeneath},
    {"data", "spInfo|tmpFile\\.dat\\.[0-9]+\\.[0-9]+", Way::kBeneath},
    {"data", "protect(/user\\.key(\\.[0-9]+\\.[0-9]+)?)?", Way::kBeneath},
};

}  // namespace ulvo::test::files
