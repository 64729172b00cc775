// The shared folder's windows: the settings dialog, the send confirmation, the notice that
// lists the folders of a drop, and the panel's dialogs for the feature (Save As, opening the
// shared folder) as the panel gives them to the feature's core.
#pragma once

#include <QDialog>
#include <QPoint>

#include "panel/share/vendelo_parts.h"
#include "panel/share/vendelo_settings.h"
#include "ui/string_table.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace wlumora::share {

// Control identifiers of the dialogs (their widgets' object names).
namespace control {
constexpr int kSetupDialog = 221;
constexpr int kEnable = 1025;
constexpr int kOverwrite = 1018;
constexpr int kSaveDifferent = 1030;
constexpr int kFolder = 1026;
constexpr int kBrowse = 1032;
constexpr int kConfirm = 1031;
constexpr int kConfirmDialog = 217;
constexpr int kConfirmIcon = 1016;
constexpr int kRecipient = 1014;
constexpr int kItemsFolder = 1015;
constexpr int kFileList = 1013;
constexpr int kNoticeDialog = 237;
constexpr int kNoticeMessage = 1046;
constexpr int kNoticeList = 1048;
}  // namespace control

// Texts of the windows that carry no number of their own in the panel's table.
namespace text {
constexpr int kSetupCaption = 61950;
constexpr int kTo = 61951;
constexpr int kNoticeCaption = 61952;
constexpr int kOk = 61953;
}  // namespace text

class VendeloSetupDialog : public QDialog {
    Q_OBJECT

public:
    VendeloSetupDialog(VendeloSetupForm& form, const ulvo::ui::StringTable& strings, QWidget* parent = nullptr);

private:
    void showDetailsEnabled();
    void browse();
    void accept() override;

    VendeloSetupForm& form_;
    const ulvo::ui::StringTable& strings_;
    QCheckBox* enable_;
    QCheckBox* confirm_;
    QRadioButton* overwrite_;
    QRadioButton* saveDifferent_;
    QLineEdit* folder_;
    QPushButton* browse_;
};

// No caption: the client area drags it.
class SendConfirmDialog : public QDialog {
    Q_OBJECT

public:
    SendConfirmDialog(const SendConfirmation& confirmation, const ulvo::ui::StringTable& strings,
                      QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint dragStart_;
};

class FileListNoticeDialog : public QDialog {
    Q_OBJECT

public:
    FileListNoticeDialog(int messageNumber, const std::string& list, const ulvo::ui::StringTable& strings,
                         QWidget* parent = nullptr);
};

// The recipient as it shows: the confirmation doubles every "&" so that none marks an
// access key; a label without access keys shows each pair as one.
QString recipientText(const std::string& recipient);

class QtVendeloDialogs : public VendeloDialogs {
public:
    QtVendeloDialogs(const ulvo::ui::StringTable& strings, QWidget* owner = nullptr) : strings_(strings), owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    bool confirmSend(const SendConfirmation& confirmation) override;
    void folderNotice(int messageNumber, const std::string& list) override;
    std::optional<std::filesystem::path> saveAs(const std::filesystem::path& folder, const std::string& name,
                                                const std::string& defaultExtension) override;
    bool setup(const VendeloPlace& place) override;
    void openFolder(const std::filesystem::path& folder) override;
    void bringToFront() override;
    void waitCursor(bool shown) override;

private:
    const ulvo::ui::StringTable& strings_;
    QWidget* owner_;
};

}  // namespace wlumora::share
