// The generated bitmaps: every one the windows draw is there at its size, and the pixels
// that tell a state apart are where they must be.
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

#include "panel/window/bitmap_numbers.h"
#include "panel/window/geometry.h"
#include "panel/window/images.h"

namespace wlumora {
namespace {

using PixelTest = std::function<bool(const QColor&)>;

// Whether a pixel within one of (x, y) passes: the drawings are anti-aliased.
bool near(int number, int x, int y, const PixelTest& test) {
    const QImage& image = bitmap(number);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.rect().contains(x + dx, y + dy) && test(image.pixelColor(x + dx, y + dy))) return true;
        }
    }
    return false;
}

const PixelTest kDark = [](const QColor& c) { return c.red() < 0x48 && c.green() < 0x48 && c.blue() < 0x48; };
// The tint of a button's face.
const PixelTest kGreenTint = [](const QColor& c) { return c.green() > c.red() + 30 && c.green() > c.blue() + 20; };
const PixelTest kRedTint = [](const QColor& c) { return c.red() > c.green() + 30 && c.red() > c.blue() + 30; };
const PixelTest kGreen = [](const QColor& c) { return c.green() > 150 && c.green() > c.red() + 60 && c.green() > c.blue() + 40; };
const PixelTest kRed = [](const QColor& c) { return c.red() > 150 && c.red() > c.green() + 60; };
const PixelTest kAmber = [](const QColor& c) { return c.red() > 200 && c.green() > 120 && c.blue() < 90; };
const PixelTest kGrey = [](const QColor& c) { return std::abs(c.red() - c.blue()) < 30 && c.red() > 80 && c.red() < 150; };
const PixelTest kBlue = [](const QColor& c) { return c.blue() > 150 && c.green() > 120 && c.red() < 100; };
const PixelTest kYellow = [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 150; };
const PixelTest kLit = [](const QColor& c) { return c.blue() > 50; };

TEST(Bitmaps, EveryOneIsDrawnAtItsSize) {
    for (const bmp::Size& size : bmp::kSizes) {
        const QImage& image = bitmap(size.number);
        ASSERT_FALSE(image.isNull()) << size.number;
        EXPECT_EQ(image.width(), size.width) << size.number;
        EXPECT_EQ(image.height(), size.height) << size.number;
    }
    EXPECT_TRUE(bitmap(999).isNull());
}

// The captions in the pixel font drawn at 2 are the same glyphs as at 1, drawn finer: each
// dot lit at 1 is lit whole at 2, and nothing is lit at 2 more than a dot away from the
// dots lit at 1.
TEST(Bitmaps, CaptionsAtTwoAreTheGlyphsOfOneDrawnFiner) {
    const auto white = [](QRgb c) { return qRed(c) >= 0xE0 && qGreen(c) >= 0xE0 && qBlue(c) >= 0xE0; };
    const auto lit = [](QRgb c) { return qRed(c) >= 0xC0 && qGreen(c) >= 0xC0 && qBlue(c) >= 0xC0; };
    for (const int number : {bmp::kConnect, bmp::kDisconnect, bmp::kEdit, bmp::kNew, bmp::kDelete}) {
        SCOPED_TRACE(number);
        const QImage& one = bitmap(number, 1);
        const QImage& two = bitmap(number, 2);
        ASSERT_EQ(two.size(), one.size() * 2);
        int dots = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x) {
                bool nearDot = false;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        nearDot |= one.rect().contains(x + dx, y + dy) && one.pixel(x + dx, y + dy) == qRgb(255, 255, 255);
                    }
                }
                const bool dot = one.pixel(x, y) == qRgb(255, 255, 255);
                dots += dot;
                for (const QPoint p : {QPoint(2 * x, 2 * y), QPoint(2 * x + 1, 2 * y), QPoint(2 * x, 2 * y + 1),
                                       QPoint(2 * x + 1, 2 * y + 1)}) {
                    if (dot) EXPECT_TRUE(white(two.pixel(p))) << "dot " << x << "," << y << " unlit at 2";
                    if (!nearDot) EXPECT_FALSE(lit(two.pixel(p))) << x << "," << y << " lit at 2 away from the glyphs";
                }
            }
        }
        EXPECT_GT(dots, 0);
    }
}

// The rules under the panel's and the Tool Box's titles: dark at the ends, brightest in the
// middle, the same on both halves and in every row, at each scale.
TEST(Bitmaps, TheRulesAreBrightestInTheMiddleAtEachScale) {
    struct Case {
        qreal scale;
        int column;
        QRgb colour;
    };
    const Case cases[] = {
        {1, 0, qRgb(0x17, 0x17, 0x17)},   {1, 105, qRgb(0x47, 0xA7, 0xD7)}, {1, 210, qRgb(0x17, 0x17, 0x17)},
        {1, 52, qRgb(0x2E, 0x5E, 0x76)},  {2, 0, qRgb(0x17, 0x17, 0x17)},   {2, 210, qRgb(0x46, 0xA6, 0xD6)},
        {2, 211, qRgb(0x46, 0xA6, 0xD6)}, {2, 421, qRgb(0x17, 0x17, 0x17)},
    };
    for (const int number : {bmp::kLine, bmp::kToolBoxLine}) {
        for (const Case& c : cases) {
            const QImage& rule = bitmap(number, c.scale);
            for (int row = 0; row < rule.height(); ++row) {
                EXPECT_EQ(rule.pixel(c.column, row), c.colour)
                    << number << " at " << c.scale << ", column " << c.column << ", row " << row;
            }
        }
        for (const qreal scale : {1.0, 2.0}) {
            const QImage& rule = bitmap(number, scale);
            for (int column = 0; column < rule.width(); ++column) {
                EXPECT_EQ(rule.pixel(column, 0), rule.pixel(rule.width() - 1 - column, 0)) << number << " at " << scale;
            }
        }
    }
}

// A canvas at each scale is given the bitmap drawn for it, the same size in the window's
// units, whichever scale asked first.
TEST(Bitmaps, EachScaleIsGivenTheOneDrawnForIt) {
    struct Case {
        qreal scale;
        int pixelsPerUnit;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {1, 1}, {1.5, 2}, {2, 2}};
    for (const Case& c : cases) {
        for (const bmp::Size& size : bmp::kSizes) {
            const QImage& image = bitmap(size.number, c.scale);
            ASSERT_FALSE(image.isNull()) << size.number << " at " << c.scale;
            EXPECT_EQ(image.size(), QSize(size.width, size.height) * c.pixelsPerUnit) << size.number << " at " << c.scale;
            EXPECT_EQ(image.deviceIndependentSize(), QSizeF(size.width, size.height)) << size.number << " at " << c.scale;
        }
    }
}

TEST(Bitmaps, StatesAreToldApartByTheirPixels) {
    struct Case {
        int number;
        int x, y;
        const PixelTest* test;
        const char* what;
    };
    const Case cases[] = {
        {209, 3, 50, &kDark, "collapsed panel is dark"},
        {173, 3, 200, &kDark, "expanded panel is dark"},
        {219, 3, 100, &kDark, "Tool Box is dark"},
        // Signal bars: the tallest lit only for a good link, the first in red for a poor one.
        {151, 4, 14, &kRed, "poor: first bar red"},
        {151, 18, 14, &kDark, "poor: last bar off"},
        {152, 9, 13, &kAmber, "acceptable: second bar amber"},
        {152, 18, 14, &kDark, "acceptable: last bar off"},
        {153, 18, 14, &kGreen, "good: last bar green"},
        {154, 11, 9, &kRed, "out of range: crossed"},
        {154, 4, 14, &kDark, "out of range: no bar lit"},
        {155, 11, 9, &kRed, "no card: crossed"},
        {216, 5, 11, &kBlue, "peer to peer: computers"},
        // The ISP button's handset tells the modem's state; hovered or not.
        {168, 5, 12, &kGrey, "idle"},
        {169, 5, 12, &kAmber, "dialling"},
        {170, 5, 12, &kGreen, "connected"},
        {226, 5, 12, &kYellow, "idle, hovered"},
        {234, 5, 12, &kYellow, "connected, hovered"},
        {147, 3, 9, &kGreenTint, "connect is green"},
        {166, 3, 9, &kRedTint, "disconnect is red"},
        {148, 60, 0, &kYellow, "hovered connect has a yellow rim"},
        {167, 60, 0, &kYellow, "hovered disconnect has a yellow rim"},
        {157, 3, 3, &kBlue, "station dot"},
        {222, 3, 3, &kYellow, "own station dot"},
        {174, 3, 3, &kBlue, "bullet"},
        {193, 5, 4, &kBlue, "scroll up"},
        {194, 5, 4, &kYellow, "scroll up, hovered"},
        {211, 3, 3, &kYellow, "close, hovered"},
        {210, 3, 3, &kBlue, "close"},
        // Tool Box slots: a check mark for the profile in use, a dot for a stored one.
        {178, 7, 10, &kGreen, "in use"},
        {181, 7, 10, &kGreen, "in use, hovered and selected"},
        {182, 7, 7, &kBlue, "stored"},
        {184, 7, 7, &kBlue, "stored, selected"},
        {185, 7, 7, &kDark, "empty"},
        {179, 50, 0, &kYellow, "hovered slot has a yellow rim"},
    };
    for (const Case& c : cases) EXPECT_TRUE(near(c.number, c.x, c.y, *c.test)) << c.number << ": " << c.what;
    const PixelTest wrong = [](const QColor& c) { return kYellow(c); };
    EXPECT_FALSE(near(147, 60, 0, wrong)) << "connect without hover has no yellow rim";
    EXPECT_FALSE(near(178, 50, 0, wrong)) << "a slot without hover has no yellow rim";
    EXPECT_GT(bitmap(180).pixelColor(50, 7).blue(), bitmap(178).pixelColor(50, 7).blue() + 30) << "selected is lit";
}

TEST(Bitmaps, EachAnimationFrameSendsOneMoreRing) {
    for (int frame = 0; frame < bmp::kAnimationFrames; ++frame) {
        for (int ring = 0; ring < bmp::kAnimationFrames; ++ring) {
            const int x = 108 + 38 + 10 * ring;  // where the ring crosses the centre label's line
            EXPECT_EQ(near(bmp::kFirstAnimationFrame + frame, x, 39, kLit), ring <= frame)
                << "frame " << frame << " ring " << ring;
        }
    }
}

TEST(Bitmaps, NoRingCrossesTheNetworkName) {
    // Where the centre label's text lies in the map (the map starts at 7, 13): the panel's
    // middle, a line of text as wide as the label. The glow may lie under it, a ring not.
    const Rect& label = kCentreLabelRect;
    const PixelTest ring = [](const QColor& c) { return c.green() > 120; };
    for (int frame = 0; frame < bmp::kAnimationFrames; ++frame) {
        const QImage& image = bitmap(bmp::kFirstAnimationFrame + frame);
        for (int y = 35; y <= 43; ++y) {
            for (int x = label.left - 7 + 2; x < label.right - 7 - 2; ++x) {
                ASSERT_FALSE(ring(image.pixelColor(x, y))) << "frame " << frame << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace wlumora
