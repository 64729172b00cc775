#include "ui/program_images.h"

#include <QCoreApplication>

namespace ulvo::ui {

QString imageFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ulvo/images"); }

QImage programImage(const QString& family, int number) {
    return QImage(imageFolder() + '/' + family + '/' + QString::number(number) + QStringLiteral(".png"));
}

}  // namespace ulvo::ui
