#include "ui/help_pages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace ulvo::ui {

QString helpPageFile(const QString& program, Language language, const QString& page) {
    const QString folder = language == Language::kJapanese ? QStringLiteral("ja") : QStringLiteral("en");
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ulvo/help/") + program +
                           QLatin1Char('/') + folder + QLatin1Char('/') + page);
}

bool openHelpPage(const QString& program, Language language, const QString& page) {
    const QString file = helpPageFile(program, language, page);
    if (!QFileInfo(file).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace ulvo::ui
