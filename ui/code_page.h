// Texts in the emulated machine's ANSI code page: what the programs hand to the libraries,
// send to the access point and write to files. A Windows machine whose system default
// locale is Japanese uses Windows-31J (code page 932), every other one Windows-1252. The
// conversions are glibc's iconv; the string tables and the windows speak UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ulvo::ui {

enum class CodePage { kWindows1252 = 1252, kWindows31J = 932 };

CodePage codePageForLocale(uint32_t locale);
// The code page of the machine's system default locale, read once per machine folder (in a
// program, once), as Windows fixes it at boot: every paint converts with it.
CodePage machineCodePage();
// Makes the next machineCodePage() read the machine again: for tests that rewrite the
// locale of the machine they run on.
void forgetMachineCodePage();

// The byte a character the code page cannot hold becomes; no field of the suite accepts it.
constexpr char kUnrepresentable = 0x7F;

// The UTF-8 text in the code page; a character the code page cannot hold (or a malformed
// sequence) becomes kUnrepresentable and clears *complete. A character holds only when its
// code reads back as that character: the yen sign, which iconv gives the backslash's code
// in Windows-31J, does not.
std::string utf8ToAnsi(std::string_view utf8, CodePage page, bool* complete = nullptr);
// Nothing when a character of the text has no code in the page.
std::optional<std::string> utf8ToAnsiExactly(std::string_view utf8, CodePage page);
// The ANSI text as UTF-8. The five bytes Windows-1252 leaves undefined stand for the
// control characters of the same value, so that they come back byte for byte; a byte that
// starts no character of Windows-31J reads as U+FFFD.
std::string ansiToUtf8(std::string_view ansi, CodePage page);

// The bytes the character that starts with lead takes: 2 for a lead byte of Windows-31J,
// else 1.
size_t ansiCharacterBytes(unsigned char lead, CodePage page);
// The longest start of text of at most limit bytes that ends on a character's end.
std::string_view ansiPrefix(std::string_view text, size_t limit, CodePage page);
// Whether the text holds a character of two bytes.
bool hasDoubleByteCharacter(std::string_view text, CodePage page);

}  // namespace ulvo::ui
