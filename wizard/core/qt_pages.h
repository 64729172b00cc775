// The shared pages' windows; each binds its controls to its core and asks it what to do.
// Control object names are the pages' control names (Text1, ScanButton, ...).
#pragma once

#include <QDialog>
#include <QWidget>

#include <array>
#include <memory>

#include "ui/clock_timer.h"
#include "wizard/core/change_ip_page.h"
#include "wizard/core/id_page.h"
#include "wizard/core/qt_wizard.h"
#include "wizard/core/wait_operation.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ulvo::wizard {

// A rectangle with a border and a fill, behind a page's inputs.
class PanelShape : public QWidget {
public:
    PanelShape(QWidget* parent, uint32_t border, uint32_t fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t border_;
    uint32_t fill_;
};

// The form WaitDialog: a busy picture and a message while the operation runs.
class WaitDialog : public QDialog {
    Q_OBJECT
public:
    WaitDialog(WizardContext& context, QWidget* parent);
    const WaitOperation& operation() const { return operation_; }

public slots:
    void reject() override;  // no close box: Escape alone

private:
    void showPicture();
    void tick();

    WizardContext& context_;
    WaitOperation operation_;
    QLabel* image_ = nullptr;
    QLabel* label_ = nullptr;
    ui::ClockTimer timer_;
};

// The form APID.
class IdPageWindow : public QWidget {
    Q_OBJECT
public:
    explicit IdPageWindow(WizardContext& context);
    // The load; false when the program ends instead (the administrator check).
    bool load();
    IdPage& page() { return page_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void scan();

    WizardContext& context_;
    IdPage page_;
    QLineEdit* id_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* scan_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

// The form ChangeIP.
class ChangeIpWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChangeIpWindow(WizardContext& context);
    void load();
    ChangeIpPage& page() { return page_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showState(int changedBox);  // the core's state into the boxes
    void ok();
    void back();

    WizardContext& context_;
    ChangeIpPage page_;
    std::array<QLineEdit*, kOctetBoxes> octets_{};
    QPushButton* ok_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* help_ = nullptr;
    bool showing_ = false;
};

// Stands for the connection-mode page until the wizard brings its own: it shows what
// the scan found and ends the program when closed.
class ModePagePlaceholder : public QWidget {
public:
    explicit ModePagePlaceholder(WizardContext& context);
};

}  // namespace ulvo::wizard
