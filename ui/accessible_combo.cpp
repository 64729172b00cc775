// A drop-down box as a screen reader hears it in every program of the suite: named by its
// label (its accessible name, else the label whose buddy it is), its value the item it
// shows. Qt's own interface for a QComboBox gives the shown item as the name on Linux,
// leaving the label to the "labelled by" relation, so a reader speaks "11" for the channel
// box instead of "Channel".
//
// Linked into each program with the suite's style (ui/CMakeLists.txt). Qt's own factory for
// its widgets is installed after the application's start-up functions and asked before
// those installed earlier, so this one is installed once the event loop runs, and at the
// latest when a dialog names its first control (labelControl).
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "ui/dialog_support.h"

namespace {

class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(object()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && box()->view() != nullptr) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() != nullptr && box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* namedComboBoxes(const QString&, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    return box == nullptr ? nullptr : new NamedComboBox(box);
}

void installSoon() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { ulvo::ui::nameComboBoxesByLabel(); });
}

}  // namespace

namespace ulvo::ui {

void nameComboBoxesByLabel() {
    // Asked after the factories installed before it: taken out and put back last.
    QAccessible::removeFactory(namedComboBoxes);
    QAccessible::installFactory(namedComboBoxes);
}

}  // namespace ulvo::ui

Q_COREAPP_STARTUP_FUNCTION(installSoon)
