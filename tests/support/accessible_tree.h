// A window as a screen reader finds it: Qt's accessibility layer (what the AT-SPI bridge
// serves on Linux) walked from the window down, each element with its role, name and value.
#pragma once

#include <QAccessible>
#include <QWidget>

#include <string>
#include <vector>

namespace ulvo::test {

struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    std::string value;
    std::string objectName;  // of the widget behind it; empty for a drawn item
    QAccessibleInterface* iface = nullptr;
};

inline void collectAccessible(QAccessibleInterface* iface, std::vector<AccessibleNode>& out) {
    if (iface == nullptr || !iface->isValid() || iface->state().invisible) return;
    out.push_back({iface->role(), iface->text(QAccessible::Name).toStdString(),
                   iface->text(QAccessible::Value).toStdString(),
                   iface->object() == nullptr ? std::string() : iface->object()->objectName().toStdString(), iface});
    for (int i = 0; i < iface->childCount(); ++i) collectAccessible(iface->child(i), out);
}

// Every shown element below the window, the window's own first.
inline std::vector<AccessibleNode> accessibleTree(QWidget* window) {
    std::vector<AccessibleNode> out;
    collectAccessible(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// The controls a user acts on (boxes, buttons, checks, lists, bars) that a screen reader could
// not say what they are for: no name, or a box named by the value it holds.
inline std::vector<std::string> unnamedControls(QWidget* window) {
    std::vector<std::string> out;
    for (const AccessibleNode& n : accessibleTree(window)) {
        switch (n.role) {
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PushButton:
        case QAccessible::ProgressBar:
        case QAccessible::Slider:
            break;
        default: continue;
        }
        const bool byValue = !n.value.empty() && n.name == n.value && n.role != QAccessible::PushButton;
        if (n.name.empty() || byValue) {
            out.push_back(n.objectName + " (role " + std::to_string(n.role) + ", name '" + n.name + "', value '" +
                          n.value + "')");
        }
    }
    return out;
}

}  // namespace ulvo::test
