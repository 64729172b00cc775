#include "platform/machine.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/text_file.h"

namespace ulvo::plat {
namespace {

constexpr size_t kComputerNameLength = 15;
constexpr int kPrivateFolderMode = 0700;

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// A path from the environment, when it is one (folder.h): unset, empty, or holding a control
// character, the variable counts as unset.
std::optional<std::string> pathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? checkedPathText(value) : std::nullopt;
}

std::filesystem::path homeFolder() {
    if (const auto env = pathFromEnvironment("HOME")) return *env;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (the base directory rules
// ignore a relative one), else its default under the home folder.
std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    if (const auto value = pathFromEnvironment(variable); value && value->front() == '/') return *value;
    return homeFolder() / fallbackUnderHome;
}

std::filesystem::path folderFromEnvironment() {
    if (const auto machine = pathFromEnvironment("ULVO_MACHINE")) return *machine;
    return xdgFolder("XDG_STATE_HOME", ".local/state") / "ulvo" / "machine";
}

// The roots the suite keeps open: the machine folder and the user's data folder.
enum class Root { kMachine, kUserData };

// A root folder, opened (made when missing, mode 0700) once: the many calls of the registry
// and the device layer share its handle. Opened again only when the environment names
// another folder or the path has come to name another one (a test's machine removed and
// made anew); the handle of the folder named before is then let go, so that a process that
// goes through many machines (a test program) holds one handle per root.
Folder rootHandle(Root root, const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::pair<std::filesystem::path, Folder> opened[2];
    std::lock_guard lock(mutex);
    auto& [path, held] = opened[static_cast<int>(root)];
    if (held.valid() && path == folder) {
        struct stat now {}, was {};
        if (::stat(folder.c_str(), &now) == 0 && ::fstat(held.fd(), &was) == 0 && now.st_dev == was.st_dev &&
            now.st_ino == was.st_ino) {
            return held;
        }
    }
    Folder handle = Folder::make(folder, kPrivateFolderMode);
    path = folder;
    held = handle;
    return handle;
}

template <typename T>
void readNumber(const std::map<std::string, std::string>& conf, const char* key, T* value) {
    auto it = conf.find(key);
    if (it == conf.end()) return;
    T parsed{};
    const std::string& text = it->second;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec == std::errc() && end == text.data() + text.size()) *value = parsed;
}

uint32_t localeFromEnvironment() {
    const char* locale = nonEmptyEnv("LC_ALL");
    if (locale == nullptr) locale = nonEmptyEnv("LANG");
    return locale != nullptr && locale[0] == 'j' && locale[1] == 'a' ? 1041 : 1033;
}

std::string cutComputerName(std::string name) {
    if (name.size() > kComputerNameLength) name.resize(kComputerNameLength);
    return name;
}

std::string hostComputerName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    // A Windows computer name is one label: a fully qualified host name gives its first.
    std::string name(host);
    if (size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    return cutComputerName(name);
}

constexpr char kFactsFile[] = "machine.conf";
constexpr char kProgramFolder[] = "Program Files/Ulvo";

std::filesystem::path userDataPath() { return xdgFolder("XDG_DATA_HOME", ".local/share") / "ulvo"; }

}  // namespace

Folder machineFolderHandle() { return rootHandle(Root::kMachine, folderFromEnvironment()); }

Folder programFolderHandle() { return machineFolderHandle().makeSub(kProgramFolder, kPrivateFolderMode); }

Folder userDataFolderHandle() { return rootHandle(Root::kUserData, userDataPath()); }

std::filesystem::path machineFolder() {
    const std::filesystem::path folder = folderFromEnvironment();
    rootHandle(Root::kMachine, folder);
    return folder;
}

std::filesystem::path programFolder() {
    programFolderHandle();
    return machineFolder() / kProgramFolder;
}

std::filesystem::path userDataFolder() {
    const std::filesystem::path folder = userDataPath();
    rootHandle(Root::kUserData, folder);
    return folder;
}

MachineFacts machineFacts() {
    MachineFacts facts;
    facts.defaultLocale = localeFromEnvironment();
    const auto conf = detail::readKeyValues(machineFolderHandle(), kFactsFile);
    readNumber(conf, "platform", &facts.platformId);
    readNumber(conf, "major", &facts.major);
    readNumber(conf, "minor", &facts.minor);
    readNumber(conf, "locale", &facts.defaultLocale);
    if (auto it = conf.find("computer"); it != conf.end()) {
        facts.computerName = cutComputerName(it->second);
    } else {
        facts.computerName = hostComputerName();
    }
    if (auto it = conf.find("hklm_writable"); it != conf.end()) {
        const std::string value = detail::asciiLower(it->second);
        if (value == "0" || value == "false" || value == "no") facts.localMachineWritable = false;
        if (value == "1" || value == "true" || value == "yes") facts.localMachineWritable = true;
    }
    return facts;
}

void writeMachineFacts(const MachineFacts& facts) {
    std::string content;
    content += "platform=" + std::to_string(facts.platformId) + "\n";
    content += "major=" + std::to_string(facts.major) + "\n";
    content += "minor=" + std::to_string(facts.minor) + "\n";
    content += "locale=" + std::to_string(facts.defaultLocale) + "\n";
    content += "computer=" + cutComputerName(facts.computerName) + "\n";
    content += std::string("hklm_writable=") + (facts.localMachineWritable ? "1" : "0") + "\n";
    detail::replaceFile(machineFolderHandle(), kFactsFile, content, 0644);
}

bool factsForWindows(const std::string& name, MachineFacts* facts) {
    struct Version {
        const char* name;
        uint32_t platformId, major, minor;
    };
    static constexpr Version kVersions[] = {
        {"95", 1, 4, 0},  {"98", 1, 4, 10},  {"me", 1, 4, 90},
        {"nt4", 2, 4, 0}, {"2000", 2, 5, 0}, {"xp", 2, 5, 1},
    };
    const std::string folded = detail::asciiLower(name);
    for (const Version& v : kVersions) {
        if (folded != v.name) continue;
        facts->platformId = v.platformId;
        facts->major = v.major;
        facts->minor = v.minor;
        return true;
    }
    return false;
}

}  // namespace ulvo::plat
