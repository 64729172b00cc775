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

// The libraries' texts are ANSI bytes. Every byte maps to the character of the same value,
// so a network name the card heard comes back byte for byte; a character beyond that range
// becomes 0x7F, which no field accepts.
std::string toAnsi(const QString& text);
QString fromAnsi(std::string_view text);

}  // namespace ulvo::ui
