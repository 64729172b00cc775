// Dialog 224, the ISP dialog: the controls of one ISP entry bound to its core (isp_dialog.h).
// Its results are the core's: 1 after SAVE or CONNECT, 2 after CANCEL (Escape, the close
// box), 0 when the panel ends it from outside.
#pragma once

#include <QDialog>

#include <array>

#include "panel/isp/isp_dialog.h"
#include "ui/string_table.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ulvo::ui {
class ClockTimer;
}

namespace wlumora::isp {

class IspDialogView : public QDialog {
    Q_OBJECT
public:
    IspDialogView(IspDialog& dialog, const ulvo::ui::StringTable& strings, QWidget* parent = nullptr);

    IspDialog& dialog() { return dialog_; }

public slots:
    void reject() override;  // CANCEL

private:
    void build();
    void showFields();
    void refreshButtons();
    void save();
    void connectStep();
    bool eventFilter(QObject* watched, QEvent* event) override;

    IspDialog& dialog_;
    const ulvo::ui::StringTable& strings_;
    std::array<QLineEdit*, kFieldCount> edits_{};
    QCheckBox* savePassword_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ulvo::ui::ClockTimer* searchTimer_ = nullptr;
};

}  // namespace wlumora::isp
