// Brissa's dialog 102: the controls of the registration, bound to its core.
#pragma once

#include <QDialog>

#include "firstrun/registration.h"
#include "ui/string_table.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ulvo::ui {
class DropDownComboBox;
}

namespace brissa {

class BrissaDialog : public QDialog {
    Q_OBJECT
public:
    BrissaDialog(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, QWidget* parent = nullptr);

    // The dialog's start, before it shows.
    Registration::Start initialize();
    Registration& registration() { return registration_; }

public slots:
    void accept() override;  // OK
    void reject() override;  // SKIP, Escape and the close box

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showFieldTexts();
    void refreshOk();
    void showAbout();
    QString qtext(int number) const;
    int dialogUnitsX(int units) const;

    const ulvo::ui::StringTable& strings_;
    ulvo::ui::Messages& messages_;
    Registration registration_;
    QLineEdit* nickname_ = nullptr;
    ulvo::ui::DropDownComboBox* networkName_ = nullptr;
    QLineEdit* key_ = nullptr;
    QLabel* help_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* skip_ = nullptr;
};

}  // namespace brissa
