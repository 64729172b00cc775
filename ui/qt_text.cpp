#include "ui/qt_text.h"

#include <QFile>
#include <QtGlobal>

namespace ulvo::ui {
namespace {

constexpr char16_t kUnrepresentable = 0x7F;

}  // namespace

StringTable loadStringTable(const QString& program) { return loadStringTable(program, machineLanguage()); }

StringTable loadStringTable(const QString& program, Language language) {
    QFile file(QStringLiteral(":/strings/%1.tsv").arg(program));
    if (!file.open(QIODevice::ReadOnly)) qFatal("string table of %s is missing", qPrintable(program));
    const QByteArray content = file.readAll();
    std::string error;
    auto table = StringTable::parse(std::string_view(content.constData(), content.size()), language, &error);
    if (!table) qFatal("string table of %s: %s", qPrintable(program), error.c_str());
    return *table;
}

QString qtext(const StringTable& strings, int number) { return QString::fromStdString(strings.text(number)); }

std::string toAnsi(const QString& text) {
    std::string ansi;
    ansi.reserve(text.size());
    for (QChar c : text) ansi += static_cast<char>(c.unicode() <= 0xFF ? c.unicode() : kUnrepresentable);
    return ansi;
}

QString fromAnsi(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace ulvo::ui
