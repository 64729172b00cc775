// Texts between the programs' cores and Qt: the string table a program carries as a Qt
// resource, and the ANSI texts that the libraries exchange.
#pragma once

#include <QString>

#include <string>
#include <utility>
#include <string_view>

#include "ui/string_table.h"

class QLineEdit;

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
// Whether the code page holds every character of the text, each one coming back as itself.
bool representable(const QString& text);

// A text from outside (the access point's image, the registry, a scan) as it came: its
// bytes in the machine's code page, and the view of them the screen shows. Two texts may
// look the same, since Windows-31J reads some characters from two codes (the NEC and the
// IBM rows) and writes them with one; their bytes never are.
class AnsiText {
public:
    AnsiText() = default;
    explicit AnsiText(std::string bytes) : bytes_(std::move(bytes)), shown_(fromAnsi(bytes_)) {}
    const std::string& bytes() const { return bytes_; }
    const QString& shown() const { return shown_; }

private:
    std::string bytes_;
    QString shown_;
};

// An edit's text in ANSI bytes. setAnsiText shows the bytes and keeps them: while the edit
// still shows what they read as, nobody changed it, and ansiText gives those very bytes.
// So a text from the access point, a file or the registry goes back as it came, though
// Windows-31J reads some characters from two codes (the NEC and the IBM rows) and writes
// them with one. A changed text is encoded again, and so is one the edit's maximum length
// cut.
void setAnsiText(QLineEdit* edit, std::string_view ansi);
void setAnsiText(QLineEdit* edit, const AnsiText& text);
std::string ansiText(const QLineEdit* edit);
// Whether the edit shows what setAnsiText last put there.
bool showsAnsiText(const QLineEdit* edit);

// The code of a typed character as a box's key press gets it: its byte in the machine's
// code page, lead byte times 256 plus trail byte for a character of two bytes, and
// kNotInCodePage for one the code page cannot hold, which no character filter takes.
constexpr int kNotInCodePage = -1;
int typedCharacterCode(const QString& typed);
// The character of such a code, for a filter that put another one in its place.
QString characterOfCode(int code);

}  // namespace ulvo::ui
