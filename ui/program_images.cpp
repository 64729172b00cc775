#include "ui/program_images.h"

namespace ulvo::ui {

QImage programImage(const QString& family, int number) { return programImage(family, QString::number(number)); }

QImage programImage(const QString& family, const QString& name) {
    return QImage(QStringLiteral(":/images/") + family + '/' + name + QStringLiteral(".png"));
}

}  // namespace ulvo::ui
