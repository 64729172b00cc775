// An editable combo box that reports its list the way the suite's dialogs expect it: it
// tells before its list drops down (so the list can be filled afresh), when the user picks
// an item, and when the list closes without a pick (once the event loop has run). Its list
// is kept sorted.
#pragma once

#include <QComboBox>
#include <QStringList>

namespace ulvo::ui {

class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget* parent = nullptr);

    // Replaces the list, sorted without regard to case; the edit text stays.
    void setItems(QStringList items);

    void showPopup() override;
    void hidePopup() override;

signals:
    void droppingDown();
    void selectionChanged();
    void selectionCancelled();

private:
    bool picked_ = false;
    bool open_ = false;
};

}  // namespace ulvo::ui
