// The pictures the image generator (tools/imagegen) drew for the programs at build time,
// compiled into each program as Qt resources: ":/images/<family>/<number>.png" (or
// <name>.png), each also drawn at scale 2 as "<name>@2x.png". No picture is read from a file.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace ulvo::ui {

// The picture for a screen at that scale: above 1 the one drawn at 2 (its device pixel
// ratio 2, so that it is drawn at the same size in the window's units), else the one drawn
// at 1. A null image when the picture is missing.
QImage programImage(const QString& family, int number, qreal scale = 1);
// A picture named otherwise (a program's own icon, "wlumora").
QImage programImage(const QString& family, const QString& name, qreal scale = 1);
// The picture as an icon with both its drawings, so that a tray or a window at either
// scale shows the one drawn for it.
QIcon programIcon(const QString& family, const QString& name);

// Draws the part of picture from its top left corner that fills target (in the window's
// units, whatever the picture's scale).
void drawPicturePart(QPainter& painter, const QRect& target, const QImage& picture);

}  // namespace ulvo::ui
