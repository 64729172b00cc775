#include "platform/machine.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "platform/text_file.h"

namespace ulvo::plat {
namespace {

constexpr size_t kComputerNameLength = 15;
constexpr int kPrivateFolderMode = 0700;

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path homeFolder() {
    if (const char* env = nonEmptyEnv("HOME")) return env;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (the base directory rules
// ignore a relative one), else its default under the home folder.
std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = nonEmptyEnv(variable); value != nullptr && value[0] == '/') return value;
    return homeFolder() / fallbackUnderHome;
}

std::filesystem::path folderFromEnvironment() {
    if (const char* machine = nonEmptyEnv("ULVO_MACHINE")) return machine;
    return xdgFolder("XDG_STATE_HOME", ".local/state") / "ulvo" / "machine";
}

// Creating the folder once per path keeps the many calls of the registry and the device
// layer from touching the file system for nothing.
std::filesystem::path ensureFolder(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::filesystem::path created;
    std::lock_guard lock(mutex);
    if (folder != created && detail::makeFolders(folder, kPrivateFolderMode)) created = folder;
    return folder;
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

std::filesystem::path factsFile() { return machineFolder() / "machine.conf"; }

}  // namespace

std::filesystem::path machineFolder() { return ensureFolder(folderFromEnvironment()); }

std::filesystem::path programFolder() {
    std::filesystem::path folder = machineFolder() / "Program Files" / "Ulvo";
    detail::makeFolders(folder, kPrivateFolderMode);
    return folder;
}

std::filesystem::path userDataFolder() {
    std::filesystem::path folder = xdgFolder("XDG_DATA_HOME", ".local/share") / "ulvo";
    detail::makeFolders(folder, kPrivateFolderMode);
    return folder;
}

MachineFacts machineFacts() {
    MachineFacts facts;
    facts.defaultLocale = localeFromEnvironment();
    const auto conf = detail::readKeyValues(factsFile());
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
    detail::replaceFile(factsFile(), content, 0644);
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
