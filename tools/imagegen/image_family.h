// The image generator's families. Each family of pictures (the panel's tray icons, the
// panel window's bitmaps, ...) is one file that registers itself here with the images it
// draws; the generator writes every image of every family as
// <out>/<family>/<number>.png.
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
    std::function<void(QPainter& painter, QSize size)> draw;  // on a transparent image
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

}  // namespace imagegen
