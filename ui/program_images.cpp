#include "ui/program_images.h"

#include <QCoreApplication>

namespace ulvo::ui {

QString imageFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ulvo/images"); }

QImage programImage(const QString& family, int number) { return programImage(family, QString::number(number)); }

QImage programImage(const QString& family, const QString& name) {
    return QImage(imageFolder() + '/' + family + '/' + name + QStringLiteral(".png"));
}

}  // namespace ulvo::ui
