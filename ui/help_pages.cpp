/*
 * Builds a help page's path from the running program's own folder and opens it with the desktop's
 * handler for local files.
 */
#include "ui/help_pages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace ulvo::ui {

QString helpPageFile(const QString& program, Language language, const QString& page) {
    // Any language other than Japanese uses the English folder.
    const QString folder = language == Language::kJapanese ? QStringLiteral("ja") : QStringLiteral("en");
    // cleanPath folds the "..": a program in /usr/bin gets
    // /usr/share/ulvo/help/<program>/<en|ja>/<page>.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ulvo/help/") + program +
                           QLatin1Char('/') + folder + QLatin1Char('/') + page);
}

bool openHelpFile(const QString& file) {
    // Short-circuits, so openUrl is never called for a folder or a missing path.
    return QFileInfo(file).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool openHelpPage(const QString& program, Language language, const QString& page) {
    return openHelpFile(helpPageFile(program, language, page));
}

}  // namespace ulvo::ui
