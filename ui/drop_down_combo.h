// An editable combo box that reports its list the way the suite's dialogs expect it: it
// tells before its list drops down (so the list can be filled afresh), when the user picks
// an item, and when the list closes without a pick (once the event loop has run). Its list
// is kept sorted. Its items are texts from outside: each holds its bytes, and a pick puts
// those very bytes into the edit part (ui/qt_text.h's setAnsiText), not its view encoded
// again.
#pragma once

#include <QComboBox>

#include <vector>

#include "ui/qt_text.h"

namespace ulvo::ui {

class Messages;

class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    // The edit part is a TextBox (ui/text_box.h) that beeps through messages.
    explicit DropDownComboBox(Messages& messages, QWidget* parent = nullptr);

    // Replaces the list, sorted by what the items show without regard to case; the edit
    // text stays.
    void setItems(std::vector<AnsiText> items);
    void setItems(const std::vector<std::string>& bytes);
    // The bytes item index holds.
    std::string itemBytes(int index) const;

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
