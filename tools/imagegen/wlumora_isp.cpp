// The ISP list window's pictures: its background, the title with a telephone, the rule,
// the help and close glyphs, the rows by state (empty, stored, in use; hot and selected)
// and the Select, Add and Delete buttons.
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>

#include "tools/imagegen/image_family.h"

namespace imagegen {
namespace {

const QColor kText(0x1e, 0xe2, 0xff);    // the window's text colour
const QColor kFace(0x17, 0x17, 0x17);    // its background
// Frames the background, the rows and the buttons; kHot takes its place and the text's in hot
// states.
const QColor kEdge(0x3c, 0x5a, 0x78);
const QColor kHot(0x7f, 0xf0, 0xff);
const QColor kSelected(0x1e, 0x4a, 0x6e);
const QColor kInUse(0x4c, 0xd6, 0x7a);

// The size is set in pixels, so text follows the picture's units and is drawn anew at scale 2.
QFont pictureFont(int pixels, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A vertical gradient ending in kFace, then a 1-unit border; the 0.5 offset puts the antialiased
// line on pixel centres so it fills just the outer row and column at scale 1.
void background(QPainter& p, QSize size) {
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, QColor(0x24, 0x2a, 0x30));
    fill.setColorAt(1, kFace);
    p.fillRect(QRect(QPoint(0, 0), size), fill);
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
}

// A telephone handset over its base, in a box of the given height at x.
void telephone(QPainter& p, double x, double height, QColor colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath handset;
    // The handset is a rounded bar 1.1 heights wide, above a trapezoid base that runs from 0.35 of
    // the height to the bottom.
    handset.addRoundedRect(QRectF(x, 1, height * 1.1, height * 0.3), 1.5, 1.5);
    p.drawPath(handset);
    QPainterPath base;
    base.moveTo(x + height * 0.25, height * 0.35);
    base.lineTo(x + height * 0.85, height * 0.35);
    base.lineTo(x + height * 1.05, height - 1);
    base.lineTo(x + height * 0.05, height - 1);
    base.closeSubpath();
    p.drawPath(base);
    // The dial is painted in kFace over the base rather than cut out: in the 13-unit title it sits
    // at (8.15, 8.84) with radius 1.82.
    p.setBrush(kFace);
    p.drawEllipse(QPointF(x + height * 0.55, height * 0.68), height * 0.14, height * 0.14);
}

void title(QPainter& p, QSize size) {
    // The telephone fills the 13-unit height and so ends at x 15.3, which is why the words start
    // at x 20.
    telephone(p, 1, size.height(), kText);
    p.setFont(pictureFont(11, true));
    p.setPen(kText);
    p.drawText(QRect(20, 0, size.width() - 20, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("ISP List"));
}

void rule(QPainter& p, QSize size) {
    // Faint (alpha 40) at both ends and full kText in the middle, across the 169 x 1 picture.
    QLinearGradient line(0, 0, size.width(), 0);
    line.setColorAt(0, QColor(kText.red(), kText.green(), kText.blue(), 40));
    line.setColorAt(0.5, kText);
    line.setColorAt(1, QColor(kText.red(), kText.green(), kText.blue(), 40));
    p.fillRect(QRect(QPoint(0, 0), size), line);
}

// The 7 x 7 glyphs of the help and close buttons.
void helpGlyph(QPainter& p, QSize, bool hot) {
    // Drawn at fixed coordinates inside 7 x 7, so the size goes unused: a hook of two curves and a
    // dot below it.
    p.setPen(QPen(hot ? kHot : kText, 1.2));
    QPainterPath mark;
    mark.moveTo(1.5, 2.2);
    mark.cubicTo(1.5, -0.2, 5.5, -0.2, 5.5, 2.0);
    mark.cubicTo(5.5, 3.3, 3.5, 3.3, 3.5, 4.6);
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(hot ? kHot : kText);
    p.drawRect(QRectF(3, 5.8, 1.1, 1.1));
}

void closeGlyph(QPainter& p, QSize, bool hot) {
    // Corner to corner from 1 to 6, with round caps.
    p.setPen(QPen(hot ? kHot : kText, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1, 1), QPointF(6, 6));
    p.drawLine(QPointF(1, 6), QPointF(6, 1));
}

enum class RowKind { kEmpty, kStored, kInUse };

// A row: a frame, a marker left of where the name is written (x 19 of the row), and the
// lighter face of a selected row or the brighter edge of a hot one.
void row(QPainter& p, QSize size, RowKind kind, bool hot, bool selected) {
    const QRectF box(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    // Empty rows keep a dim edge whatever hot says; the others take kHot when hot and kEdge
    // otherwise.
    p.setPen(QPen(kind == RowKind::kEmpty ? QColor(0x2c, 0x34, 0x3c) : hot ? kHot : kEdge, 1));
    p.setBrush(selected ? kSelected : QColor(0x1c, 0x22, 0x28));
    p.drawRoundedRect(box, 2, 2);
    // An empty row is only its frame, without a marker.
    if (kind == RowKind::kEmpty) return;
    // x 9.5 lies left of the name at x 19; y is half the height, 7.5 in a 15-unit row.
    const QPointF marker(9.5, size.height() / 2.0);
    p.setPen(Qt::NoPen);
    // A row in use gets a larger kInUse disc with a translucent highlight up and left; a stored
    // row gets a small dot.
    if (kind == RowKind::kInUse) {
        p.setBrush(kInUse);
        p.drawEllipse(marker, 3.5, 3.5);
        p.setBrush(QColor(255, 255, 255, 120));
        p.drawEllipse(marker + QPointF(-1, -1), 1.2, 1.2);
    } else {
        p.setBrush(hot ? kHot : kText);
        p.drawEllipse(marker, 2, 2);
    }
}

// A vertical gradient face that is brighter when hot, with the label centred in bold 9 px, white
// when hot.
void button(QPainter& p, QSize size, const char* label, bool hot) {
    const QRectF box(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient face(0, 0, 0, size.height());
    face.setColorAt(0, hot ? QColor(0x2e, 0x6e, 0x96) : QColor(0x2a, 0x3c, 0x4e));
    face.setColorAt(1, hot ? QColor(0x1a, 0x44, 0x60) : QColor(0x18, 0x22, 0x2c));
    p.setPen(QPen(hot ? kHot : kEdge, 1));
    p.setBrush(face);
    p.drawRoundedRect(box, 3, 3);
    p.setFont(pictureFont(9, true));
    p.setPen(hot ? QColor(Qt::white) : kText);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::fromLatin1(label));
}

// Captures by value, so each lambda keeps its own kind and states after the call returns; every
// row is 95 x 15.
ImageSpec rowSpec(int number, RowKind kind, bool hot, bool selected) {
    return {std::to_string(number), 95, 15,
            [=](QPainter& p, QSize size) { row(p, size, kind, hot, selected); }};
}

// Only the label pointer is kept, so it must outlive the family; the literals given here do.
ImageSpec buttonSpec(int number, const char* label, bool hot) {
    return {std::to_string(number), 45, 15, [=](QPainter& p, QSize size) { button(p, size, label, hot); }};
}

// Each name is the picture's resource number; the empty row has a single picture, and the stored
// row none that is both hot and selected.
const ImageFamily family("wlumora-isp", {
    {"229", 180, 95, background},
    {"227", 145, 13, title},
    {"223", 169, 1, rule},
    {"212", 7, 7, [](QPainter& p, QSize s) { helpGlyph(p, s, false); }},
    {"213", 7, 7, [](QPainter& p, QSize s) { helpGlyph(p, s, true); }},
    {"210", 7, 7, [](QPainter& p, QSize s) { closeGlyph(p, s, false); }},
    {"211", 7, 7, [](QPainter& p, QSize s) { closeGlyph(p, s, true); }},
    rowSpec(178, RowKind::kInUse, false, false),
    rowSpec(179, RowKind::kInUse, true, false),
    rowSpec(180, RowKind::kInUse, false, true),
    rowSpec(181, RowKind::kInUse, true, true),
    rowSpec(182, RowKind::kStored, false, false),
    rowSpec(183, RowKind::kStored, true, false),
    rowSpec(184, RowKind::kStored, false, true),
    rowSpec(185, RowKind::kEmpty, false, false),
    buttonSpec(188, "Select", false),
    buttonSpec(189, "Select", true),
    buttonSpec(176, "Add", false),
    buttonSpec(177, "Add", true),
    buttonSpec(186, "Delete", false),
    buttonSpec(187, "Delete", true),
});

}  // namespace
}  // namespace imagegen
