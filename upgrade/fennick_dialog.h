// Fennick's dialogs: the main dialog 102 and the tentative-address dialog 131, bound to the
// flow's core. UPGRADE runs the flow on a worker thread; its boxes, the tentative address
// and the progress come back to this window's thread, so the window stays responsive while
// the firmware is written.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/messages.h"
#include "ui/string_table.h"
#include "upgrade/upgrade_flow.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace fennick {

class WindowCalls;

namespace control {
constexpr int kDialog = 102;
constexpr int kUpgrade = 1;  // the OK button
constexpr int kCancel = 2;
constexpr int kProgress = 1000;
constexpr int kId = 1002;
constexpr int kPassword = 1003;
constexpr int kIdLabel = 1007;
constexpr int kPasswordLabel = 1008;
constexpr int kIntroduction = 1009;
constexpr int kHelp = 1012;
constexpr int kAboutCommand = 16;
constexpr int kAboutBox = 100;
constexpr int kAddressDialog = 131;
constexpr int kAddress = 1003;
constexpr int kAddressLabel = 1010;
constexpr int kAddressIntroduction = 1011;
}  // namespace control

// The lock that lets one instance run.
constexpr char kInstanceName[] = "Access Point Upload";
constexpr char kAddressPrefill[] = "192.168.0.1";
constexpr int kAddressLimit = 15;
constexpr char kHelpPage[] = "U040FRM.html";  // the dialog's page among the program's help pages
constexpr char kAboutText[] = "Fennick Version 3.83.0.2200";

// Dialog 131: the address an access point in its reset mode is to take.
class AddressDialog : public QDialog {
    Q_OBJECT
public:
    AddressDialog(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, QWidget* parent = nullptr);
    std::string address() const;

private:
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class FennickDialog : public QDialog {
    Q_OBJECT
public:
    FennickDialog(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, QWidget* parent = nullptr);
    ~FennickDialog() override;

    // Fills the ID from the card and the password with the default community.
    void initialize();
    bool upgradeRunning() const { return worker_ != nullptr; }

    // Asks for the tentative address; the address dialog unless a test puts another in.
    std::function<std::optional<std::string>()> askAddress;

    void showAbout();
    void showHelp();
    // The about box 100, not yet shown.
    std::unique_ptr<QDialog> aboutBox();

public slots:
    void reject() override;  // CANCEL, Escape and the close box

signals:
    void upgradeEnded(bool back, int exitCode);

private:
    friend class DialogHost;

    void build();
    void refreshUpgrade();
    void startUpgrade();
    void finishUpgrade(FlowEnd end);
    void setBusy(bool busy);
    QString qtext(int number) const;

    const ulvo::ui::StringTable& strings_;
    ulvo::ui::Messages& messages_;
    QLineEdit* id_ = nullptr;
    QLineEdit* password_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* upgrade_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
    std::unique_ptr<WindowCalls> calls_;
    QThread* worker_ = nullptr;
};

}  // namespace fennick
