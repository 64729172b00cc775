/*
 * Loads a family's pictures from Qt resources. On screens above scale 1 it prefers the scale-2
 * drawing and falls back to the plain one when that is missing.
 */
#include "ui/program_images.h"

#include <QPainter>
#include <QPixmap>

namespace ulvo::ui {
namespace {

QString picturePath(const QString& family, const QString& name, const QString& suffix) {
    return QStringLiteral(":/images/") + family + '/' + name + suffix + QStringLiteral(".png");
}

}  // namespace

QImage programImage(const QString& family, int number, qreal scale) {
    return programImage(family, QString::number(number), scale);
}

QImage programImage(const QString& family, const QString& name, qreal scale) {
    if (scale > 1) {
        QImage fine(picturePath(family, name, QStringLiteral("@2x")));
        if (!fine.isNull()) {
            fine.setDevicePixelRatio(2);
            return fine;
        }
    }
    return QImage(picturePath(family, name, {}));
}

QIcon programIcon(const QString& family, const QString& name) {
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        const QImage picture = programImage(family, name, scale);
        if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

void drawPicturePart(QPainter& painter, const QRect& target, const QImage& picture) {
    const qreal scale = picture.devicePixelRatio();
    // The source rectangle is in the picture's own pixels: a 40 by 20 target with ratio 2 reads
    // the top-left 80 by 40 pixels.
    painter.drawImage(QRectF(target), picture, QRectF(0, 0, target.width() * scale, target.height() * scale));
}

}  // namespace ulvo::ui
