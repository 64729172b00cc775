#include "panel/share/vendelo_settings.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/disk.h"
#include "platform/machine.h"
#include "platform/whole_file.h"

namespace wlumora::share {
namespace {

struct FileLines {
    bool opened = false;
    std::string first;
    bool hasSecond = false;
    std::string second;
};

// Only a line feed ends a line; line 2 is taken as it stands.
FileLines readLines(const std::filesystem::path& file) {
    FileLines lines;
    std::ifstream in(file, std::ios::binary);
    if (!in) return lines;
    lines.opened = true;
    std::getline(in, lines.first);
    lines.hasSecond = static_cast<bool>(std::getline(in, lines.second));
    return lines;
}

void takeFlag(const std::string& line, size_t index, int32_t* flag) {
    if (index < line.size() && (line[index] == '1' || line[index] == '0')) *flag = line[index] == '1';
}

// A save cut short (the program killed, the disk full) leaves the old file or the new one.
bool writeSettingsFile(const VendeloPlace& place, const std::string& parent, bool a, bool b, bool c) {
    const std::string content = parent + '\n' + (a ? '1' : '0') + (b ? '1' : '0') + (c ? '1' : '0');
    return ulvo::plat::writeWholeFile(place.settingsFile(), content, kSettingsFileMode, kSettingsFileName) ==
           ulvo::plat::WholeWrite::kWritten;
}

// The shared folder stays on the program's drive: a parent that names no folder of it from
// its root (empty, or relative to wherever the program runs) gives the default.
bool namesAFolder(const std::string& parent) { return !parent.empty() && parent.front() == kFolderSeparator; }

}  // namespace

VendeloPlace machinePlace() {
    return VendeloPlace{ulvo::plat::programFolder(), ulvo::plat::machineFolder().string()};
}

void createSharedFolder(const std::string& folder) { ::mkdir(folder.c_str(), 0777); }

int LoadVendeloSettings(const VendeloPlace& place, VendeloSettings* settings) {
    const FileLines lines = readLines(place.settingsFile());
    if (lines.opened) {
        settings->sharedFolder =
            namesAFolder(lines.first) ? lines.first + kFolderSeparator + kSharedFolderName : place.defaultFolder();
        if (lines.hasSecond) {
            takeFlag(lines.second, 0, &settings->sharingEnabled);
            takeFlag(lines.second, 1, &settings->confirmBeforeSend);
            takeFlag(lines.second, 2, &settings->overwriteSameName);
        }
    } else {
        settings->sharingEnabled = settings->confirmBeforeSend = settings->overwriteSameName = 1;
        settings->sharedFolder = place.defaultFolder();
    }
    if (settings->sharingEnabled == 1) createSharedFolder(settings->sharedFolder);
    return 1;
}

std::string parentOfSharedFolder(const std::string& sharedFolder) {
    const size_t cut = sharedFolder.rfind(kFolderSeparator);
    return cut == std::string::npos ? std::string() : sharedFolder.substr(0, cut);
}

int SaveVendeloSettings(const VendeloPlace& place, const VendeloSettings& settings) {
    return writeSettingsFile(place, parentOfSharedFolder(settings.sharedFolder), settings.sharingEnabled == 1,
                             settings.confirmBeforeSend == 1, settings.overwriteSameName == 1)
               ? 1
               : 0;
}

bool CheckVendeloDiskSpace(const std::string& folder) {
    uint64_t free = 0;
    return ulvo::plat::freeDiskSpace(folder, &free) && free > kMinimumFreeSpace;
}

VendeloSetupForm::VendeloSetupForm(VendeloPlace place) : place_(std::move(place)) {}

void VendeloSetupForm::load() {
    // The file's missing or unknown characters keep what the feature itself assumes.
    enable = confirm = overwrite = true;
    folder = place_.programDrive;
    const FileLines lines = readLines(place_.settingsFile());
    if (!lines.opened) return;
    folder = lines.first;
    if (!lines.hasSecond) return;
    int32_t flags[3] = {1, 1, 1};
    for (size_t i = 0; i < 3; ++i) takeFlag(lines.second, i, &flags[i]);
    enable = flags[0] == 1;
    confirm = flags[1] == 1;
    overwrite = flags[2] == 1;
}

void VendeloSetupForm::folderPicked(const std::string& path) {
    std::string picked = path;
    while (!picked.empty() && picked.back() == kFolderSeparator) picked.pop_back();
    folder = picked;
}

bool VendeloSetupForm::ok() { return writeSettingsFile(place_, folder, enable, confirm, overwrite); }

}  // namespace wlumora::share
