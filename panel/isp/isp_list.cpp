/*
 * Converts the ISP list between its file bytes and IspList, and reads and writes the file.
 * parseIspFile runs a Reader over the bytes: two header digits, then up to four entries of five
 * NUL-ended fields, with readEntry turning each password field into the clear password through
 * passwordFromField. encodeIspFile goes the other way, sealing each password through passwordField
 * unless its position carries a kept field. textsOf and entryOf move fields between the fixed char
 * arrays and strings.
 */
#include "panel/isp/isp_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/data_protection.h"
#include "platform/machine.h"
#include "platform/whole_file.h"

namespace wlumora::isp {
namespace {

// Prefix that tells a sealed password field from the older complemented form.
constexpr std::string_view kSealedMark = "S:";
// The longest password field read: a sealed 31-character password takes 98 bytes.
constexpr size_t kPasswordFieldLimit = 255;
constexpr int kStop = -1;

template <size_t N>
std::string textOf(const char (&field)[N]) {
    // strnlen bounds the scan to N, so an array with no NUL gives all N characters.
    return std::string(field, strnlen(field, N));
}

template <size_t N>
void copyText(char (&field)[N], std::string_view text) {
    // Keeps at most N - 1 bytes and zeroes the rest, so the array always ends in NUL; a
    // 10-character name into ispName[9] keeps 8.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// The file's bytes one at a time; 0x0A, 0xFF and the end of the file all stop the reading.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    int next() {
        if (at_ >= bytes_.size()) return kStop;
        const auto byte = static_cast<uint8_t>(bytes_[at_++]);
        return byte == 0x0A || byte == 0xFF ? kStop : byte;
    }

    // A field up to its 0x00, keeping at most limit bytes; nothing when reading stopped.
    std::optional<std::string> field(size_t limit) {
        std::string text;
        for (;;) {
            const int byte = next();
            if (byte == kStop) return std::nullopt;
            if (byte == 0) return text;
            // Bytes past the limit are read and dropped, so an overlong field is cut rather than
            // refused and the reader stays on the field boundaries.
            if (text.size() < limit) text.push_back(static_cast<char>(byte));
        }
    }

    // A header field of digits up to its 0x00: the value of its last digit. Nothing when a
    // byte is no digit 1 to 9 or reading stopped.
    std::optional<int> digits() {
        int value = 0;
        for (;;) {
            const int byte = next();
            if (byte == 0) return value;
            // A '0' is refused too, so a file written with a count of zero reads back through the
            // malformed-header path, which also gives the empty list.
            if (byte < '1' || byte > '9') return std::nullopt;
            value = byte - '0';
        }
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

std::optional<IspEntry> readEntry(Reader& in, std::string* keptField) {
    IspTexts t;
    // The password is read with the larger limit so that a sealed field arrives whole; the other
    // fields are cut to their arrays' widths.
    for (auto [text, limit] : {std::pair{&t.name, kNameLimit}, std::pair{&t.user, kTextLimit},
                               std::pair{&t.password, kPasswordFieldLimit}, std::pair{&t.phone1, kTextLimit},
                               std::pair{&t.phone2, kTextLimit}}) {
        std::optional<std::string> field = in.field(limit);
        if (!field) return std::nullopt;
        *text = std::move(*field);
    }
    std::optional<std::string> password = passwordFromField(t.password);
    // A field that does not open is handed to the caller raw, and the entry's password is left
    // empty.
    if (!password && keptField != nullptr) *keptField = t.password;
    t.password = std::move(password).value_or("");
    return entryOf(t);
}

}  // namespace

IspTexts textsOf(const IspEntry& e) {
    return {textOf(e.ispName), textOf(e.ispUser), textOf(e.ispPassword), textOf(e.ispPhone1), textOf(e.ispPhone2)};
}

IspEntry entryOf(const IspTexts& t) {
    IspEntry e;
    copyText(e.ispName, t.name);
    copyText(e.ispUser, t.user);
    copyText(e.ispPassword, t.password);
    copyText(e.ispPhone1, t.phone1);
    copyText(e.ispPhone2, t.phone2);
    return e;
}

std::optional<std::string> passwordField(std::string_view password) {
    if (password.empty()) return std::string();
    const std::optional<std::string> sealed = ulvo::plat::sealForUser(password);
    if (!sealed) return std::nullopt;
    // The encoded length counts the terminating NUL, which the resize below drops.
    std::string field(sodium_base64_ENCODED_LEN(sealed->size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(field.data(), field.size(), reinterpret_cast<const unsigned char*>(sealed->data()),
                      sealed->size(), sodium_base64_VARIANT_ORIGINAL);
    field.resize(std::strlen(field.c_str()));
    return std::string(kSealedMark) + field;
}

std::optional<std::string> passwordFromField(std::string_view field) {
    std::string password;
    if (field.substr(0, kSealedMark.size()) == kSealedMark) {
        const std::string_view text = field.substr(kSealedMark.size());
        std::string block(text.size(), '\0');
        size_t size = 0;
        const char* end = nullptr;
        // The block is as long as the text, more than the decoded bytes need; end must reach the
        // text's end, so a field with trailing non-base64 characters is refused.
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(block.data()), block.size(), text.data(), text.size(),
                              nullptr, &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
            end != text.data() + text.size()) {
            return std::nullopt;
        }
        block.resize(size);
        ulvo::plat::Unsealed opened = ulvo::plat::unsealForUser(block);
        if (opened.status != ulvo::plat::UnsealStatus::kOpened) return std::nullopt;
        password = std::move(opened.data);
    } else {
        // The older form: each byte complemented, so a stored 0x9E gives 'a' (0x61).
        for (char c : field) password.push_back(static_cast<char>(~static_cast<uint8_t>(c)));
    }
    // Both forms are cut at the first NUL and then to 31 characters.
    password.resize(std::min(strnlen(password.c_str(), password.size()), kTextLimit));
    return password;
}

std::optional<std::string> encodeIspFile(const IspEntry* entries, int count, const KeptPasswordFields* kept) {
    count = std::clamp(count, 0, kIspCount);
    // Header: the format digit, NUL, the count as '0' + count, NUL; with count clamped to 0..4 it
    // stays a single digit.
    std::string out{kFormatDigit, '\0', static_cast<char>('0' + count), '\0'};
    for (int i = 0; i < count; ++i) {
        const IspTexts t = textsOf(entries[i]);
        // An empty kept field means none, so that position seals its password anew.
        const bool keep = kept != nullptr && !(*kept)[static_cast<size_t>(i)].empty();
        const std::optional<std::string> password =
            keep ? (*kept)[static_cast<size_t>(i)] : passwordField(t.password);
        // One password that fails to seal makes the whole encoding give nothing.
        if (!password) return std::nullopt;
        for (const std::string* field : {&t.name, &t.user, &*password, &t.phone1, &t.phone2}) {
            out += *field;
            out.push_back('\0');
        }
    }
    return out;
}

IspList parseIspFile(std::string_view bytes, KeptPasswordFields* kept) {
    IspList list{};
    if (kept != nullptr) *kept = {};
    Reader in(bytes);
    const std::optional<int> format = in.digits();
    if (!format) return list;
    const std::optional<int> count = in.digits();
    if (!count) return list;
    // format is set only once both header digits parse, so a bad header leaves the zeroed list.
    list.format = *format;
    for (int i = 0; i < std::min(*count, kIspCount); ++i) {
        std::string keptField;
        const std::optional<IspEntry> entry = readEntry(in, &keptField);
        if (!entry) break;
        // count follows the last whole entry, so an entry cut by a stop is dropped together with
        // its kept field.
        if (kept != nullptr) (*kept)[static_cast<size_t>(i)] = std::move(keptField);
        list.entries[i] = *entry;
        list.count = i + 1;
    }
    return list;
}

size_t listFileReadLimit() {
    // Per entry 9 + 3 × 32 + 256 = 361 bytes; with the 4 header bytes, 4 + 4 × 361 = 1448.
    constexpr size_t kEntry = (kNameLimit + 1) + 3 * (kTextLimit + 1) + (kPasswordFieldLimit + 1);
    return 4 + kIspCount * kEntry;
}

std::optional<std::string> readListFile(const std::filesystem::path& file) {
    return ulvo::plat::readRegularFile(file, listFileReadLimit());
}

std::filesystem::path defaultListFolder() { return ulvo::plat::userDataFolder(); }

ulvo::plat::WholeWrite writeIspFile(const std::filesystem::path& folder, std::string_view bytes) {
    // Only the user reads the file: it holds the sealed passwords.
    return ulvo::plat::writeWholeFile(folder / kListFileName, bytes, 0600, kTemporaryPrefix);
}

}  // namespace wlumora::isp
