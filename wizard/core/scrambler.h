// The configuration file keeps eleven of its texts scrambled: each character code is
// shifted by an entry of FieldScrambleTable chosen by the key text (the file's title),
// the field's index and the character's position. Texts are ANSI: one byte per character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/code_page.h"
#include "wizard/core/ap_data.h"

namespace ulvo::wizard {

// The fixed table; a file can only be read back by a program with the same table.
ScrambleTable BuildFieldScrambleTable();

// The key (a file title, UTF-8) as ANSI text in the code page, each of its bytes a code of
// the key sum; nothing when the code page cannot hold a character of it, which makes the
// save fail.
std::optional<std::string> ScrambleKeyFromUtf8(std::string_view utf8, ui::CodePage page);

// Nothing when the key's code sum leaves the signed 16-bit range or a shifted code leaves
// 0..255; the configuration file's save or load then fails as a whole.
std::optional<std::string> ScrambleText(const ScrambleTable& table, int16_t index, std::string_view text,
                                        std::string_view key);
std::optional<std::string> UnscrambleText(const ScrambleTable& table, int16_t index, std::string_view text,
                                          std::string_view key);

}  // namespace ulvo::wizard
