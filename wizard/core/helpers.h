// Small procedures that the wizards' pages and operations share: the access point's code
// for phone numbers, dotted addresses and four octets, the channel list, firmware version
// texts, the station ID in an announced name, the record-length probe of a configuration
// file and the form of a hexadecimal key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/code_page.h"
#include "wizard/core/ap_data.h"

namespace ulvo::wizard {

// The code page of every text the wizard sends or writes: the machine's, which chose the
// wizard's language at start (Japanese with Windows-31J).
ui::CodePage AnsiCodePage(const AP_data& data);

// The decimal number at the start of text, leading blanks skipped; 0 without digits.
// Numbers too large for 32 bits read as INT32_MAX.
int32_t LeadingNumber(std::string_view text);
// Blanks removed at both ends.
std::string TrimBlanks(std::string_view text);
// Blanks removed at both ends, then cut at the first NUL: every text from a library record.
std::string TrimAtNull(std::string_view text);

// Phone numbers as the access point keeps them: digits and the letters A to F.
std::string EncodeDialString(std::string_view text);
std::string DecodeDialString(std::string_view text);

std::string IpArrayToString(const IpOctets& octets);
// Parts after the fourth are ignored; an octet outside 0..255 reads 0.
IpOctets IpStringToArray(std::string_view text);
// The address as one signed 32-bit value, first octet in the high byte.
int32_t IpArrayToLong(const IpOctets& octets);

// Writes the entries of the access point's channel list text into list; entries after
// the last one written keep their values.
void SplitChannelList(std::string_view text, std::array<int16_t, kChannelListEntries>& list);

// Sets FirmwareVersion (times 100) and FirmwareVersionText from a version text or a
// system description, reading the word after the first blank, or the whole text when it
// has none ("TVRA-M470 V3.83", "V3.83", "3.83").
void ParseFirmwareVersion(std::string_view text, AP_data& data);
// The firmware the wizards can configure: FirmwareVersion up to this.
constexpr int16_t kNewestFirmware = 383;

// ApId := the six characters after a known model prefix of name; otherwise unchanged.
void ExtractApIdFromName(std::string_view name, AP_data& data);

// Whether a configuration file holds 130-byte records; nothing when it cannot be read.
std::optional<bool> IsLongRecordCfg(const std::filesystem::path& file);
// The same test over the file's first bytes, as ReadFileHead gave them.
bool IsLongRecordHead(std::string_view head);

// At most limit bytes from the start of the file the user picked (a link is followed to it).
// Nothing when it cannot be opened or read, or is no regular file: a FIFO, a device or a
// folder is refused without waiting.
std::optional<std::string> ReadFileHead(const std::filesystem::path& file, size_t limit);

// False for a 12-character key that is not "0x" and ten hex digits, or is all zeros.
bool CheckHexKey(std::string_view key);

}  // namespace ulvo::wizard
