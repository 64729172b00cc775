/*
 * Loads a program's string table from its resource and converts between Qt strings and the machine
 * code page's ANSI bytes by way of UTF-8. A line edit carries the bytes it was given, and their
 * decoded text, as two dynamic properties. So ansiText returns those bytes unchanged while the
 * edit still shows that text, and encodes the current text again otherwise.
 */
#include "ui/qt_text.h"

#include <QFile>
#include <QLineEdit>
#include <QVariant>
#include <QtGlobal>

#include "ui/code_page.h"

namespace ulvo::ui {

StringTable loadStringTable(const QString& program) { return loadStringTable(program, machineLanguage()); }

StringTable loadStringTable(const QString& program, Language language) {
    QFile file(QStringLiteral(":/strings/%1.tsv").arg(program));
    // A missing resource and a parse failure both end the program through qFatal, so a returned
    // table is always a parsed one.
    if (!file.open(QIODevice::ReadOnly)) qFatal("string table of %s is missing", qPrintable(program));
    const QByteArray content = file.readAll();
    std::string error;
    auto table = StringTable::parse(std::string_view(content.constData(), content.size()), language, &error);
    if (!table) qFatal("string table of %s: %s", qPrintable(program), error.c_str());
    return *table;
}

QString qtext(const StringTable& strings, int number) { return QString::fromStdString(strings.text(number)); }

std::string toAnsi(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return utf8ToAnsi(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), machineCodePage());
}

QString fromAnsi(std::string_view text) { return QString::fromStdString(ansiToUtf8(text, machineCodePage())); }

bool representable(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    bool complete = true;
    // Only the completeness flag is wanted here; the converted bytes are discarded.
    utf8ToAnsi(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), machineCodePage(), &complete);
    return complete;
}

namespace {

constexpr char kAnsiBytes[] = "ulvoAnsiBytes";
constexpr char kAnsiShown[] = "ulvoAnsiShown";

}  // namespace

void setAnsiText(QLineEdit* edit, std::string_view ansi) { setAnsiText(edit, AnsiText(std::string(ansi))); }

void setAnsiText(QLineEdit* edit, const AnsiText& text) {
    // Kept before the edit changes: its change handlers already read the bytes.
    edit->setProperty(kAnsiBytes, QByteArray(text.bytes().data(), static_cast<qsizetype>(text.bytes().size())));
    edit->setProperty(kAnsiShown, text.shown());
    edit->setText(text.shown());
}

bool showsAnsiText(const QLineEdit* edit) {
    const QVariant shown = edit->property(kAnsiShown);
    // An edit never given ANSI text has no kAnsiShown property, so it reports false even when its
    // text is empty.
    return shown.isValid() && shown.toString() == edit->text();
}

std::string ansiText(const QLineEdit* edit) {
    if (showsAnsiText(edit)) return edit->property(kAnsiBytes).toByteArray().toStdString();
    return toAnsi(edit->text());
}

int typedCharacterCode(const QString& typed) {
    if (typed.isEmpty()) return 0;
    // A leading high surrogate takes its low partner along, so only the first whole character is
    // judged and anything after it is ignored.
    const qsizetype length = typed.size() >= 2 && typed.at(0).isHighSurrogate() ? 2 : 1;
    const QByteArray utf8 = typed.left(length).toUtf8();
    const std::optional<std::string> ansi =
        utf8ToAnsiExactly(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), machineCodePage());
    // Three or more bytes do not fit the lead-and-trail form, so they count as outside the code
    // page.
    if (!ansi || ansi->empty() || ansi->size() > 2) return kNotInCodePage;
    const auto first = static_cast<unsigned char>((*ansi)[0]);
    // The lead byte goes high: bytes 0x82 and 0xA0 give 0x82A0, which is 33440.
    return ansi->size() == 1 ? first : first << 8 | static_cast<unsigned char>((*ansi)[1]);
}

QString characterOfCode(int code) {
    // Zero and kNotInCodePage both give an empty string.
    if (code <= 0) return {};
    std::string bytes;
    if (code > 0xFF) bytes += static_cast<char>(code >> 8);
    bytes += static_cast<char>(code & 0xFF);
    return fromAnsi(bytes);
}

}  // namespace ulvo::ui
