// Texts between the programs' cores and Qt: the string table a program carries as a Qt
// resource, and the ANSI texts that the libraries exchange.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "ui/string_table.h"

namespace ulvo::ui {

// The table of a program (":/strings/<program>.tsv", embedded by ulvo_add_string_table in
// ui/CMakeLists.txt) in the machine's language. A malformed table ends the program: it is
// part of the build.
StringTable loadStringTable(const QString& program);
StringTable loadStringTable(const QString& program, Language language);

QString qtext(const StringTable& strings, int number);

// The libraries' texts are ANSI bytes in the machine's code page (ui/code_page.h). A
// character the code page cannot hold becomes 0x7F, which no field accepts.
std::string toAnsi(const QString& text);
QString fromAnsi(std::string_view text);
// Whether the code page holds every character of the text.
bool representable(const QString& text);

// The code of a typed character as a box's key press gets it: its byte in the machine's
// code page, lead byte times 256 plus trail byte for a character of two bytes, and
// kNotInCodePage for one the code page cannot hold, which no character filter takes.
constexpr int kNotInCodePage = -1;
int typedCharacterCode(const QString& typed);
// The character of such a code, for a filter that put another one in its place.
QString characterOfCode(int code);

}  // namespace ulvo::ui
