// The dial-up ISP entries the status panel keeps for the access point's modem, and their file
// spInfo: up to four entries, kept compact (positions 0..count-1).
//
// The file, read and written as bytes: the format digit "5" and 0x00, the entry count as one
// digit and 0x00, then each entry's five fields (name, user, password, phone 1, phone 2),
// each its text and one 0x00. No field holds 0x0A or 0xFF. The password field holds the
// password sealed for the current user (platform/data_protection.h) as "S:" and the
// block in base64; a field in any other form is the older one, every byte complemented.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/whole_file.h"

namespace wlumora::isp {

constexpr int kIspCount = 4;

#pragma pack(push, 1)
struct IspEntry {
    char ispName[9];
    char ispUser[32];
    char ispPassword[32];  // in the clear in memory; empty when no password is saved
    char ispPhone1[32];
    char ispPhone2[32];
};

struct IspList {
    int32_t format;
    int32_t count;  // 0..4
    IspEntry entries[kIspCount];
};
#pragma pack(pop)

static_assert(sizeof(IspEntry) == 137, "IspEntry");
static_assert(offsetof(IspEntry, ispUser) == 9, "ispUser");
static_assert(offsetof(IspEntry, ispPassword) == 41, "ispPassword");
static_assert(offsetof(IspEntry, ispPhone1) == 73, "ispPhone1");
static_assert(offsetof(IspEntry, ispPhone2) == 105, "ispPhone2");
static_assert(sizeof(IspList) == 556, "IspList");
static_assert(offsetof(IspList, entries) == 8, "entries");

// Longest text each field keeps: its width less the NUL.
constexpr size_t kNameLimit = sizeof(IspEntry::ispName) - 1;
constexpr size_t kTextLimit = sizeof(IspEntry::ispUser) - 1;

enum IspEntryState : int32_t { IspEmpty = 0, IspInUse = 1, IspStored = 2 };

constexpr char kListFileName[] = "spInfo";
// The rewrite's temporary file is made beside the list under a unique name with this prefix.
constexpr char kTemporaryPrefix[] = "tmpFile.dat";
constexpr char kFormatDigit = '5';

// An entry's fields as texts (the dialog's and the file's view of it).
struct IspTexts {
    std::string name, user, password, phone1, phone2;
};
IspTexts textsOf(const IspEntry& entry);
IspEntry entryOf(const IspTexts& texts);  // each text cut to its field

// The password field of the file for a password; nothing when it cannot be sealed. An empty
// password is an empty field.
std::optional<std::string> passwordField(std::string_view password);
// The password a field holds: unsealed, or complemented back; cut to 31 characters. A field
// sealed for another user, or damaged, gives nothing.
std::optional<std::string> passwordFromField(std::string_view field);

// Per position, the password field as the file held it when it did not open for this user
// (another user's file, a key that is no longer usable); empty for every other field. Such a
// password is unknown here, so a rewrite puts its field back byte for byte.
using KeptPasswordFields = std::array<std::string, kIspCount>;

// The file's bytes for these entries, every password sealed, except that a position with a
// kept field writes that field as it was read; nothing when a password could not be sealed
// (no password is ever written in the clear).
std::optional<std::string> encodeIspFile(const IspEntry* entries, int count, const KeptPasswordFields* kept = nullptr);

// The list a file holds. A malformed header gives an empty list. Reading stops at a 0x0A, a
// 0xFF or the end of the file inside the entries; the list then holds the entries read whole
// before it, and its count is theirs. A count above four reads four entries. With kept, the
// password fields that did not open.
IspList parseIspFile(std::string_view bytes, KeptPasswordFields* kept = nullptr);

// The most of the list file that is read: four entries whose every field is as long as the
// reader keeps it. A longer file is read only that far, so a huge file costs no more.
size_t listFileReadLimit();
// The list file's bytes, read at most listFileReadLimit() far; nothing when it does not
// open or is no plain file (a FIFO in its place is not waited on).
std::optional<std::string> readListFile(const std::filesystem::path& file);

// The list file's place: the current user's data folder.
std::filesystem::path defaultListFolder();

// Writes bytes to a unique temporary file in folder and renames it over spInfo, so that the
// folder always holds the old list or the new one whole. On failure the temporary is removed.
ulvo::plat::WholeWrite writeIspFile(const std::filesystem::path& folder, std::string_view bytes);

}  // namespace wlumora::isp
