// The pictures the image generator (tools/imagegen) drew for the programs at build time,
// compiled into each program as Qt resources: ":/images/<family>/<number>.png" (or
// <name>.png). No picture is read from a file.
#pragma once

#include <QImage>
#include <QString>

namespace ulvo::ui {

// A null image when the picture is missing.
QImage programImage(const QString& family, int number);
// A picture named otherwise (a program's own icon, "wlumora").
QImage programImage(const QString& family, const QString& name);

}  // namespace ulvo::ui
