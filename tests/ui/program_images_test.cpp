// The pictures drawn at build time: every family holds each picture drawn at 1 and at 2,
// the one at 2 twice as wide and high and drawn anew (not the one at 1 doubled), and a
// window at either scale is given the one drawn for it.
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include "ui/program_images.h"

namespace {

struct Family {
    const char* name;
    int pictures;         // drawn at 1 (each drawn at 2 besides)
    const char* picture;  // one of them, with its size at 1
    int width, height;
};
const Family kFamilies[] = {
    {"wizard-wait", 13, "13", 33, 33},
    {"wlumora-isp", 21, "229", 180, 95},
    {"wlumora-panel", 61, "209", 231, 113},
    {"wlumora-tray", 10, "wlumora", 128, 128},
};

// Whether some 2 x 2 block of the picture holds more than one colour: a picture at 1
// doubled shows none.
bool hasFinerDetail(const QImage& picture) {
    for (int y = 0; y + 1 < picture.height(); y += 2) {
        for (int x = 0; x + 1 < picture.width(); x += 2) {
            const QRgb c = picture.pixel(x, y);
            if (picture.pixel(x + 1, y) != c || picture.pixel(x, y + 1) != c || picture.pixel(x + 1, y + 1) != c) {
                return true;
            }
        }
    }
    return false;
}

TEST(ProgramImages, EveryFamilyIsInTheTable) {
    QSet<QString> found, listed;
    for (QDirIterator it(QStringLiteral(":/images"), QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();) {
        found.insert(QFileInfo(it.next()).fileName());
    }
    for (const Family& family : kFamilies) listed.insert(QString::fromLatin1(family.name));
    EXPECT_EQ(found, listed);
}

TEST(ProgramImages, EveryPictureIsDrawnAtOneAndAnewAtTwiceItsSize) {
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        const QString folder = QStringLiteral(":/images/") + family.name;
        QSet<QString> atOne, atTwo;
        for (QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files); it.hasNext();) {
            const QString base = QFileInfo(it.next()).completeBaseName();
            if (base.endsWith(QStringLiteral("@2x"))) {
                atTwo.insert(base.chopped(3));
            } else {
                atOne.insert(base);
            }
        }
        EXPECT_EQ(atOne.size(), family.pictures);
        EXPECT_EQ(atTwo, atOne) << "each picture at 1 has one at 2 and no other";
        for (const QString& name : atOne) {
            SCOPED_TRACE(name.toStdString());
            const QImage one(folder + '/' + name + QStringLiteral(".png"));
            const QImage two(folder + '/' + name + QStringLiteral("@2x.png"));
            ASSERT_FALSE(one.isNull());
            ASSERT_FALSE(two.isNull());
            EXPECT_EQ(two.size(), one.size() * 2);
            EXPECT_TRUE(hasFinerDetail(two)) << "drawn anew, not the one at 1 doubled";
        }
        const QImage known = ulvo::ui::programImage(family.name, family.picture);
        EXPECT_EQ(known.size(), QSize(family.width, family.height));
    }
}

// The tray's icons stand on the tray's own background: their corners are clear, their
// rounded edges smooth (some pixels partly covered) at each scale.
TEST(ProgramImages, TrayIconsHaveClearCornersAndSmoothEdges) {
    for (const char* name : {"133", "136", "137", "130", "215", "wlumora"}) {
        for (const qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            const QImage icon =
                ulvo::ui::programImage(QStringLiteral("wlumora-tray"), QString::fromLatin1(name), scale)
                    .convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(icon.isNull());
            const int right = icon.width() - 1, bottom = icon.height() - 1;
            for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
                EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
            }
            // Drawn without smoothing the edge's pixels would all be the edge's own colour.
            QSet<int> partly;
            for (int x = 0; x < icon.width(); ++x) {
                const int alpha = qAlpha(icon.pixel(x, icon.height() / 2));
                if (alpha > 0 && alpha < 255) partly.insert(alpha);
            }
            EXPECT_GE(partly.size(), 2) << "the tile's edge across the middle row";
        }
    }
}

TEST(ProgramImages, AScreenAtTwoIsGivenThePictureDrawnAtTwoInTheWindowsUnits) {
    struct Case {
        qreal scale;
        qreal ratio;  // of the picture given
    };
    const Case cases[] = {{1, 1}, {1.25, 2}, {2, 2}, {3, 2}};
    for (const Family& family : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(family.name) + " at " + std::to_string(c.scale));
            const QImage picture = ulvo::ui::programImage(family.name, family.picture, c.scale);
            EXPECT_EQ(picture.devicePixelRatio(), c.ratio);
            EXPECT_EQ(picture.size(), QSize(family.width, family.height) * c.ratio);
            EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(family.width, family.height));
        }
        EXPECT_TRUE(ulvo::ui::programImage(family.name, QStringLiteral("none"), 2).isNull());
    }
}

TEST(ProgramImages, AnIconHoldsBothDrawings) {
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        const QIcon icon = ulvo::ui::programIcon(family.name, family.picture);
        const QSize one(family.width, family.height);
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{one, one * 2}));
        // A tray at 2 asks for the icon's size at the screen's ratio.
        const QImage atTwo = icon.pixmap(one, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage drawn = ulvo::ui::programImage(family.name, family.picture, 2).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(atTwo.size(), drawn.size());
        EXPECT_TRUE(atTwo == drawn) << "the drawing at 2 itself, not the one at 1 scaled";
    }
}

// A part of a picture drawn at 2 into a window at 2 is copied pixel for pixel from the
// picture's top left corner, the target given in the window's units.
TEST(ProgramImages, APartOfAPictureFillsItsTargetInTheWindowsUnits) {
    const QImage picture = ulvo::ui::programImage(QStringLiteral("wlumora-panel"), 209, 2).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.devicePixelRatio(), 2);
    QImage canvas(120, 80, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        ulvo::ui::drawPicturePart(p, QRect(10, 7, 30, 20), picture);
    }
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const bool inside = x >= 20 && x < 80 && y >= 14 && y < 54;
            const QRgb expected = inside ? picture.pixel(x - 20, y - 14) : qRgb(0, 0, 0);
            ASSERT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
        }
    }
}

}  // namespace
