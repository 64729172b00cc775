// The image generator's families. Each family of pictures (the panel's tray icons, the
// panel window's bitmaps, ...) is one file that registers itself here with the images it
// draws; the generator draws every image of every family twice, for a screen at scale 1
// and at scale 2, as <out>/<family>/<number>.png and <out>/<family>/<number>@2x.png (twice
// the width and height, drawn anew at the finer pixels, so that shapes and words are sharp
// on a screen at 2; Qt's "@2x" name is how a program finds it).
//
//   static const ImageFamily family("wlumora-tray", {
//       {"133", 64, 64, [](QPainter& p, QSize size) { ... }},
//   });
#pragma once

#include <QPainter>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

namespace imagegen {

struct ImageSpec {
    std::string name;  // the file's name without ".png": its resource number
    int width = 0;
    int height = 0;
    // On a transparent image, in the picture's own units (width by height) whatever the
    // scale: the painter's device carries it (QPaintDevice::devicePixelRatio, 1 or 2).
    std::function<void(QPainter& painter, QSize size)> draw;
};

class ImageFamily {
public:
    ImageFamily(std::string name, std::vector<ImageSpec> images);
};

struct RegisteredFamily {
    std::string name;
    std::vector<ImageSpec> images;
};
std::vector<RegisteredFamily>& families();

// The scales every picture is drawn at, and the file name's ending for each.
inline constexpr int kScales[] = {1, 2};
inline std::string scaleSuffix(int scale) { return scale == 1 ? "" : "@" + std::to_string(scale) + "x"; }

}  // namespace imagegen
