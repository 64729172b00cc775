// The status panel's and the Tool Box's bitmaps, each at the size the windows draw it: the
// dark panel, its station map frames, buttons, signal bars, the modem's and the slots'
// states. The button captions use a pixel font of their own, so the pictures do not depend
// on the fonts installed. Each is drawn at scale 1 and 2 (image_family.h): at 2 the shapes
// are drawn again at the finer pixels, and the pixel font's glyphs are drawn as strokes
// through their dots.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "panel/window/bitmap_numbers.h"
#include "tools/imagegen/image_family.h"

namespace imagegen {
namespace {

namespace bmp = wlumora::bmp;

// The panel's colours: the background and the two text colours the window draws with.
const QColor kBackground(0x17, 0x17, 0x17);
const QColor kLightBlue(0x1E, 0xE2, 0xFF);
const QColor kYellow(0xFD, 0xF6, 0x66);
const QColor kEdge(0x4A, 0x52, 0x5E);
const QColor kEdgeLight(0x6E, 0x78, 0x86);
const QColor kWell(0x0C, 0x11, 0x18);
const QColor kGreen(0x4C, 0xDC, 0x78);
const QColor kAmber(0xFF, 0xB0, 0x28);
const QColor kRed(0xEB, 0x46, 0x3C);
const QColor kGrey(0x6E, 0x73, 0x7D);
const QColor kDim(0x34, 0x39, 0x42);

// A 5 × 7 pixel font for the captions on the buttons.
const std::map<char, const char*> kGlyphs = {
    {'C', ".###.#...##....#....#....#...#.###."}, {'O', ".###.#...##...##...##...##...#.###."},
    {'N', "#...###..##.#.##..###...##...##...#"}, {'E', "######....#....####.#....#....#####"},
    {'T', "#####..#....#....#....#....#....#.."}, {'D', "####.#...##...##...##...##...#####."},
    {'I', ".###...#....#....#....#....#...###."}, {'S', ".#####....#.....###.....#....#####."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'L', "#....#....#....#....#....#....#####"},
};

int textWidth(const std::string& text) { return static_cast<int>(text.size()) * 6 - 1; }

// The glyph as strokes: a round pen of one dot's width from each dot to its neighbours
// across, down and, where no dot turns the corner already, diagonally; a dot alone is a
// round dot. At 2 the diagonals and corners come out smooth instead of in steps (at 1 the
// dots themselves are drawn).
void strokedGlyph(QPainter& p, QPointF origin, const char* glyph) {
    const auto lit = [glyph](int col, int row) {
        return col >= 0 && col < 5 && row >= 0 && row < 7 && glyph[row * 5 + col] == '#';
    };
    const auto centre = [origin](int col, int row) { return origin + QPointF(col + 0.5, row + 0.5); };
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
            if (!lit(col, row)) continue;
            p.drawPoint(centre(col, row));
            if (lit(col + 1, row)) p.drawLine(centre(col, row), centre(col + 1, row));
            if (lit(col, row + 1)) p.drawLine(centre(col, row), centre(col, row + 1));
            if (lit(col + 1, row + 1) && !lit(col + 1, row) && !lit(col, row + 1)) {
                p.drawLine(centre(col, row), centre(col + 1, row + 1));
            }
            if (lit(col - 1, row + 1) && !lit(col - 1, row) && !lit(col, row + 1)) {
                p.drawLine(centre(col, row), centre(col - 1, row + 1));
            }
        }
    }
}

void pixelText(QImage& image, int x, int y, const std::string& text, const QColor& colour) {
    if (image.devicePixelRatio() > 1) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (char c : text) {
            const auto glyph = kGlyphs.find(c);
            if (glyph != kGlyphs.end()) strokedGlyph(p, QPointF(x, y), glyph->second);
            x += 6;
        }
        return;
    }
    for (char c : text) {
        const auto glyph = kGlyphs.find(c);
        if (glyph != kGlyphs.end()) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    const int px = x + col, py = y + row;
                    if (glyph->second[row * 5 + col] == '#' && image.rect().contains(px, py)) {
                        image.setPixelColor(px, py, colour);
                    }
                }
            }
        }
        x += 6;
    }
}

// The scale drawAll draws at: every canvas is made at it, in the bitmap's own units.
int drawScale = 1;

QImage canvas(int width, int height, const QColor& fill = kBackground) {
    QImage image(width * drawScale, height * drawScale, QImage::Format_RGB888);
    image.setDevicePixelRatio(drawScale);
    image.fill(fill);
    return image;
}

// A vertical sheen: lighter at the top, darker at the bottom.
void sheen(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void frame(QPainter& p, const QRectF& r, const QColor& colour, qreal radius = 0) {
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    if (radius > 0) {
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else {
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// The body of the panel: a dark plate with a bevelled edge and the recessed station map.
void panelBody(QImage& image, bool expanded) {
    QPainter p(&image);
    const QSizeF size = image.deviceIndependentSize();
    sheen(p, QRectF(QPointF(0, 0), size), QColor(0x24, 0x27, 0x2C), kBackground);
    frame(p, QRectF(QPointF(0, 0), size), kEdge);
    p.fillRect(QRectF(1, 1, size.width() - 2, 1), kEdgeLight);
    // The station map's well and the scroll bar's groove.
    p.fillRect(QRect(6, 12, 219, 77), kWell);
    frame(p, QRectF(6, 12, 219, 77), kDim);
    // The button row's shelf.
    sheen(p, QRectF(4, 89, size.width() - 8, 22), QColor(0x1E, 0x21, 0x26), QColor(0x14, 0x15, 0x17));
    if (expanded) {
        p.fillRect(QRect(6, 113, 219, 213), QColor(0x12, 0x14, 0x18));
        frame(p, QRectF(6, 113, 219, 213), kDim, 3);
    }
}

// The centre label lies at the middle of the panel, 83..147 by 44..60: in the map, which
// starts at 7, 13, its middle is here.
constexpr qreal kMapLabelCentreX = 108;
constexpr qreal kMapLabelCentreY = 39;
constexpr qreal kFirstRingRx = 38, kFirstRingRy = 12;  // holds a label of 64 by 12
constexpr qreal kRingStepX = 10, kRingStepY = 5;       // the sixth ring still meets the frame

// The station map: the access point in the middle sending rings out, as far as the frame.
QImage animationFrame(int frame) {
    QImage image = canvas(200, 75, kWell);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A faint grid, like a radar screen.
    p.setPen(QColor(0x16, 0x1E, 0x28));
    for (int x = 10; x < 200; x += 20) p.drawLine(x, 0, x, 74);
    for (int y = 7; y < 75; y += 20) p.drawLine(0, y, 199, y);
    // The rings go out from the centre label (the panel draws the network name there), the
    // first one round the whole label, so that no ring crosses the name.
    const QPointF centre(kMapLabelCentreX, kMapLabelCentreY);
    for (int ring = 0; ring <= frame; ++ring) {
        const qreal rx = kFirstRingRx + ring * kRingStepX, ry = kFirstRingRy + ring * kRingStepY;
        QColor c = kLightBlue;
        c.setAlpha(220 - ring * 30);
        p.setPen(QPen(c, ring == frame ? 1.6 : 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, rx, ry);
    }
    QRadialGradient glow(centre, kFirstRingRx - 4);
    glow.setColorAt(0, QColor(0x1E, 0xE2, 0xFF, 60));
    glow.setColorAt(1, QColor(0x1E, 0xE2, 0xFF, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, kFirstRingRx - 4, kFirstRingRy - 2);
    return image;
}

QImage scrollBar() {
    QImage image = canvas(17, 75, kWell);
    QPainter p(&image);
    sheen(p, QRectF(3, 2, 11, 71), QColor(0x1A, 0x1F, 0x26), QColor(0x10, 0x13, 0x18));
    frame(p, QRectF(3, 2, 11, 71), kDim, 2);
    return image;
}

QImage caption(int width, int height) {
    QImage image = canvas(width, height);
    QPainter p(&image);
    sheen(p, QRectF(0, 0, width, height), QColor(0x2C, 0x5C, 0x78), QColor(0x14, 0x2C, 0x3C));
    // Grip dots: the strip is where the window is dragged.
    p.setPen(QColor(0x6C, 0xB8, 0xD8));
    for (int x = width - 4; x > width - 40; x -= 3) p.drawPoint(x, height / 2);
    return image;
}

// The 7 × 7 help and close buttons.
QImage smallButton(bool help, bool hovered) {
    QImage image = canvas(7, 7, hovered ? QColor(0x2A, 0x4A, 0x5C) : QColor(0x26, 0x2A, 0x30));
    const QColor ink = hovered ? kYellow : kLightBlue;
    if (drawScale > 1) {
        // The same marks through the centres of the dots the glyphs at 1 light.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (help) {
            QPainterPath mark;
            mark.moveTo(1.5, 1.7);
            mark.cubicTo(1.6, 0.1, 5.4, 0.1, 5.5, 1.6);
            mark.cubicTo(5.5, 2.7, 3.5, 2.7, 3.5, 3.8);
            mark.lineTo(3.5, 4.5);
            p.drawPath(mark);
            p.drawPoint(QPointF(3.5, 6.5));
        } else {
            p.drawLine(QPointF(1.5, 1.5), QPointF(5.5, 5.5));
            p.drawLine(QPointF(5.5, 1.5), QPointF(1.5, 5.5));
        }
        return image;
    }
    if (help) {
        static const char* kQuestion[7] = {".###...", "#...#..", "...#...", "..#....", "..#....", ".......", "..#...."};
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (kQuestion[y][x] == '#') image.setPixelColor(x + 1, y, ink);
    } else {
        for (int i = 1; i < 6; ++i) {
            image.setPixelColor(i, i, ink);
            image.setPixelColor(6 - i, i, ink);
        }
    }
    return image;
}

// A rounded push button with a caption in the pixel font.
QImage captionButton(int width, int height, const std::string& text, const QColor& accent, bool hovered) {
    QImage image = canvas(width, height);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, height);
        g.setColorAt(0, hovered ? accent.lighter(125) : accent);
        g.setColorAt(1, hovered ? accent : accent.darker(170));
        p.setPen(QPen(hovered ? kYellow : accent.lighter(140), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 4, 4);
    }
    pixelText(image, (width - textWidth(text)) / 2, (height - 7) / 2, text, hovered ? kYellow : QColor(Qt::white));
    return image;
}

// The 22 × 18 square buttons of the button row: a plate with a symbol.
QImage squareButton(bool hovered, const std::function<void(QPainter&, const QColor&)>& symbol,
                    const QColor& ink = kLightBlue) {
    QImage image = canvas(22, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 18);
    g.setColorAt(0, hovered ? QColor(0x36, 0x4C, 0x5A) : QColor(0x2C, 0x31, 0x38));
    g.setColorAt(1, hovered ? QColor(0x1C, 0x2A, 0x34) : QColor(0x18, 0x1A, 0x1E));
    p.setPen(QPen(hovered ? kYellow : kEdge, 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 21, 17), 3, 3);
    symbol(p, hovered ? kYellow : ink);
    return image;
}

void chevron(QPainter& p, const QColor& ink, bool up) {
    p.setPen(QPen(ink, 1.6));
    const qreal y0 = up ? 11 : 7, y1 = up ? 6 : 12;
    p.drawLine(QPointF(6, y0), QPointF(11, y1));
    p.drawLine(QPointF(11, y1), QPointF(16, y0));
}

// The Tool Box button: a list of three lines with bullets.
void listSymbol(QPainter& p, const QColor& ink) {
    for (int i = 0; i < 3; ++i) {
        p.fillRect(QRectF(5, 4.5 + i * 3.5, 2, 2), ink);
        p.fillRect(QRectF(9, 4.5 + i * 3.5, 8, 2), ink);
    }
}

// The ISP button: a telephone handset whose colour tells the modem's state.
void handset(QPainter& p, const QColor& ink) {
    QPainterPath path;
    path.moveTo(5, 11);
    path.cubicTo(5, 4, 17, 4, 17, 11);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(3, 10, 5, 4), 1, 1);
    p.drawRoundedRect(QRectF(14, 10, 5, 4), 1, 1);
}

// The link state: four signal bars, lit by the link's quality.
QImage signalBars(int lit, const QColor& colour, bool crossed) {
    QImage image = canvas(22, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4; ++i) {
        const int h = 4 + i * 3;
        const QRectF bar(3 + i * 4.5, 16 - h, 3, h);
        p.fillRect(bar, i < lit ? colour : kDim);
    }
    if (crossed) {
        p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 3), QPointF(18, 15));
        p.drawLine(QPointF(18, 3), QPointF(4, 15));
    }
    return image;
}

// No card: an empty card slot, crossed.
QImage noCard() {
    QImage image = canvas(22, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGrey, 1.2));
    p.setBrush(QColor(0x22, 0x25, 0x2A));
    p.drawRoundedRect(QRectF(4, 3, 14, 12), 1.5, 1.5);
    p.fillRect(QRectF(6, 5, 10, 3), kDim);
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 2), QPointF(19, 16));
    return image;
}

// Peer to peer: two computers joined by a link.
QImage peerToPeer() {
    QImage image = canvas(22, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kLightBlue, 1));
    p.setBrush(QColor(0x12, 0x3A, 0x4A));
    p.drawRect(QRectF(2.5, 4.5, 6, 5));
    p.drawRect(QRectF(13.5, 4.5, 6, 5));
    p.fillRect(QRectF(4, 11, 4, 2), kLightBlue);
    p.fillRect(QRectF(15, 11, 4, 2), kLightBlue);
    p.setPen(QPen(kGreen, 1.4, Qt::DotLine));
    p.drawLine(QPointF(9, 7), QPointF(13, 7));
    return image;
}

QImage arrow(bool up, bool hovered) {
    QImage image = canvas(11, 9, hovered ? QColor(0x2A, 0x4A, 0x5C) : QColor(0x20, 0x24, 0x2A));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(hovered ? kYellow : kLightBlue);
    QPolygonF triangle;
    if (up) {
        triangle << QPointF(5.5, 1.5) << QPointF(9.5, 7.5) << QPointF(1.5, 7.5);
    } else {
        triangle << QPointF(1.5, 1.5) << QPointF(9.5, 1.5) << QPointF(5.5, 7.5);
    }
    p.drawPolygon(triangle);
    return image;
}

QImage bullet() {
    QImage image = canvas(7, 7);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kLightBlue);
    p.drawPolygon(QPolygonF() << QPointF(3.5, 0.5) << QPointF(6.5, 3.5) << QPointF(3.5, 6.5) << QPointF(0.5, 3.5));
    return image;
}

QImage line() {
    QImage image = canvas(211, 1);
    for (int column = 0; column < image.width(); ++column) {
        const double x = (column + 0.5) / drawScale - 0.5;  // the column's middle in the bitmap's units
        const double t = 1.0 - std::abs(x - 105) / 105.0;   // brightest in the middle
        const QColor colour(0x17 + static_cast<int>(t * 0x30), 0x17 + static_cast<int>(t * 0x90),
                            0x17 + static_cast<int>(t * 0xC0));
        for (int row = 0; row < image.height(); ++row) image.setPixelColor(column, row, colour);
    }
    return image;
}

QImage dot(const QColor& colour) {
    QImage image = canvas(6, 6, kWell);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, 5, 5));
    return image;
}

QImage toolBoxBody() {
    QImage image = canvas(180, 181);
    QPainter p(&image);
    sheen(p, QRectF(0, 0, 180, 181), QColor(0x24, 0x27, 0x2C), kBackground);
    frame(p, QRectF(0, 0, 180, 181), kEdge);
    p.fillRect(QRectF(1, 1, 178, 1), kEdgeLight);
    p.fillRect(QRect(10, 34, 104, 142), kWell);
    frame(p, QRectF(10, 34, 104, 142), kDim, 2);
    return image;
}

// A profile slot: a bar with a marker at its left telling its state.
enum class SlotKind { kEmpty, kInUse, kStored };
QImage slot(SlotKind kind, bool hovered, bool selected) {
    QImage image = canvas(95, 15, kWell);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind != SlotKind::kEmpty) {
        QLinearGradient g(0, 0, 0, 15);
        const QColor base = selected ? QColor(0x1C, 0x4C, 0x66) : QColor(0x20, 0x25, 0x2C);
        g.setColorAt(0, base.lighter(hovered ? 150 : 115));
        g.setColorAt(1, base.darker(120));
        p.setPen(QPen(selected ? kLightBlue : hovered ? kYellow : kDim, 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, 94, 14), 3, 3);
    } else {
        p.setPen(QPen(QColor(0x22, 0x27, 0x2E), 1, Qt::DashLine));
        p.drawRoundedRect(QRectF(0.5, 0.5, 94, 14), 3, 3);
    }
    if (kind == SlotKind::kInUse) {
        // A check mark: the profile the card uses.
        p.setPen(QPen(kGreen, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 7.5), QPointF(7, 10.5));
        p.drawLine(QPointF(7, 10.5), QPointF(12, 4));
    } else if (kind == SlotKind::kStored) {
        p.setPen(Qt::NoPen);
        p.setBrush(kLightBlue);
        p.drawEllipse(QRectF(5, 5, 5, 5));
    }
    return image;
}

std::map<int, QImage> drawAll(int scale) {
    drawScale = scale;
    std::map<int, QImage> images;
    images[bmp::kCollapsedBackground] = canvas(231, 113);
    panelBody(images[bmp::kCollapsedBackground], false);
    images[bmp::kExpandedBackground] = canvas(231, 330);
    panelBody(images[bmp::kExpandedBackground], true);
    for (int f = 0; f < bmp::kAnimationFrames; ++f) images[bmp::kFirstAnimationFrame + f] = animationFrame(f);
    images[bmp::kScrollBar] = scrollBar();
    images[bmp::kCaption] = caption(192, 7);
    images[bmp::kClose] = smallButton(false, false);
    images[bmp::kCloseHovered] = smallButton(false, true);
    images[bmp::kHelp] = smallButton(true, false);
    images[bmp::kHelpHovered] = smallButton(true, true);
    images[bmp::kConnect] = captionButton(120, 18, "CONNECT", QColor(0x1F, 0x7A, 0x46), false);
    images[bmp::kConnectHovered] = captionButton(120, 18, "CONNECT", QColor(0x1F, 0x7A, 0x46), true);
    images[bmp::kDisconnect] = captionButton(120, 18, "DISCONNECT", QColor(0x8A, 0x2A, 0x24), false);
    images[bmp::kDisconnectHovered] = captionButton(120, 18, "DISCONNECT", QColor(0x8A, 0x2A, 0x24), true);
    images[bmp::kToolBox] = squareButton(false, listSymbol);
    images[bmp::kToolBoxHovered] = squareButton(true, listSymbol);
    images[bmp::kCollapse] = squareButton(false, [](QPainter& p, const QColor& c) { chevron(p, c, true); });
    images[bmp::kCollapseHovered] = squareButton(true, [](QPainter& p, const QColor& c) { chevron(p, c, true); });
    images[bmp::kExpand] = squareButton(false, [](QPainter& p, const QColor& c) { chevron(p, c, false); });
    images[bmp::kExpandHovered] = squareButton(true, [](QPainter& p, const QColor& c) { chevron(p, c, false); });
    const QColor dialInk[3] = {kGrey, kAmber, kGreen};  // idle, dialling, connected
    for (int d = 0; d < 3; ++d) {
        images[bmp::kIspByDialState[d]] = squareButton(false, handset, dialInk[d]);
        images[bmp::kIspByDialStateHovered[d]] = squareButton(true, handset, dialInk[d]);
    }
    images[bmp::kFirstLinkState + 0] = signalBars(1, kRed, false);    // poor
    images[bmp::kFirstLinkState + 1] = signalBars(2, kAmber, false);  // acceptable
    images[bmp::kFirstLinkState + 2] = signalBars(4, kGreen, false);  // good
    images[bmp::kFirstLinkState + 3] = signalBars(0, kGrey, true);    // out of range
    images[bmp::kFirstLinkState + 4] = noCard();
    images[bmp::kPeerToPeer] = peerToPeer();
    images[bmp::kScrollUp] = arrow(true, false);
    images[bmp::kScrollUpHovered] = arrow(true, true);
    images[bmp::kScrollDown] = arrow(false, false);
    images[bmp::kScrollDownHovered] = arrow(false, true);
    images[bmp::kBullet] = bullet();
    images[bmp::kLine] = line();
    images[bmp::kStationDot] = dot(kLightBlue);
    images[bmp::kOwnStationDot] = dot(kYellow);

    images[bmp::kToolBoxBackground] = toolBoxBody();
    images[bmp::kToolBoxCaption] = caption(146, 14);
    images[bmp::kToolBoxLine] = line();
    images[bmp::kSlotEmpty] = slot(SlotKind::kEmpty, false, false);
    images[bmp::kSlotInUse] = slot(SlotKind::kInUse, false, false);
    images[bmp::kSlotInUseHovered] = slot(SlotKind::kInUse, true, false);
    images[bmp::kSlotInUseSelected] = slot(SlotKind::kInUse, false, true);
    images[bmp::kSlotInUseHoveredSelected] = slot(SlotKind::kInUse, true, true);
    images[bmp::kSlotStored] = slot(SlotKind::kStored, false, false);
    images[bmp::kSlotStoredHovered] = slot(SlotKind::kStored, true, false);
    images[bmp::kSlotStoredSelected] = slot(SlotKind::kStored, false, true);
    const QColor buttonColour(0x24, 0x4E, 0x66);
    images[bmp::kEdit] = captionButton(45, 15, "EDIT", buttonColour, false);
    images[bmp::kEditHovered] = captionButton(45, 15, "EDIT", buttonColour, true);
    images[bmp::kNew] = captionButton(45, 15, "NEW", buttonColour, false);
    images[bmp::kNewHovered] = captionButton(45, 15, "NEW", buttonColour, true);
    images[bmp::kDelete] = captionButton(45, 15, "DELETE", QColor(0x6A, 0x26, 0x22), false);
    images[bmp::kDeleteHovered] = captionButton(45, 15, "DELETE", QColor(0x6A, 0x26, 0x22), true);

    return images;
}

// Every bitmap of the list at that scale, each drawn as the windows show it; a bitmap the
// list names but nothing draws, or one drawn at another size, stops the build.
const std::map<int, QImage>& drawn(int scale) {
    static std::map<int, std::map<int, QImage>> images;
    auto it = images.find(scale);
    if (it == images.end()) it = images.emplace(scale, drawAll(scale)).first;
    return it->second;
}

std::vector<ImageSpec> specs() {
    std::vector<ImageSpec> all;
    for (const bmp::Size& size : bmp::kSizes) {
        all.push_back(ImageSpec{std::to_string(size.number), size.width, size.height, [size](QPainter& p, QSize) {
            const int scale = static_cast<int>(p.device()->devicePixelRatio());
            const std::map<int, QImage>& images = drawn(scale);
            const auto it = images.find(size.number);
            if (it == images.end() || it->second.deviceIndependentSize() != QSizeF(size.width, size.height)) {
                std::fprintf(stderr, "bitmap %d is not drawn at %d x %d\n", size.number, size.width, size.height);
                std::exit(1);
            }
            p.drawImage(0, 0, it->second);
        }});
    }
    return all;
}

const ImageFamily family("wlumora-panel", specs());

}  // namespace
}  // namespace imagegen
