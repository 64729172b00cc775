// The wizards' wait dialog: twelve frames of its busy animation (a ring of dots whose
// bright dot walks round once in twelve frames) and the closing picture (13).
#include <QPainterPath>

#include <cmath>

#include "tools/imagegen/image_family.h"

namespace imagegen {
namespace {

constexpr int kSize = 33;
constexpr int kFrames = 12;
const QColor kBright(0x00, 0x6a, 0x8a);  // the pages' panel border
const QColor kDim(0xab, 0xb7, 0xba);     // the pages' panel fill

void busyFrame(QPainter& p, QSize size, int frame) {
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const double ring = size.width() * 0.36;
    for (int dot = 0; dot < kFrames; ++dot) {
        const double angle = (dot * 30.0 - 90.0) * M_PI / 180.0;
        // The dots behind the bright one fade, as a trail.
        const int behind = (frame - dot + kFrames) % kFrames;
        QColor colour = behind == 0 ? kBright : kDim;
        if (behind > 0 && behind < 4) colour = QColor::fromRgbF(
            (kBright.redF() * (4 - behind) + kDim.redF() * behind) / 4,
            (kBright.greenF() * (4 - behind) + kDim.greenF() * behind) / 4,
            (kBright.blueF() * (4 - behind) + kDim.blueF() * behind) / 4);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const double radius = behind == 0 ? 3.2 : 2.4;
        p.drawEllipse(centre + QPointF(std::cos(angle) * ring, std::sin(angle) * ring), radius, radius);
    }
}

// A door standing open with an arrow leaving through it.
void closingPicture(QPainter& p, QSize size) {
    const double w = size.width();
    p.setPen(QPen(kBright, 2));
    p.setBrush(kDim);
    p.drawRect(QRectF(w * 0.18, w * 0.12, w * 0.42, w * 0.76));
    QPainterPath door;
    door.moveTo(w * 0.18, w * 0.12);
    door.lineTo(w * 0.40, w * 0.22);
    door.lineTo(w * 0.40, w * 0.96);
    door.lineTo(w * 0.18, w * 0.88);
    door.closeSubpath();
    p.setBrush(kBright);
    p.drawPath(door);
    p.setPen(QPen(kBright, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(w * 0.55, w * 0.5), QPointF(w * 0.92, w * 0.5));
    p.drawLine(QPointF(w * 0.80, w * 0.38), QPointF(w * 0.92, w * 0.5));
    p.drawLine(QPointF(w * 0.80, w * 0.62), QPointF(w * 0.92, w * 0.5));
}

std::vector<ImageSpec> pictures() {
    std::vector<ImageSpec> specs;
    for (int frame = 0; frame < kFrames; ++frame) {
        specs.push_back({std::to_string(frame + 1), kSize, kSize,
                         [frame](QPainter& p, QSize size) { busyFrame(p, size, frame); }});
    }
    specs.push_back({"13", kSize, kSize, closingPicture});
    return specs;
}

const ImageFamily family("wizard-wait", pictures());

}  // namespace
}  // namespace imagegen
