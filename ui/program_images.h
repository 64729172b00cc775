// The pictures the image generator (tools/imagegen) drew for the programs at build time,
// installed beside them: <program folder>/../share/ulvo/images/<family>/<number>.png.
#pragma once

#include <QImage>
#include <QString>

namespace ulvo::ui {

QString imageFolder();
// A null image when the picture is missing.
QImage programImage(const QString& family, int number);

}  // namespace ulvo::ui
