// What an owner-drawn window (the panel, its Tool Box, the ISP list) draws, given to screen
// readers: the window lists its items (texts, states, buttons) with the words it draws, and
// an accessible interface of its own gives them to Qt's accessibility layer (AT-SPI on
// Linux), each with its role, name, place and, for a button, its press.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace wlumora {

struct DrawnItem {
    QAccessible::Role role = QAccessible::StaticText;
    QString name;
    QString value;
    QRect rect;                  // in the window's coordinates
    std::function<void()> press;  // a button's action; empty for a text
};

// An owner-drawn window lists its items as they are drawn now.
class DrawnItems {
public:
    virtual ~DrawnItems() = default;
    virtual QString accessibleTitle() const = 0;
    virtual std::vector<DrawnItem> accessibleItems() const = 0;
};

// Makes Qt's accessibility layer ask every QWidget that is also DrawnItems for its items.
// Installed once; the first window of each kind calls it.
void installDrawnItemsAccessibility();

}  // namespace wlumora
