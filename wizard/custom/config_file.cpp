/*
 * Writes the wizard's access-point values to a file of fixed-length binary records and reads them
 * back. RecordWriter fills a zeroed buffer with little-endian counted texts, integers, octet
 * arrays and tagged variants. Eleven texts pass through the scrambler, keyed by the text stored in
 * record 1, and savePlace resolves links before replaceFile writes the whole buffer in one step.
 * RecordReader reads the same layout with 130- or 128-byte records, zero-fills past the end of the
 * data and latches a failure flag. loadConfigFile fills a copy of the data, validates it and only
 * then assigns it back, and the public wrappers turn exceptions into false.
 */
#include "wizard/custom/config_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/settings.h"
#include "platform/whole_file.h"
#include "src/common/ap_oids.h"
#include "wizard/core/helpers.h"
#include "wizard/core/scrambler.h"
#include "wizard/custom/parameter_layout.h"

namespace ostrel {
namespace {

using ulvo::wizard::AP_data;
using ulvo::wizard::IpOctets;

// The records, by number.
enum Record {
    // Numbered from 1 so each enumerator equals its record number; at() subtracts 1 to get the
    // record's offset.
    kKeyText = 1, kApId, kConnectionMode, kWepKey, kChannel, kClosedSystem, kAdministrator, kLocation,
    kDialAccount, kDialPassword, kPhone1, kPhone2, kDns1, kDns2, kWanIp, kWanMask, kRouter, kLocalIp,
    kLocalMask, kDialingMode, kDialHangup, kAutoConnect, kStaticWan, kStaticLan, kPoolSize, kLease,
    kSetupPassword, kToneDetect, kFormatVersion, kNetworkName, kClientId, kPppoeAccount, kPppoePassword,
    kConnectMode, kPppoeHangup, kServiceName, kDhcpServer,
};
// Adding or removing a record without changing kCfgRecords stops the build here.
static_assert(kDhcpServer == kCfgRecords);

// The scrambler's field index of each scrambled record.
enum FieldIndex : int16_t {
    // Indexes only the scrambled records, from 0 in record order; save and load must pass the same
    // index with each record for the text to unscramble.
    kWepKeyField = 0, kAdministratorField, kLocationField, kDialAccountField, kDialPasswordField,
    kPhone1Field, kPhone2Field, kSetupPasswordField, kClientIdField, kPppoeAccountField, kPppoePasswordField,
};

// Tags in a variant record's first two bytes; any other tag read back fails the load.
constexpr uint16_t kVariantEmpty = 0;
constexpr uint16_t kVariantInteger = 2;
constexpr uint16_t kVariantText = 8;

// Little-endian: 383 (0x017F) is stored as 0x7F, then 0x01.
void putU16(std::vector<char>& out, size_t at, uint16_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

// ---- writing ----

class RecordWriter {
public:
    // Every byte starts at zero, so unwritten records and the bytes after short texts read back as
    // zeros.
    RecordWriter() : bytes_(static_cast<size_t>(kCfgRecords) * kCfgRecordLength, '\0') {}

    bool text(int record, const std::string& value) { return put(record, 0, value, true); }
    // Always exactly six bytes: longer ids are cut and shorter ones padded with spaces. No count
    // is written, and the reader takes six bytes back.
    void fixed6(int record, const std::string& value) {
        std::string padded = value.substr(0, 6);
        padded.resize(6, ' ');
        put(record, 0, padded, false);
    }
    void int16(int record, int16_t value) { putU16(bytes_, at(record), static_cast<uint16_t>(value)); }
    // True is stored as -1 (0xFFFF) and false as 0; the reader counts any non-zero value as true.
    void flag(int record, bool value) { int16(record, value ? -1 : 0); }
    // Low half first: 70000 (0x00011170) is stored as 0x1170, then 0x0001.
    void int32(int record, int32_t value) {
        const uint32_t v = static_cast<uint32_t>(value);
        putU16(bytes_, at(record), static_cast<uint16_t>(v & 0xFFFF));
        putU16(bytes_, at(record) + 2, static_cast<uint16_t>(v >> 16));
    }
    void octets(int record, const IpOctets& value) {
        // Each octet takes two bytes, so a four-octet address fills eight bytes of its record.
        for (size_t i = 0; i < value.size(); ++i) putU16(bytes_, at(record) + 2 * i, static_cast<uint16_t>(value[i]));
    }
    void variantInteger(int record, int16_t value) {
        putU16(bytes_, at(record), kVariantInteger);
        putU16(bytes_, at(record) + 2, static_cast<uint16_t>(value));
    }
    // The tag fills bytes 0-1, so the count lands at offset 2 and the text at offset 4, which
    // leaves room for 126 text bytes.
    bool variantText(int record, const std::string& value) {
        putU16(bytes_, at(record), kVariantText);
        return put(record, 2, value, true);
    }
    const std::vector<char>& bytes() const { return bytes_; }

private:
    static size_t at(int record) { return static_cast<size_t>(record - 1) * kCfgRecordLength; }
    bool put(int record, size_t offset, const std::string& value, bool counted) {
        const size_t header = counted ? 2 : 0;
        // A counted text at offset 0 may hold at most 128 bytes; when it does not fit, nothing is
        // written and false goes into the caller's ok.
        if (offset + header + value.size() > static_cast<size_t>(kCfgRecordLength)) return false;
        if (counted) putU16(bytes_, at(record) + offset, static_cast<uint16_t>(value.size()));
        std::memcpy(bytes_.data() + at(record) + offset + header, value.data(), value.size());
        return true;
    }

    std::vector<char> bytes_;
};

// Where SAVE CONFIG writes: the user picked the name in the save dialog, so a link there
// names its target, which is written in its place. Nothing there yet is a new file; anything
// but a regular file (a FIFO, a device, a folder) is refused.
constexpr int kMostLinks = 40;  // as many as the system follows in one path

std::optional<std::filesystem::path> savePlace(std::filesystem::path place) {
    // Follows at most kMostLinks links; a chain that is still a link after that, a loop among
    // them, yields nullopt.
    for (int links = 0; links <= kMostLinks; ++links) {
        std::error_code ec;
        const std::filesystem::file_status st = std::filesystem::symlink_status(place, ec);
        // Tested before ec, so a path with nothing there is taken as a new file to create.
        if (st.type() == std::filesystem::file_type::not_found) return place;
        if (ec) return std::nullopt;
        if (std::filesystem::is_regular_file(st)) return place;
        if (!std::filesystem::is_symlink(st)) return std::nullopt;
        const std::filesystem::path target = std::filesystem::read_symlink(place, ec);
        if (ec) return std::nullopt;
        // A relative target resolves against the link's folder: the link dir/a.cfg pointing to
        // sub/b.cfg becomes dir/sub/b.cfg.
        place = target.is_absolute() ? target : place.parent_path() / target;
    }
    return std::nullopt;
}

// The whole file at once, beside the old one and renamed over it, so a failed or killed save
// leaves the old file as it was. It holds the setup and account passwords (scrambled only),
// so only its owner may read it.
bool replaceFile(const std::filesystem::path& file, const std::vector<char>& bytes) {
    // The write goes to the resolved place, so a link's target is replaced and the link stays;
    // mode 0600 leaves reading to the owner.
    const std::optional<std::filesystem::path> place = savePlace(file);
    return place && ulvo::plat::writeWholeFile(*place, std::string_view(bytes.data(), bytes.size()), 0600) ==
                        ulvo::plat::WholeWrite::kWritten;
}

// ---- reading ----

struct Variant {
    uint16_t type = kVariantEmpty;
    int16_t integer = 0;
    std::string text;
};

// The records of a file as read with records of one length. Bytes past the end of the
// file read as zeros, so the records a shorter, older file lacks read empty and a value
// the end cuts off ends in zeros.
class RecordReader {
public:
    // length is the record stride used by at(): 130 for the current form, 128 for the older one.
    RecordReader(std::vector<char> bytes, int length) : bytes_(std::move(bytes)), length_(length) {}

    bool ok() const { return ok_; }

    std::string text(int record, size_t offset = 0) {
        const uint16_t count = u16(record, offset);
        // A count running past the record's end fails the read. Example: offset 2, length 128 and
        // count 125 need 2+2+125=129 bytes, which is more than 128.
        if (offset + 2 + count > static_cast<size_t>(length_)) return fail();
        return raw(record, offset + 2, count);
    }
    std::string fixed6(int record) { return raw(record, 0, 6); }
    int16_t int16(int record) { return static_cast<int16_t>(u16(record, 0)); }
    bool flag(int record) { return int16(record) != 0; }
    int32_t int32(int record) {
        // Low half, then high half, the reverse of RecordWriter::int32.
        return static_cast<int32_t>(static_cast<uint32_t>(u16(record, 0)) | static_cast<uint32_t>(u16(record, 2)) << 16);
    }
    IpOctets octets(int record) {
        IpOctets value{};
        for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<int16_t>(u16(record, 2 * i));
        return value;
    }
    Variant variant(int record) {
        Variant v;
        v.type = u16(record, 0);
        if (v.type == kVariantInteger) {
            v.integer = static_cast<int16_t>(u16(record, 2));
        } else if (v.type == kVariantText) {
            v.text = text(record, 2);
        } else if (v.type != kVariantEmpty) {
            fail();
        }
        return v;
    }
    // Returns an empty string so that text() can return fail() directly.
    std::string fail() {
        ok_ = false;
        return {};
    }

private:
    size_t at(int record) const { return static_cast<size_t>(record - 1) * static_cast<size_t>(length_); }
    std::string raw(int record, size_t offset, size_t count) const {
        std::string value(count, '\0');
        const size_t from = at(record) + offset;
        // A record reaching past the data copies only the bytes present; the rest stay '\0'.
        if (from < bytes_.size()) std::memcpy(value.data(), bytes_.data() + from, std::min(count, bytes_.size() - from));
        return value;
    }
    uint16_t u16(int record, size_t offset) const {
        const std::string two = raw(record, offset, 2);
        return static_cast<uint16_t>(static_cast<unsigned char>(two[0]) | static_cast<unsigned char>(two[1]) << 8);
    }

    std::vector<char> bytes_;
    int length_;
    bool ok_ = true;
};

// Octets are stored as 16-bit values, so a damaged file can give values below 0 or above 255,
// which fail here.
bool octetsValid(const IpOctets& value) {
    for (size_t i = 0; i < 4; ++i) {
        if (value[i] < 0 || value[i] > 255) return false;
    }
    return true;
}

// Accepts list indexes 0 to last inclusive: listValue(x, 2) takes 0, 1 and 2.
bool listValue(int16_t value, int16_t last) { return value >= 0 && value <= last; }

}  // namespace

std::string defaultSetupPassword() {
    return ulvo::plat::setting(apoid::kDefaultCommunityKey, apoid::kDefaultCommunityFallback);
}

namespace {

bool saveConfigFile(const AP_data& d, const std::filesystem::path& file, const std::string& keyText) {
    // The code page decides how the key and the values become the single bytes the scrambler
    // shifts.
    const ulvo::ui::CodePage page = ulvo::wizard::AnsiCodePage(d);
    const std::optional<std::string> key = ulvo::wizard::ScrambleKeyFromUtf8(keyText, page);
    // A key the scrambler cannot take ends the save before any record is built.
    if (!key) return false;
    RecordWriter w;
    // Record 1 stores the key itself, which load reads back to unscramble the other records.
    bool ok = w.text(kKeyText, *key);
    // Each failure (a double-byte character, a refusal by the scrambler, a text too long) clears
    // ok for good; the remaining records are still built, but nothing reaches the disk.
    auto scrambled = [&](int record, int16_t field, const std::string& value) {
        // The scrambler shifts single-byte codes: a character of two bytes has none.
        const std::optional<std::string> text = ulvo::wizard::ScrambleText(d.FieldScrambleTable, field, value, *key);
        ok = ok && !ulvo::ui::hasDoubleByteCharacter(value, page) && text && w.text(record, *text);
    };
    w.fixed6(kApId, d.ApId);
    w.int16(kConnectionMode, d.ConnectionMode);
    scrambled(kWepKey, kWepKeyField, d.WepKey);
    w.int16(kChannel, d.Channel);
    w.flag(kClosedSystem, d.ClosedSystem);
    scrambled(kAdministrator, kAdministratorField, d.SystemAdministrator);
    scrambled(kLocation, kLocationField, d.SystemLocation);
    scrambled(kDialAccount, kDialAccountField, d.DialAccountId);
    scrambled(kDialPassword, kDialPasswordField, d.DialPassword);
    scrambled(kPhone1, kPhone1Field, d.PhoneNumber1);
    scrambled(kPhone2, kPhone2Field, d.PhoneNumber2);
    w.octets(kDns1, d.Dns1);
    w.octets(kDns2, d.Dns2);
    w.octets(kWanIp, d.WanIpAddress);
    w.octets(kWanMask, d.WanSubnetMask);
    w.octets(kRouter, d.DefaultRouter);
    w.octets(kLocalIp, d.LocalIpAddress);
    w.octets(kLocalMask, d.LocalSubnetMask);
    w.int16(kDialingMode, d.DialingMode);
    w.int16(kDialHangup, d.DialHangupSeconds);
    w.flag(kAutoConnect, d.AutoConnect);
    w.flag(kStaticWan, d.StaticWanIp);
    w.flag(kStaticLan, d.StaticLanIp);
    w.int16(kPoolSize, d.DhcpPoolSize);
    w.int32(kLease, d.DhcpLeaseSeconds);
    // A reader tells the record length by this record's text, so it is never left empty;
    // an empty one would read back as the factory password all the same.
    scrambled(kSetupPassword, kSetupPasswordField, d.SetupPassword.empty() ? defaultSetupPassword() : d.SetupPassword);
    w.int16(kToneDetect, d.DialToneDetect);
    // Written as an integer variant so that load can compare it with the firmware thresholds.
    w.variantInteger(kFormatVersion, kCfgFormatVersion);
    ok = ok && w.variantText(kNetworkName, d.NetworkName);
    scrambled(kClientId, kClientIdField, d.DhcpClientId);
    scrambled(kPppoeAccount, kPppoeAccountField, d.PppoeAccountId);
    scrambled(kPppoePassword, kPppoePasswordField, d.PppoePassword);
    w.int16(kConnectMode, d.PppoeConnectMode);
    w.int16(kPppoeHangup, d.PppoeHangupSeconds);
    ok = ok && w.text(kServiceName, d.PppoeServiceName);
    w.flag(kDhcpServer, d.EthernetDhcpServer);
    // The file is touched only when every record fitted and every scramble succeeded.
    return ok && replaceFile(file, w.bytes());
}

bool loadConfigFile(AP_data& data, const std::filesystem::path& file) {
    // Nothing past the last record is ever looked at, so nothing past it is read: the user
    // may pick a huge file, a FIFO or a device.
    const std::optional<std::string> head =
        ulvo::wizard::ReadFileHead(file, static_cast<size_t>(kCfgRecords) * kCfgRecordLength);
    if (!head) return false;
    // The head decides the record stride that every read after this uses.
    const bool longRecords = ulvo::wizard::IsLongRecordHead(*head);
    RecordReader r(std::vector<char>(head->begin(), head->end()), longRecords ? kCfgRecordLength : kCfgOldRecordLength);

    // Every value goes into a copy, so data changes only at the end, after all checks pass.
    AP_data d = data;
    bool ok = true;
    // Read as plain text: it is the key for every unscramble() call below.
    const std::string key = r.text(kKeyText);
    auto unscrambled = [&](int record, int16_t field) {
        const std::optional<std::string> text = ulvo::wizard::UnscrambleText(d.FieldScrambleTable, field, r.text(record), key);
        ok = ok && text.has_value();
        return text.value_or(std::string());
    };

    d.ApId = r.fixed6(kApId);
    d.ConnectionMode = r.int16(kConnectionMode);
    const std::string wepKey = unscrambled(kWepKey, kWepKeyField);
    d.Channel = r.int16(kChannel);
    d.ClosedSystem = r.flag(kClosedSystem);
    d.SystemAdministrator = unscrambled(kAdministrator, kAdministratorField);
    d.SystemLocation = unscrambled(kLocation, kLocationField);
    d.DialAccountId = unscrambled(kDialAccount, kDialAccountField);
    // The confirmation field gets the same value, so the pages see both entries as matching.
    d.DialPassword = d.DialPasswordConfirm = unscrambled(kDialPassword, kDialPasswordField);
    d.PhoneNumber1 = unscrambled(kPhone1, kPhone1Field);
    d.PhoneNumber2 = unscrambled(kPhone2, kPhone2Field);
    d.Dns1 = r.octets(kDns1);
    d.Dns2 = r.octets(kDns2);
    d.WanIpAddress = r.octets(kWanIp);
    d.WanSubnetMask = r.octets(kWanMask);
    d.DefaultRouter = r.octets(kRouter);
    d.LocalIpAddress = r.octets(kLocalIp);
    d.LocalSubnetMask = r.octets(kLocalMask);
    d.DialingMode = r.int16(kDialingMode);
    d.DialHangupSeconds = r.int16(kDialHangup);
    d.AutoConnect = r.flag(kAutoConnect);
    d.StaticWanIp = r.flag(kStaticWan);
    d.StaticLanIp = r.flag(kStaticLan);
    d.DhcpPoolSize = r.int16(kPoolSize);
    d.DhcpLeaseSeconds = r.int32(kLease);
    d.SetupPassword = unscrambled(kSetupPassword, kSetupPasswordField);
    // An empty stored password becomes the factory one, as a save would have written it.
    if (d.SetupPassword.empty()) d.SetupPassword = defaultSetupPassword();
    d.DialToneDetect = r.int16(kToneDetect);
    const Variant format = r.variant(kFormatVersion);
    if (format.type == kVariantText) ok = false;  // a text cannot be compared with a version
    // Older firmware gets the factory setup password, and the network name and client ID records
    // are skipped, so data's values stay.
    if (d.FirmwareVersion < kFirmwareNoEdit) {
        d.SetupPassword = defaultSetupPassword();
    } else {
        const Variant name = r.variant(kNetworkName);
        if (name.type == kVariantText) d.NetworkName = name.text;
        if (name.type == kVariantInteger) d.NetworkName = std::to_string(name.integer);
        d.DhcpClientId = unscrambled(kClientId, kClientIdField);
    }
    // The file's format version and the device's firmware must both reach kFirmwarePppoe;
    // otherwise every PPPoE value keeps what data held.
    if (format.type == kVariantInteger && format.integer >= kFirmwarePppoe && d.FirmwareVersion >= kFirmwarePppoe) {
        d.PppoeAccountId = unscrambled(kPppoeAccount, kPppoeAccountField);
        d.PppoePassword = d.PppoePasswordConfirm = unscrambled(kPppoePassword, kPppoePasswordField);
        d.PppoeConnectMode = r.int16(kConnectMode);
        d.PppoeHangupSeconds = r.int16(kPppoeHangup);
        d.PppoeServiceName = r.text(kServiceName);
        d.EthernetDhcpServer = r.flag(kDhcpServer);
    }
    // The hidden-key mark leaves the current key and its edited flag untouched.
    if (wepKey != kHiddenKeyMark) {
        d.WepKey = wepKey;
        d.WepKeyEdited = true;
    }

    // What the pages and the configuration library rely on.
    ok = ok && r.ok() && d.ConnectionMode >= 0 && d.ConnectionMode < kModeCount;
    ok = ok && !(d.ConnectionMode == kModePppoe && d.FirmwareVersion < kFirmwarePppoe);
    for (const IpOctets* address : {&d.Dns1, &d.Dns2, &d.WanIpAddress, &d.WanSubnetMask, &d.DefaultRouter,
                                    &d.LocalIpAddress, &d.LocalSubnetMask}) {
        ok = ok && octetsValid(*address);
    }
    // Channel 1 to 14; dialing mode and tone detection 0 or 1; PPPoE connect mode 0 to 2.
    ok = ok && d.Channel >= 1 && d.Channel <= 14 && listValue(d.DialingMode, 1) && listValue(d.DialToneDetect, 1) &&
         listValue(d.PppoeConnectMode, 2);
    if (!ok) return false;
    data = std::move(d);
    return true;
}

}  // namespace

// A failure of any kind (memory too) is the page's error box, never the end of the program.
bool SaveConfigFile(const AP_data& d, const std::filesystem::path& file, const std::string& keyText) {
    try {
        return saveConfigFile(d, file, keyText);
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadConfigFile(AP_data& data, const std::filesystem::path& file) {
    try {
        return loadConfigFile(data, file);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ostrel
