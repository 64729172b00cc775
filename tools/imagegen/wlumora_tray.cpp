// The status panel's tray icons: the link (Poor, Acceptable, Good, Out of Range, No Card),
// the modem (idle, dialling, connected), peer to peer, and the program's own icon.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "tools/imagegen/image_family.h"

namespace imagegen {
namespace {

// The default edge of each square icon; the program's icon passes 128 instead. Every shape below
// is placed as a fraction of the width, so the same code serves both sizes.
constexpr int kSize = 64;

// Besides the first lit arc, this orange also colours the handset while dialling, and kLitGood the
// connected handset and its badge.
const QColor kLitPoor(0xf2, 0x9b, 0x30);
const QColor kLitAcceptable(0xf0, 0xd8, 0x40);
const QColor kLitGood(0x4c, 0xd6, 0x7a);
const QColor kUnlit(0x46, 0x58, 0x70);
const QColor kBrand(0x1e, 0xe2, 0xff);  // the panel's text colour

// The rounded tile every icon sits on, lit from above.
void tile(QPainter& p, QSize size, QColor top, QColor bottom) {
    // An inset of 1.5 keeps the 1.5-wide outline inside the image. At 64 the rectangle runs from
    // 1.5 to 62.5, and its stroke from 0.75 to 63.25.
    const QRectF r(1.5, 1.5, size.width() - 3.0, size.height() - 3.0);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.5));
    p.setBrush(fill);
    // The corner radius grows with the icon: 12.8 at 64, 25.6 at 128.
    const double radius = size.width() * 0.2;
    p.drawRoundedRect(r, radius, radius);
    // A soft sheen on the upper half.
    QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 60));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    // The sheen sits 2 inside the tile and covers half its height, with a radius 2 smaller so its
    // corners follow the tile's. At 64 it is 57 by 30.5 from 3.5, 3.5.
    p.drawRoundedRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() / 2), radius - 2, radius - 2);
}

// The signal fan: a dot and three arcs above it, the first `lit` of them in colour.
void signalFan(QPainter& p, QSize size, int lit, QColor colour) {
    const double w = size.width();
    // The fan's centre sits low so the arcs above it fit on the tile.
    const QPointF base(w / 2, size.height() * 0.74);
    p.setPen(Qt::NoPen);
    // The dot is coloured whenever any arc is lit, so lit 0 leaves the whole fan unlit.
    p.setBrush(lit > 0 ? colour : kUnlit);
    p.drawEllipse(base, w * 0.075, w * 0.075);
    for (int arc = 1; arc <= 3; ++arc) {
        // At 64 the radii are 15.36, 23.68 and 32, drawn with a pen 5.44 wide. The outer arc's top
        // comes to y 15.36.
        const double radius = w * (0.12 + 0.13 * arc);
        QPen pen(arc <= lit ? colour : kUnlit, w * 0.085, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt takes arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 45 and spanning 90 gives the upper quarter, centred on straight up.
        p.drawArc(QRectF(base.x() - radius, base.y() - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
    }
}

// A round badge in the lower right corner with a white cross.
void crossBadge(QPainter& p, QSize size) {
    const double w = size.width();
    // The badge overlaps the lower right of the fan. At 64 its centre is 48.64, 48.64 and its
    // radius 10.88.
    const QPointF c(w * 0.76, size.height() * 0.76);
    const double r = w * 0.17;
    p.setPen(QPen(QColor(40, 0, 0), w * 0.03));
    p.setBrush(QColor(0xe0, 0x3a, 0x3a));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, w * 0.055, Qt::SolidLine, Qt::RoundCap));
    // The cross arms reach 0.45 of the radius from the centre, about 4.9 at 64.
    const double d = r * 0.45;
    p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
    p.drawLine(QPointF(c.x() - d, c.y() + d), QPointF(c.x() + d, c.y() - d));
}

void wireless(QPainter& p, QSize size, int lit, QColor colour) {
    tile(p, size, QColor(0x27, 0x40, 0x60), QColor(0x0e, 0x1a, 0x2a));
    signalFan(p, size, lit, colour);
}

void outOfRange(QPainter& p, QSize size) {
    tile(p, size, QColor(0x27, 0x40, 0x60), QColor(0x0e, 0x1a, 0x2a));
    // With no arc lit, the colour passed here is not used.
    signalFan(p, size, 0, kUnlit);
    crossBadge(p, size);
}

// No card: an empty PC card slot, struck through.
void noCard(QPainter& p, QSize size) {
    tile(p, size, QColor(0x4a, 0x4a, 0x4e), QColor(0x22, 0x22, 0x25));
    const double w = size.width();
    // The card's vertical placement is also taken from the width, which works because icon()
    // always makes square images.
    const QRectF card(w * 0.22, w * 0.3, w * 0.56, w * 0.4);
    p.setPen(QPen(QColor(0xb8, 0xbc, 0xc4), w * 0.05));
    p.setBrush(QColor(0x30, 0x30, 0x34));
    p.drawRoundedRect(card, w * 0.05, w * 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb8, 0xbc, 0xc4));
    for (int pin = 0; pin < 5; ++pin) {
        // The five pins start at 0.06 of the width and step 0.095. The last ends at 0.49 of the
        // width, inside the card's 0.56.
        p.drawRect(QRectF(card.left() + w * (0.06 + pin * 0.095), card.bottom() - w * 0.1, w * 0.05, w * 0.06));
    }
    p.setPen(QPen(QColor(0xe0, 0x3a, 0x3a), w * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w * 0.2, w * 0.8), QPointF(w * 0.8, w * 0.2));
}

// Two computers talking to each other directly.
void peerToPeer(QPainter& p, QSize size) {
    tile(p, size, QColor(0x1f, 0x55, 0x66), QColor(0x0b, 0x27, 0x30));
    const double w = size.width();
    // Each stand is 0.03 wider than the screen on either side (0.26 + 2 × 0.03 = 0.32), so it sits
    // centred under the screen.
    auto computer = [&](double x) {
        const QRectF screen(x, w * 0.46, w * 0.26, w * 0.19);
        p.setPen(QPen(QColor(0xdc, 0xf4, 0xff), w * 0.035));
        p.setBrush(QColor(0x14, 0x3c, 0x4a));
        p.drawRoundedRect(screen, w * 0.02, w * 0.02);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xdc, 0xf4, 0xff));
        p.drawRoundedRect(QRectF(x - w * 0.03, screen.bottom() + w * 0.04, w * 0.32, w * 0.06), w * 0.02, w * 0.02);
    };
    // Screens at 0.1 and 0.64 end at 0.36 and 0.9, mirroring each other about the middle.
    computer(w * 0.1);
    computer(w * 0.64);
    QPen wave(kBrand, w * 0.05, Qt::SolidLine, Qt::RoundCap);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    for (int arc = 0; arc < 2; ++arc) {
        // Two arcs, of radius 0.14 and 0.24, span 60 to 120 degrees around the icon's centre,
        // rising over the gap between the screens.
        const double radius = w * (0.14 + 0.1 * arc);
        const QPointF c(w / 2, w * 0.5);
        p.drawArc(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 60 * 16, 60 * 16);
    }
}

// A telephone handset, tilted, in colour.
void handset(QPainter& p, QSize size, QColor colour) {
    const double w = size.width();
    // save and restore keep the translation and rotation from reaching whatever the caller draws
    // afterwards, such as the dialling dots and the connected badge.
    p.save();
    p.translate(w * 0.47, w * 0.5);
    // With y pointing down, a negative angle turns the handset counterclockwise on screen.
    p.rotate(-35);
    QPainterPath grip;
    grip.moveTo(-w * 0.27, -w * 0.02);
    grip.cubicTo(-w * 0.15, -w * 0.16, w * 0.15, -w * 0.16, w * 0.27, -w * 0.02);
    p.setPen(QPen(colour, w * 0.11, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(grip);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-w * 0.36, -w * 0.05, w * 0.2, w * 0.15), w * 0.05, w * 0.05);
    p.drawRoundedRect(QRectF(w * 0.16, -w * 0.05, w * 0.2, w * 0.15), w * 0.05, w * 0.05);
    p.restore();
}

void modemIdle(QPainter& p, QSize size) {
    tile(p, size, QColor(0x3a, 0x3f, 0x48), QColor(0x1a, 0x1d, 0x22));
    handset(p, size, QColor(0xc8, 0xcc, 0xd4));
}

void modemDialling(QPainter& p, QSize size) {
    tile(p, size, QColor(0x4d, 0x3c, 0x1c), QColor(0x24, 0x1a, 0x0a));
    handset(p, size, kLitPoor);
    const double w = size.width();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xe0, 0x90));
    // Three dots lie at 0.36, 0.50 and 0.64 of the width, below the handset.
    for (int dot = 0; dot < 3; ++dot) p.drawEllipse(QPointF(w * (0.36 + dot * 0.14), w * 0.8), w * 0.045, w * 0.045);
}

void modemConnected(QPainter& p, QSize size) {
    tile(p, size, QColor(0x1c, 0x4a, 0x2c), QColor(0x0a, 0x24, 0x12));
    handset(p, size, kLitGood);
    const double w = size.width();
    // The line is up: a lit link badge.
    const QPointF c(w * 0.76, w * 0.76);
    p.setPen(QPen(QColor(0, 40, 10), w * 0.03));
    p.setBrush(kLitGood);
    p.drawEllipse(c, w * 0.16, w * 0.16);
    p.setPen(QPen(Qt::white, w * 0.055, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(c.x() - w * 0.07, c.y());
    tick.lineTo(c.x() - w * 0.015, c.y() + w * 0.055);
    tick.lineTo(c.x() + w * 0.08, c.y() - w * 0.06);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// The program: the signal fan in the panel's own light blue with a glow behind it.
void program(QPainter& p, QSize size) {
    tile(p, size, QColor(0x20, 0x3a, 0x5c), QColor(0x08, 0x10, 0x1c));
    const double w = size.width();
    // The glow is centred near the fan's base at 0.74, so the light sits behind the dot and the
    // inner arcs.
    QRadialGradient glow(QPointF(w / 2, w * 0.7), w * 0.5);
    glow.setColorAt(0, QColor(0x1e, 0xe2, 0xff, 90));
    glow.setColorAt(1, QColor(0x1e, 0xe2, 0xff, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(w / 2, w * 0.7), w * 0.5, w * 0.5);
    signalFan(p, size, 3, kBrand);
}

// The name becomes the image's identifier, and width and height are both set to size.
ImageSpec icon(const char* name, std::function<void(QPainter&, QSize)> draw, int size = kSize) {
    return ImageSpec{name, size, size, std::move(draw)};
}

// The status icons are named by number and the program's icon by name, at 128 rather than the
// default 64.
const ImageFamily family("wlumora-tray", {
    icon("133", [](QPainter& p, QSize s) { wireless(p, s, 1, kLitPoor); }),
    icon("134", [](QPainter& p, QSize s) { wireless(p, s, 2, kLitAcceptable); }),
    icon("135", [](QPainter& p, QSize s) { wireless(p, s, 3, kLitGood); }),
    icon("136", outOfRange),
    icon("137", noCard),
    icon("130", modemIdle),
    icon("131", modemDialling),
    icon("132", modemConnected),
    icon("215", peerToPeer),
    icon("wlumora", program, 128),
});

}  // namespace
}  // namespace imagegen
