#include "panel/share/vendelo_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <optional>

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

// Only a line feed ends a line; line 2 is taken as it stands. The file's two lines fill a
// line buffer of 256 bytes each at most: nothing past that is read.
constexpr size_t kLineBuffer = 256;
constexpr size_t kSettingsReadBound = 2 * kLineBuffer;

FileLines readLines(const VendeloPlace& place) {
    FileLines lines;
    const std::optional<std::string> bytes =
        ulvo::plat::readRegularFile(place.programHandle(), kSettingsFileName, kSettingsReadBound);
    if (!bytes) return lines;
    lines.opened = true;
    const size_t end = bytes->find('\n');
    // A NUL would cut the path where it is used, a control character has no place in one:
    // such a line counts as empty.
    lines.first = ulvo::plat::checkedPathText(bytes->substr(0, end)).value_or("");
    if (end == std::string::npos || end + 1 == bytes->size()) return lines;
    lines.hasSecond = true;
    lines.second = bytes->substr(end + 1, bytes->find('\n', end + 1) - end - 1);
    return lines;
}

void takeFlag(const std::string& line, size_t index, int32_t* flag) {
    if (index < line.size() && (line[index] == '1' || line[index] == '0')) *flag = line[index] == '1';
}

// A save cut short (the program killed, the disk full) leaves the old file or the new one.
bool writeSettingsFile(const VendeloPlace& place, const std::string& parent, bool a, bool b, bool c) {
    const std::string content = parent + '\n' + (a ? '1' : '0') + (b ? '1' : '0') + (c ? '1' : '0');
    return ulvo::plat::writeWholeFile(place.programHandle(), kSettingsFileName, content, kSettingsFileMode) ==
           ulvo::plat::WholeWrite::kWritten;
}

// The shared folder stays on the program's drive: a parent that, made canonical, is not the
// drive or a folder in it (empty, relative to wherever the program runs, the host's root
// however spelt, or a link out of the drive) gives the default.
bool liesOnDrive(const VendeloPlace& place, const std::string& parent) {
    if (parent.empty() || parent.front() != kFolderSeparator) return false;
    std::error_code ec;
    const std::filesystem::path drive = std::filesystem::weakly_canonical(place.programDrive, ec);
    if (ec || drive.empty()) return false;
    const std::filesystem::path real = std::filesystem::weakly_canonical(parent, ec);
    if (ec) return false;
    const auto [left, inReal] = std::mismatch(drive.begin(), drive.end(), real.begin(), real.end());
    return left == drive.end() || (std::next(left) == drive.end() && left->empty());
}

// Where folder lies below the drive, by its name alone: the handles then resolve each part.
std::optional<std::filesystem::path> onDrive(const VendeloPlace& place, const std::filesystem::path& folder) {
    const std::filesystem::path relative = folder.lexically_normal().lexically_relative(
        std::filesystem::path(place.programDrive).lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return relative == "." ? std::filesystem::path() : relative;
}

}  // namespace

VendeloPlace machinePlace() {
    return VendeloPlace{ulvo::plat::programFolder(), ulvo::plat::machineFolder().string()};
}

ulvo::plat::Folder VendeloPlace::programHandle() const {
    const std::optional<std::filesystem::path> relative = onDrive(*this, programFolder);
    if (!relative) return ulvo::plat::Folder::open(programFolder);
    const ulvo::plat::Folder drive = ulvo::plat::Folder::open(programDrive);
    return relative->empty() ? drive : drive.sub(*relative);
}

ulvo::plat::Folder openSharedFolder(const VendeloPlace& place, const std::string& folder) {
    const std::optional<std::filesystem::path> relative = onDrive(place, folder);
    if (!relative || !relative->has_filename()) return {};
    const ulvo::plat::Folder drive = ulvo::plat::Folder::open(place.programDrive);
    const std::filesystem::path up = relative->parent_path();
    const ulvo::plat::Folder parent = up.empty() ? drive : drive.sub(up);
    const std::string name = relative->filename().string();
    if (parent.makeFolder(name, kSharedFolderMode) != 0) return {};
    return parent.sub(name);
}

int LoadVendeloSettings(const VendeloPlace& place, VendeloSettings* settings) {
    const FileLines lines = readLines(place);
    if (lines.opened) {
        settings->sharedFolder =
            liesOnDrive(place, lines.first) ? lines.first + kFolderSeparator + kSharedFolderName : place.defaultFolder();
        if (lines.hasSecond) {
            takeFlag(lines.second, 0, &settings->sharingEnabled);
            takeFlag(lines.second, 1, &settings->confirmBeforeSend);
            takeFlag(lines.second, 2, &settings->overwriteSameName);
        }
    } else {
        settings->sharingEnabled = settings->confirmBeforeSend = settings->overwriteSameName = 1;
        settings->sharedFolder = place.defaultFolder();
    }
    if (settings->sharingEnabled == 1) openSharedFolder(place, settings->sharedFolder);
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
    const FileLines lines = readLines(place_);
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
