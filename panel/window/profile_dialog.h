// The profile dialog (172) and the wait dialog (214) that stays on top while CONNECT
// switches the card.
#pragma once

#include <QDialog>

#include <memory>

#include "panel/window/profile_editor.h"
#include "panel/window/profile_switch.h"
#include "ui/string_table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ulvo::ui {
class DropDownComboBox;
}

namespace wlumora {

class ProfileDialog : public QDialog {
    Q_OBJECT
public:
    ProfileDialog(ProfileOwner& owner, ulvo::ui::Messages& messages, const ProfileRequest& request,
                  QWidget* parent = nullptr);
    ~ProfileDialog() override;

    ProfileEditor& editor() { return editor_; }
    // The switch while CONNECT runs it, else null.
    const ProfileSwitch* runningSwitch() const { return switch_.get(); }
    QDialog* waitDialog() const { return wait_; }

public slots:
    void accept() override;  // CONNECT
    void reject() override;  // CANCEL, Escape and the close box; refused while switching
    void done(int result) override;

private:
    void build();
    void refresh();
    void save();
    void startSwitch();
    // The busy cursor while the library stores the profile or scans for network names.
    void showBusy();
    // A step of the switch has ended: the next one after its wait, or the switch is over.
    void switchStepDone(std::optional<std::chrono::milliseconds> wait);
    void closeWait();
    QString qtext(int number) const;

    const ulvo::ui::StringTable& strings_;
    ulvo::ui::Messages& messages_;
    ProfileOwner& owner_;
    ProfileEditor editor_;
    std::unique_ptr<ProfileSwitch> switch_;
    QLineEdit* nickname_ = nullptr;
    ulvo::ui::DropDownComboBox* networkName_ = nullptr;
    QLineEdit* key_ = nullptr;
    QCheckBox* peerToPeer_ = nullptr;
    QComboBox* channel_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QDialog* wait_ = nullptr;
    bool showing_ = false;  // the dialog puts the editor's texts into its controls
};

}  // namespace wlumora
