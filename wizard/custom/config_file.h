// The custom wizard's configuration file (*.cfg): 37 fixed-length records of 130 bytes
// (files of the older form: 128), one configuration value each, eleven texts scrambled
// with the file's own title as the key. SAVE CONFIG of the parameter pages writes it;
// LOAD of the mode page reads it back into the wizard's values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "wizard/core/ap_data.h"

namespace ostrel {

constexpr int kCfgRecords = 37;
constexpr int kCfgRecordLength = 130;
constexpr int kCfgOldRecordLength = 128;
// Record 29 carries the firmware version the file's values were made for.
constexpr int16_t kCfgFormatVersion = 383;
// The configuration library's mark for a key that is set but cannot be shown.
constexpr char kHiddenKeyMark[] = "-----";

// The setup password an access point has from the factory (a setting, see
// platform/settings.h); a file without one, or for firmware that cannot change it, gets it.
std::string defaultSetupPassword();

// Writes every configuration value of data, whatever the mode, to file; keyText (the file's
// name without its folder, UTF-8) keys the scrambled records. The file is written new
// beside the old one and replaces it in one step, so a failed save leaves the old file as
// it was. False on any failure: a text too long for its record, a key or text the
// scrambler cannot take (a Japanese file title), a file that cannot be written.
bool SaveConfigFile(const ulvo::wizard::AP_data& data, const std::filesystem::path& file, const std::string& keyText);

// Reads file into data. The whole file is read into a copy of data first and taken only
// when every record is good: the connection mode, the addresses, the lists and the record
// counts are checked, and a mode the access point's firmware cannot run is refused. On
// failure data is left as it was. Firmware before 3.72 keeps the factory setup password
// and the current network name and DHCP client ID; the PPPoE values come only from a file
// and an access point that both know them (3.77).
bool LoadConfigFile(ulvo::wizard::AP_data& data, const std::filesystem::path& file);

}  // namespace ostrel
