// The pictures the image generator (tools/imagegen) drew for the programs at build time,
// installed beside them: <program folder>/../share/ulvo/images/<family>/<number>.png
// (or <name>.png).
#pragma once

#include <QImage>
#include <QString>

namespace ulvo::ui {

QString imageFolder();
// A null image when the picture is missing.
QImage programImage(const QString& family, int number);
// A picture named otherwise (a program's own icon, "wlumora").
QImage programImage(const QString& family, const QString& name);

}  // namespace ulvo::ui
