// What a paint shows where: a bitmap copied into its rectangle, and a text's ink, found in
// the paint and compared with the same text drawn alone in the same font where it belongs.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "panel/window/geometry.h"
#include "panel/window/images.h"

namespace wlumora_test {

// Every pixel of r shows bitmap b from its top left corner, as far as the bitmap reaches
// and no rectangle of coveredBy (the later layers) lies over it.
inline ::testing::AssertionResult showsBitmap(const QImage& paint, const wlumora::Rect& r, int b,
                                              const std::vector<wlumora::Rect>& coveredBy = {}) {
    const QImage& source = wlumora::bitmap(b);
    for (int y = 0; y < std::min(r.height(), source.height()); ++y) {
        for (int x = 0; x < std::min(r.width(), source.width()); ++x) {
            const wlumora::Point p{r.left + x, r.top + y};
            if (std::any_of(coveredBy.begin(), coveredBy.end(), [&](const wlumora::Rect& c) { return c.contains(p); })) {
                continue;
            }
            if (paint.pixel(p.x, p.y) != source.pixel(x, y)) {
                return ::testing::AssertionFailure() << "bitmap " << b << " differs at " << x << "," << y;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A pixel is ink when it lies nearer the text's colour than the background's: more than
// half of it is covered. The same rule holds for a text drawn alone on black, whatever
// lies under the text in a paint.
inline bool isInk(QRgb pixel, const QColor& colour, QRgb background) {
    const auto distance = [](QRgb a, QRgb b) {
        const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
        return r * r + g * g + bl * bl;
    };
    return distance(pixel, colour.rgb()) < distance(pixel, background);
}

// The smallest rectangle around the ink inside region, the background being the colour
// most of the region's edge shows; empty when there is none.
inline QRect inkOf(const QImage& image, const QRect& region, const QColor& colour) {
    const QRect inside = region.intersected(image.rect());
    std::map<QRgb, int> edge;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        ++edge[image.pixel(x, inside.top())];
        ++edge[image.pixel(x, inside.bottom())];
    }
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        ++edge[image.pixel(inside.left(), y)];
        ++edge[image.pixel(inside.right(), y)];
    }
    QRgb background = 0;
    int most = 0;
    for (const auto& [pixel, count] : edge) {
        if (count > most) std::tie(background, most) = std::tie(pixel, count);
    }
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (isInk(image.pixel(x, y), colour, background)) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The ink of text drawn alone in font into rect with flags.
inline QRect inkIn(const QFont& font, const QString& text, const QRect& rect, int flags) {
    QImage image(rect.right() + 50, rect.bottom() + 50, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect, flags, text);
    }
    return inkOf(image, image.rect(), Qt::white);
}

// Whether the paint shows text's ink in colour exactly where text drawn into rect with
// flags puts it (left and top aligned on one line unless told).
inline ::testing::AssertionResult inkStandsAt(const QImage& paint, const QFont& font, const QString& text,
                                               const QRect& rect, const QColor& colour,
                                               int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine) {
    const QRect expected = inkIn(font, text, rect, flags);
    if (expected.isEmpty()) return ::testing::AssertionFailure() << "no ink for " << text.toStdString();
    const QRect found = inkOf(paint, expected.adjusted(-3, -3, 3, 3), colour);
    if (found == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text.toStdString() << " in " << rect.x() << "," << rect.y() << ": ink "
                                         << found.x() << "," << found.y() << " " << found.width() << "x"
                                         << found.height() << ", expected " << expected.x() << "," << expected.y()
                                         << " " << expected.width() << "x" << expected.height();
}

}  // namespace wlumora_test
