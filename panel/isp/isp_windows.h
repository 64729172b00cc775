// The ISP list's windows as the panel uses them: the owner-drawn list window (the panel's
// Layout mode 3 opens it beside the panel), the list holder of the modem menu, and the ISP
// dialog both run. The program gives the panel an IspWindows (Panel::setIspParts), whose
// hooks the panel core calls when the panel window opens, focuses, hides or shows the list.
#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "panel/window/drawn_items.h"
#include "panel/isp/isp_dialog_view.h"
#include "panel/isp/isp_list_frame.h"
#include "ui/string_table.h"

namespace wlumora::isp {

// What the list's windows ask of the rest of the program.
struct IspHooks {
    std::function<void(const std::string& topic)> openHelp;  // the panel's Panel::openHelp
    std::function<void()> focusPanel;
};

// Runs the ISP dialog over its core modally; *running points at it while it runs.
int runIspDialogView(IspDialog& dialog, const ulvo::ui::StringTable& strings, QWidget* parent,
                     QPointer<IspDialogView>* running);

class IspListWindow : public QWidget, public DrawnItems {
    Q_OBJECT
public:
    IspListWindow(PanelState& panel, const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages,
                  IspHooks hooks, const std::filesystem::path& folder, QWidget* owner = nullptr);
    ~IspListWindow() override;

    CISPListFrm& list() { return *list_; }
    // The dialog this window runs, while it runs.
    IspDialogView* runningDialog() const { return dialog_; }

    // DrawnItems: the four entries with their names and states, and the buttons.
    QString accessibleTitle() const override;
    std::vector<DrawnItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class View;
    QFont textFont() const;

    PanelState& panel_;
    const ulvo::ui::StringTable& strings_;
    IspHooks hooks_;
    std::unique_ptr<View> view_;
    std::unique_ptr<CISPListFrm> list_;
    QPointer<IspDialogView> dialog_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

class IspWindows : public IspParts {
public:
    IspWindows(PanelState& panel, const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, IspHooks hooks,
               std::filesystem::path folder = defaultListFolder());
    ~IspWindows() override;

    std::unique_ptr<IspListLink> makeListHolder() override;
    // The panel's Layout mode 3: the list window at (x, y), 180 x 95, shown and focused;
    // an open window is left as it is. owner: the panel window.
    IspListWindow* openListWindow(int x, int y, QWidget* owner = nullptr);
    IspListWindow* listWindow() const { return window_; }

    // The panel core's hooks; the window they open belongs to the owner set here.
    void setOwner(QWidget* owner) { owner_ = owner; }
    bool openWindow(int x, int y) override { return openListWindow(x, y, owner_) != nullptr; }
    void focusWindow() override;
    void hideWindow() override;
    void showWindow() override;

private:
    PanelState& panel_;
    const ulvo::ui::StringTable& strings_;
    ulvo::ui::Messages& messages_;
    IspHooks hooks_;
    const std::filesystem::path folder_;
    QPointer<IspListWindow> window_;
    QPointer<QWidget> owner_;
};

}  // namespace wlumora::isp
