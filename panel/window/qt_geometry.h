// The panel's own rectangles and points, to and from Qt's, for the widgets that draw from
// the geometry tables and hit-test the mouse against them.
#pragma once

#include <QMouseEvent>
#include <QRect>

#include "panel/window/geometry.h"

namespace wlumora {

inline QRect qrect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }
inline Rect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
inline Point at(const QPointF& position) {
    const QPoint p = position.toPoint();
    return {p.x(), p.y()};
}
inline Point at(const QMouseEvent* event) { return at(event->position()); }

}  // namespace wlumora
