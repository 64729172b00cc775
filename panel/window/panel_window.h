// The panel window: the borderless popup near the lower right of the work area, in its
// small and large forms. Every paint draws the layers, the labels and the details into an
// image of the client size and copies that to the window in one go; an animation tick
// redraws only the station map and its labels. It is the panel core's PanelWindowParts and
// the owner the Tool Box and the profile dialog work for.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <array>
#include <memory>
#include <string>

#include "panel/core/panel.h"
#include "panel/core/panel_state.h"
#include "panel/window/drawn_items.h"
#include "panel/window/about_box.h"
#include "panel/window/animation.h"
#include "panel/window/geometry.h"
#include "panel/window/profile_dialog.h"
#include "panel/window/profile_owner.h"
#include "panel/window/tool_frame.h"
#include "ui/messages.h"

namespace wlumora {

namespace share {
class VendeloParts;
}

// What the window asks of the panel core and the desktop.
class PanelActions {
public:
    virtual ~PanelActions() = default;
    virtual void connectModem() = 0;            // the connect button
    virtual void disconnectModem() = 0;         // the disconnect button
    virtual void openHelp(const std::string& topic) = 0;
    virtual void openNetworkConnections() = 0;  // the Tool Box button from Windows XP on
    virtual int osIndex() const = 0;
    virtual void refreshOwnAddress() = 0;
    virtual void startCollapseTimer() = 0;
    virtual void stopCollapseTimer() = 0;
    virtual void stopPolling() = 0;
    virtual void refreshAndRestart() = 0;
    // See ProfileOwner::useLibraries.
    virtual void useLibraries(std::function<void()> work, std::function<void()> done) {
        work();
        done();
    }
    // The same for work whose library calls keep locks of their own and never wait (the
    // registry's profiles): it does not wait for a library call a refresh is in.
    virtual void useOwnLockedLibraries(std::function<void()> work, std::function<void()> done) {
        useLibraries(std::move(work), std::move(done));
    }
    // The ISP list window: opened at a place beside the panel, focused, hidden with the
    // panel and shown again with it.
    virtual void openIspList(Point /*at*/) {}
    virtual void focusIspList() {}
    virtual void hideIspList() {}
    virtual void showIspList() {}
};

class PanelWindow : public QWidget, public PanelWindowParts, public ProfileOwner, public DrawnItems {
    Q_OBJECT
public:
    PanelWindow(PanelState& state, PanelActions& actions, ulvo::ui::Messages& messages);
    ~PanelWindow() override;

    // PanelWindowParts.
    void layout(LayoutMode mode) override;
    void repaint() override { update(); }
    void pollRepaint() override;
    void bringToFront() override;
    void hide() override;
    void setIspButtonTip(const std::string& tip) override { ispTip_ = tip; }
    bool toolBoxDialogOpen() const override;
    void openProfileFromMenu(int command) override;
    void profilesRefreshed() override;
    void runAboutBox(const std::string& apAddress) override;
    void closeAll() override;

    // The shared folder: files dropped on the panel and the double click go to it. Without
    // it the panel takes no drops.
    void setShareParts(share::VendeloParts* parts) { share_ = parts; }
    // Where the tray shows the icon on the screen (empty when unknown): the panel opens at
    // the corner of the screen nearest it.
    void setIconPlace(std::function<QRect()> where) { iconPlace_ = std::move(where); }

    // DrawnItems: the link's state, the network's name, the stations, the buttons that are
    // drawn now and, expanded, the details.
    QString accessibleTitle() const override;
    std::vector<DrawnItem> accessibleItems() const override;

    // ProfileOwner.
    ProfileList& profiles() override { return state_.profiles; }
    int currentProfile() const override { return state_.currentProfile; }
    void setNetworkLabel(const std::string& label) override { state_.networkLabel = label; }
    bool switchingProfile() const override { return state_.switchingProfile; }
    bool japaneseUi() const override { return state_.japaneseUi; }
    void stopPolling() override { actions_.stopPolling(); }
    void refreshAndRestart() override { actions_.refreshAndRestart(); }
    void useLibraries(std::function<void()> work, std::function<void()> done) override {
        actions_.useLibraries(std::move(work), std::move(done));
    }

    // What the hot spot under a client point is, with the state as it is now.
    int hitTest(Point p) const;
    // A click released where it was pressed: the button's action.
    void press(int code);
    // The whole panel as a full paint draws it, and the station map as a tick draws it.
    QImage render();
    QImage renderAnimation();
    // The texts of the last paint: the tool tips of the labels, as drawn.
    const std::string& centreTip() const { return centreTip_; }
    const std::array<std::string, kStationLabels>& stationTips() const { return stationTips_; }
    // The last paint's labels: the text as drawn (with an ellipsis when cut).
    const std::array<QString, kStationLabels>& stationTexts() const { return stationTexts_; }
    std::string toolTipAt(Point p) const;

    Animation& animation() { return animation_; }
    ToolFrame* toolBox() const { return toolBox_; }
    ProfileDialog* menuDialog() const { return menuDialog_; }
    const Rect& workArea() const { return workArea_; }
    int fullPaints() const { return fullPaints_; }
    int animationPaints() const { return animationPaints_; }

signals:
    void painted();  // after a paint reached the window

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void prepareDrawing();
    void drawFull(QImage& canvas);
    void drawAnimation(QImage& canvas);
    void drawLabels(QImage& canvas);
    void drawDetails(QImage& canvas);
    void hover(int code);
    bool takesDrag(const QDropEvent* event) const;
    void toggleDetails();
    void openToolBoxButton();
    Rect currentWorkArea() const;
    Rect windowRect() const;
    void place(const Rect& r);

    PanelState& state_;
    PanelActions& actions_;
    ulvo::ui::Messages& messages_;
    Animation animation_;
    QImage canvas_;
    Rect workArea_;
    std::string ispTip_;
    std::string centreTip_;
    std::array<std::string, kStationLabels> stationTips_;
    std::array<QString, kStationLabels> stationTexts_;
    QPointer<ToolFrame> toolBox_;
    QPointer<ProfileDialog> menuDialog_;
    QPointer<AboutBox> aboutBox_;
    share::VendeloParts* share_ = nullptr;
    std::function<QRect()> iconPlace_;
    int fullPaints_ = 0;
    int animationPaints_ = 0;
    bool animationStartPosted_ = false;
    bool toolBoxReading_ = false;  // the Tool Box button's profiles are being read
    bool toolBoxEditing_ = false;  // as the rights were read for the Tool Box
};

}  // namespace wlumora
