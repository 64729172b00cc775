// Draws every image of the suite's programs from source: ulvo-imagegen OUT writes each
// family's images under OUT/<family>/, each at scale 1 and 2.
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "tools/imagegen/image_family.h"

namespace imagegen {

// A function-local static, so the list exists before the first family file's static ImageFamily
// pushes into it, whatever order the files' statics are made in; the families are drawn in that
// order.
std::vector<RegisteredFamily>& families() {
    static std::vector<RegisteredFamily> all;
    return all;
}

// Only appends; the object keeps nothing, and a repeated name is registered again.
ImageFamily::ImageFamily(std::string name, std::vector<ImageSpec> images) {
    families().push_back(RegisteredFamily{std::move(name), std::move(images)});
}

}  // namespace imagegen

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvo-imagegen OUT\n");
        return 2;
    }
    // Text in the pictures needs fonts, and fonts need an application, but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (const imagegen::RegisteredFamily& family : imagegen::families()) {
        const QString folder = out + "/" + QString::fromStdString(family.name);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "ulvo-imagegen: cannot make %s\n", qPrintable(folder));
            return 1;
        }
        for (const imagegen::ImageSpec& spec : family.images) {
            for (const int scale : imagegen::kScales) {
                // The buffer has scale times the pixels and the ratio keeps the painter in picture
                // units: a 33 x 33 picture at scale 2 is 66 x 66 pixels painted in 33-unit
                // coordinates.
                QImage image(spec.width * scale, spec.height * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::transparent);
                {
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    spec.draw(painter, QSize(spec.width, spec.height));
                }
                const QString file = folder + "/" + QString::fromStdString(spec.name + imagegen::scaleSuffix(scale)) + ".png";
                // The first failure ends the run with 1; files already written stay.
                if (!image.save(file, "PNG")) {
                    std::fprintf(stderr, "ulvo-imagegen: cannot write %s\n", qPrintable(file));
                    return 1;
                }
            }
        }
    }
    return 0;
}
