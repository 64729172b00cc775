/*
 * Gives Qt's accessibility layer a view of owner-drawn windows: a factory wraps any widget that
 * also implements DrawnItems in a window interface, which hands out one child interface per drawn
 * item. Children hold only their index and reread the window's item list on every question, so a
 * name, value, rectangle or press reflects the latest list; an index past the list's end reads as
 * an empty, invisible item. Child interfaces are registered lazily with Qt and kept by index, so
 * the same index always yields the same interface until the window interface is destroyed.
 */
#include "panel/window/drawn_items.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <map>

namespace wlumora {
namespace {

class DrawnWindowAccessible;

// One item: read afresh from the window at each question, so a screen reader hears what is
// drawn now.
class DrawnItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // parent_ must outlive this child; the parent's destructor deletes every registered child.
    DrawnItemAccessible(DrawnWindowAccessible* parent, int index) : parent_(parent), index_(index) {}

    bool isValid() const override;
    // No QObject stands behind a drawn item, so Qt cannot track it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return item().role; }
    QAccessible::State state() const override {
        QAccessible::State s;
        // Shrinking the list makes the higher indexes invisible rather than deleting their
        // interfaces.
        s.invisible = !isValid();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The action interface is offered only to items with a press, so texts expose no actions.
        return type == QAccessible::ActionInterface && item().press ? static_cast<QAccessibleActionInterface*>(this)
                                                                     : nullptr;
    }

    QStringList actionNames() const override {
        return item().press ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // The item is fetched once so the press checked is the press called.
        const DrawnItem it = item();
        if (name == pressAction() && it.press) it.press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    DrawnItem item() const;

    DrawnWindowAccessible* parent_;
    int index_;
};

class DrawnWindowAccessible : public QAccessibleWidget {
public:
    DrawnWindowAccessible(QWidget* widget, const DrawnItems* items)
        : QAccessibleWidget(widget, QAccessible::Window), items_(items) {}
    ~DrawnWindowAccessible() override {
        // Each child was registered with Qt in child(), so it is deleted through Qt by its id
        // here.
        for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
    }

    // Once the widget is gone every query sees an empty list instead of calling into it.
    std::vector<DrawnItem> items() const { return isValid() ? items_->accessibleItems() : std::vector<DrawnItem>{}; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return items_->accessibleTitle();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(items().size()); }
    // Asking the same index again returns the interface registered the first time, which lets
    // indexOfChild find it by identity.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto found = children_.find(index);
        if (found == children_.end()) {
            auto* child = new DrawnItemAccessible(const_cast<DrawnWindowAccessible*>(this), index);
            found = children_.emplace(index, QAccessible::registerAccessibleInterface(child)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : children_) {
            if (QAccessible::accessibleInterface(id) == child) return index;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Qt passes screen coordinates; item rectangles are in the window's own.
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        const std::vector<DrawnItem> list = items();
        // The first item listed whose rectangle holds the point wins where items overlap.
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].rect.contains(at)) return child(static_cast<int>(i));
        }
        return nullptr;
    }
    QWidget* drawnWidget() const { return widget(); }

private:
    const DrawnItems* items_;
    mutable std::map<int, QAccessible::Id> children_;
};

bool DrawnItemAccessible::isValid() const { return parent_->isValid() && index_ < parent_->childCount(); }
QWindow* DrawnItemAccessible::window() const { return parent_->window(); }
QAccessibleInterface* DrawnItemAccessible::parent() const { return parent_; }

DrawnItem DrawnItemAccessible::item() const {
    const std::vector<DrawnItem> list = parent_->items();
    return index_ < static_cast<int>(list.size()) ? list[index_] : DrawnItem{};
}

QString DrawnItemAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name: return item().name;
    case QAccessible::Value: return item().value;
    default: return {};
    }
}

QRect DrawnItemAccessible::rect() const {
    const QRect r = item().rect;
    // Only the top-left corner is mapped; the size is kept as drawn.
    return QRect(parent_->drawnWidget()->mapToGlobal(r.topLeft()), r.size());
}

QAccessibleInterface* drawnItemsFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Widgets that are not DrawnItems get nullptr, leaving them to Qt's other factories.
    const auto* items = dynamic_cast<const DrawnItems*>(widget);
    return items == nullptr ? nullptr : new DrawnWindowAccessible(widget, items);
}

}  // namespace

void installDrawnItemsAccessibility() {
    // A function-local static runs its initialiser once, so repeated calls from each window kind
    // install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(drawnItemsFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace wlumora
