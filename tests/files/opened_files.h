// Every file and folder the suite's code opens, makes, moves or removes, and connects to,
// as the file audit meets them: the one list the README's "Every file the suite opens" is
// written from. A name is taken below its root; its way says how it must be reached. The
// roots: "machine" (the machine folder), "data" (the user's data folder, $XDG_DATA_HOME/ulvo),
// "xdgdata" ($XDG_DATA_HOME itself), "home" (the home folder), "config" ($XDG_CONFIG_HOME),
// "runtime" ($XDG_RUNTIME_DIR), "work" (the folder a program is started in) and "share" (the
// installed share folder, share/ulvo beside the programs' bin). The machine folder, the data
// folder and the share folder are the suite's alone: no library of ours opens anything there
// by its own path, so no row of theirs has the way kLibrary. Nothing in the share folder is
// opened at all (the pictures and string tables are compiled in; help pages go to the
// desktop's viewer by name), so it has no row: any opening there fails the audit.
#pragma once

namespace ulvo::test::files {

enum class Way {
    kRoot,     // the root itself, opened as a handle by its path (O_PATH | O_DIRECTORY)
    kBeneath,  // beneath a folder's handle: openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS,
               // or mkdirat, unlinkat, renameat, linkat of one plain name at a handle
    kSqlite,   // SQLite's own opening by path, with O_NOFOLLOW, after the suite's check
    kSocket,   // a Unix socket of the emulated services, connected by its path
    kLibrary,  // a library's own opening by its path, any way: only in the user's folders
               // that are not the suite's (home, config, runtime)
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
    // The shared folder in its default place, the program's drive (the machine folder).
    {"machine", "WirelessVendelo", Way::kBeneath},
    // The component's spool: opened by the path the component gives, then each file of a
    // transfer made, read and moved beneath its handle (to the shared folder's handle).
    {"machine", "p2p-spool", Way::kRoot},
    {"machine", "p2p-spool", Way::kBeneath},
    {"machine", "p2p-spool/(\\.wlumora-)?transfer-[0-9]+(\\.part\\.[0-9]+\\.[0-9]+)?", Way::kBeneath},
    {"data", "", Way::kRoot},
    {"data", "", Way::kBeneath},
    {"data", "spInfo|tmpFile\\.dat\\.[0-9]+\\.[0-9]+", Way::kBeneath},
    {"data", "protect(/user\\.key(\\.[0-9]+\\.[0-9]+)?)?", Way::kBeneath},
    // The data folder is made beneath what exists of its path: $XDG_DATA_HOME as the system
    // finds it, then ulvo beneath it.
    {"xdgdata", "", Way::kRoot},
    {"xdgdata", "ulvo", Way::kBeneath},
    // The wizards' upload report, appended where the user started them.
    {"work", "", Way::kRoot},
    {"work", "[^/]+conf", Way::kBeneath},
    // Qt makes the runtime folder (0700) when it is missing, for its own sockets and locks.
    {"runtime", "", Way::kLibrary},
    // libX11 reads the user's X resources (~/.Xdefaults, ~/.Xdefaults-<host>) when Qt asks it
    // for the display's settings: the user's own file, read as any X program reads it.
    {"home", "\\.Xdefaults(-[^/]+)?", Way::kLibrary},
    // libXcursor reads the user's cursor themes, in ~/.icons and $XDG_DATA_HOME/icons.
    {"home", "\\.icons(/.*)?", Way::kLibrary},
    {"xdgdata", "icons(/.*)?", Way::kLibrary},
};

}  // namespace ulvo::test::files
