// The Tool Box window (CToolFrame): the stored profiles beside the panel, drawn from the
// generated bitmaps off-screen and copied to the window in one go.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "panel/window/drawn_items.h"
#include "panel/window/tool_box.h"

namespace wlumora {

class ProfileDialog;

class ToolFrame : public QWidget, public DrawnItems {
    Q_OBJECT
public:
    // help opens a help topic by its name; owner is the panel's window (it owns this one).
    ToolFrame(ProfileOwner& owner, ulvo::ui::Messages& messages, bool editingOffered,
              std::function<void(const std::string&)> help, QWidget* ownerWindow = nullptr);
    ~ToolFrame() override;

    ToolBox& box() { return box_; }
    // The profile dialog opened from here, while it is up.
    ProfileDialog* dialog() const { return dialog_; }
    // Ends an open profile dialog as the panel does when the program closes.
    void endDialogFromOutside();
    // While its profiles and rights are read, the window shows the profiles as last read with
    // a busy cursor and takes no clicks.
    void setReading(bool reading);
    bool reading() const { return reading_; }
    // The whole window as the last paint drew it.
    const QImage& lastPaint() const { return canvas_; }
    QImage render();

    // DrawnItems: the eight slots with their profiles' nicknames and states, and the buttons.
    QString accessibleTitle() const override;
    std::vector<DrawnItem> accessibleItems() const override;

    // The Tool Box's page of the program's help.
    static constexpr const char* kHelpTopic = "T050REGS.html";

signals:
    void closeRequested();  // its close button: the panel forgets it and takes the focus
    void profilesChanged();  // a dialog from here ended: the panel repaints

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void act(ToolBox::Action action);
    void openDialog();

    ProfileOwner& owner_;
    ulvo::ui::Messages& messages_;
    ToolBox box_;
    std::function<void(const std::string&)> help_;
    QPointer<ProfileDialog> dialog_;
    QImage canvas_;
    bool reading_ = false;
};

}  // namespace wlumora
