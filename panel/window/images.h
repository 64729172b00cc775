// What the panel and the Tool Box draw with: their bitmaps, colours and font.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>

namespace wlumora {

// The generated bitmap of that resource number (tools/imagegen/wlumora_panel.cpp) for a
// canvas at that scale (above 1 the one drawn at 2, device pixel ratio 2); a null image
// when there is none (its layer is then left undrawn).
const QImage& bitmap(int number, qreal scale = 1);
// The program's icon (the about box and the wait dialog show it).
QIcon programIcon();

// The panel's colours.
inline const QColor kBackgroundColour{0x17, 0x17, 0x17};
inline const QColor kTextColour{0x1E, 0xE2, 0xFF};       // light blue
inline const QColor kHighlightColour{0xFD, 0xF6, 0x66};  // yellow
inline const QColor kDetailColour{0xFF, 0xFF, 0xFF};

// The font of the panel and the Tool Box: a plain sans serif face of ten pixels, or a
// Japanese Gothic face of twelve.
QFont panelFont(bool japanese);

}  // namespace wlumora
