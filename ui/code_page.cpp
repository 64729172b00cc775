#include "ui/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/machine.h"
#include "ui/string_table.h"

namespace ulvo::ui {
namespace {

// Windows maps these bytes of code page 1252, which name no character there, to the C1
// controls of the same value; glibc's table leaves them out.
constexpr std::array<unsigned char, 5> kUndefined1252 = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool undefinedIn1252(unsigned code) {
    for (unsigned char b : kUndefined1252) {
        if (b == code) return true;
    }
    return false;
}

const char* iconvName(CodePage page) { return page == CodePage::kWindows31J ? "CP932" : "CP1252"; }

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of *in as it can into out; false with errno set where it stops.
    bool run(std::string_view* in, std::string* out) {
        char buffer[256];
        while (!in->empty()) {
            char* from = const_cast<char*>(in->data());
            size_t fromLeft = in->size();
            char* to = buffer;
            size_t toLeft = sizeof buffer;
            const size_t result = iconv(cd_, &from, &fromLeft, &to, &toLeft);
            const int error = errno;
            out->append(buffer, sizeof buffer - toLeft);
            in->remove_prefix(in->size() - fromLeft);
            if (result == static_cast<size_t>(-1) && error != E2BIG) {
                errno = error;
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

// The length of the UTF-8 sequence that starts with lead, 1 for a byte that starts none.
size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

void appendUtf8(unsigned code, std::string* out) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The page of the machine last read, and its folder: a process that moves to another
// machine (a test's lab) reads that one's once too.
std::mutex machineCodePageMutex;
std::optional<std::filesystem::path> machineCodePageFolder;
CodePage machineCodePageOfFolder = CodePage::kWindows1252;

}  // namespace

CodePage codePageForLocale(uint32_t locale) {
    return locale == kJapaneseLocale ? CodePage::kWindows31J : CodePage::kWindows1252;
}

CodePage machineCodePage() {
    std::filesystem::path folder = plat::machineFolder();
    std::lock_guard lock(machineCodePageMutex);
    if (!machineCodePageFolder || *machineCodePageFolder != folder) {
        machineCodePageOfFolder = codePageForLocale(plat::machineFacts().defaultLocale);
        machineCodePageFolder = std::move(folder);
    }
    return machineCodePageOfFolder;
}

void forgetMachineCodePage() {
    std::lock_guard lock(machineCodePageMutex);
    machineCodePageFolder.reset();
}

std::string utf8ToAnsi(std::string_view utf8, CodePage page, bool* complete) {
    if (complete != nullptr) *complete = true;
    std::string ansi;
    Converter converter(iconvName(page), "UTF-8");
    {
        std::string_view rest = utf8;
        if (converter.valid() && converter.run(&rest, &ansi) && ansiToUtf8(ansi, page) == utf8) return ansi;
    }
    // Some character has no code of its own: iconv gives a few a code that reads back as
    // another character (in Windows-31J the yen sign becomes the backslash, the wave dash
    // the full-width tilde), which would store a different text. Character by character,
    // each one that does not come back as itself becomes one byte of its own.
    ansi.clear();
    while (!utf8.empty()) {
        const size_t length = std::min(utf8Length(static_cast<unsigned char>(utf8[0])), utf8.size());
        std::string_view character = utf8.substr(0, length);
        utf8.remove_prefix(length);
        if (static_cast<unsigned char>(character[0]) < 0x80) {  // every page holds ASCII
            ansi += character[0];
            continue;
        }
        if (page == CodePage::kWindows1252 && length == 2) {
            const unsigned code = (static_cast<unsigned char>(character[0]) & 0x1Fu) << 6 |
                                  (static_cast<unsigned char>(character[1]) & 0x3Fu);
            if (undefinedIn1252(code)) {
                ansi += static_cast<char>(code);
                continue;
            }
        }
        std::string code;
        const std::string_view original = character;
        if (converter.valid() && converter.run(&character, &code) && ansiToUtf8(code, page) == original) {
            ansi += code;
            continue;
        }
        ansi += kUnrepresentable;
        if (complete != nullptr) *complete = false;
    }
    return ansi;
}

std::optional<std::string> utf8ToAnsiExactly(std::string_view utf8, CodePage page) {
    bool complete = true;
    std::string ansi = utf8ToAnsi(utf8, page, &complete);
    if (!complete) return std::nullopt;
    return ansi;
}

std::string ansiToUtf8(std::string_view ansi, CodePage page) {
    std::string utf8;
    Converter converter("UTF-8", iconvName(page));
    while (!ansi.empty()) {
        if (converter.valid() && converter.run(&ansi, &utf8)) break;
        const auto b = static_cast<unsigned char>(ansi[0]);
        ansi.remove_prefix(1);
        appendUtf8(b < 0x80 || (page == CodePage::kWindows1252 && undefinedIn1252(b)) ? b : 0xFFFDu, &utf8);
    }
    return utf8;
}

size_t ansiCharacterBytes(unsigned char lead, CodePage page) {
    if (page != CodePage::kWindows31J) return 1;
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
}

std::string_view ansiPrefix(std::string_view text, size_t limit, CodePage page) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + ansiCharacterBytes(static_cast<unsigned char>(text[end]), page);
        if (next > limit) break;
        end = next;
    }
    return text.substr(0, std::min(end, text.size()));
}

bool hasDoubleByteCharacter(std::string_view text, CodePage page) {
    for (const char c : text) {
        if (ansiCharacterBytes(static_cast<unsigned char>(c), page) == 2) return true;
    }
    return false;
}

}  // namespace ulvo::ui
