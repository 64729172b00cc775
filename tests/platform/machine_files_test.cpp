// The machine folder's files that the libraries open themselves, with something else in a
// file's place: the registry database and the files SQLite keeps beside it, the locks, a
// device table. Each answers at once and nothing is made or changed through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "machine_folder.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/winerror.h"

namespace machine_files_test {
namespace {

namespace fs = std::filesystem;
namespace reg = ulvo::plat::reg;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class MachineFilesTest : public MachineFolderTest {};

enum class Thing { kFifo, kLinkToZero, kDanglingLink, kLinkOutside };

struct Place {
    const char* name;
    const char* file;  // in the machine folder
    // Uses the file; true when the use succeeded.
    std::function<bool()> use;
    bool usable;  // the use still succeeds with the thing in the place
    // The thing is replaced by a file of the suite's own (a lock, which must be held), else
    // it stays as it was.
    bool replaced = false;
};

bool storeKey() {
    reg::Key key = nullptr;
    const long e = reg::createKey(reg::kCurrentUser, "Software\\Probe", reg::kAllAccess, &key);
    if (key != nullptr) reg::closeKey(key);
    return e == ulvo::plat::kErrorSuccess;
}

TEST_F(MachineFilesTest, SomethingElseInAFilesPlaceIsRefusedAtOnce) {
    const Place places[] = {
        {"the registry database", "registry.db", storeKey, false},
        {"the database's write-ahead log", "registry.db-wal", storeKey, false},
        {"the database's shared memory", "registry.db-shm", storeKey, false},
        {"the database's journal", "registry.db-journal", storeKey, false},
        {"a program's instance lock", "Fennick.instance.lock", [] { return ulvo::plat::SingleInstance("Fennick").isFirst(); },
         true, true},
        {"the device table's lock", "dosdevices/.lock",
         [] { return ulvo::plat::dev::defineDosDevice("PROBE", "\\Device\\Probe") == ulvo::plat::kErrorSuccess; },
         false},
        {"a device table", "dosdevices/probe",
         [] {
             std::string target;
             return ulvo::plat::dev::queryDosDevice("PROBE", &target) == ulvo::plat::kErrorSuccess;
         },
         false},
    };
    const struct {
        const char* name;
        Thing thing;
    } things[] = {{"a FIFO", Thing::kFifo},
                  {"a link to /dev/zero", Thing::kLinkToZero},
                  {"a dangling link", Thing::kDanglingLink},
                  {"a link to a file outside", Thing::kLinkOutside}};
    int n = 0;
    for (const Place& p : places) {
        for (const auto& t : things) {
            SCOPED_TRACE(std::string(p.name) + ", " + t.name);
            // A machine of its own for each case: the registry keeps its connection per folder.
            const fs::path machine = folder() / std::to_string(++n);
            fs::create_directories(machine / "dosdevices");
            setenv("ULVO_MACHINE", machine.c_str(), 1);
            const fs::path place = machine / p.file;
            const fs::path outside = folder() / ("outside-" + std::to_string(n));
            const std::string kept = "another file's contents " + std::to_string(n);
            std::ofstream(outside) << kept;
            switch (t.thing) {
                case Thing::kFifo: ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); break;
                case Thing::kLinkToZero: fs::create_symlink("/dev/zero", place); break;
                case Thing::kDanglingLink: fs::create_symlink(folder() / ("made-" + std::to_string(n)), place); break;
                case Thing::kLinkOutside: fs::create_symlink(outside, place); break;
            }
            EXPECT_EQ(p.use(), p.usable);
            EXPECT_FALSE(fs::exists(folder() / ("made-" + std::to_string(n)))) << "nothing made through a link";
            EXPECT_EQ(contentsOf(outside), kept);
            if (p.replaced) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place))) << "the thing is replaced by a file";
            } else {
                EXPECT_TRUE(fs::is_symlink(place) || fs::is_fifo(place)) << "the thing stays as it was";
            }
        }
    }
}

}  // namespace
}  // namespace machine_files_test
