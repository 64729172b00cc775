// The ISP list: the list of the file spInfo as the panel holds it, and the rules of its
// small owner-drawn window (what each region shows, what a press and a release do, Delete).
// The same object without a window holds the list for the panel's modem menu. No Qt here:
// the window (isp_list_window.h) shows what this core says and forwards the mouse to it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "panel/core/panel_state.h"
#include "panel/isp/isp_list.h"
#include "ui/messages.h"

namespace wlumora::isp {

class IspDialog;

// String numbers of the list and its dialog; 61204 (the caption) is the panel core's.
namespace text {
constexpr int kCaption = 61204;
constexpr int kTitleSpace = 61239;
constexpr int kStoredPassword = 61253;
constexpr int kNewConnection = 61279;
constexpr int kEditCaptionSuffix = 61280;
constexpr int kDeleteQuestion = 61281;
constexpr int kEntryInUse = 61282;
constexpr int kNameLabel = 61318;
constexpr int kUserLabel = 61319;
constexpr int kPasswordLabel = 61320;
constexpr int kSavePasswordLabel = 61321;
constexpr int kPhone1Label = 61322;
constexpr int kPhone2Label = 61323;
// The list file could not take its new contents (the file error box).
constexpr int kListNotSaved = 61901;
// CONNECT found no access point to dial through.
constexpr int kNoAccessPoint = 61902;
// The dialog's buttons.
constexpr int kConnectButton = 61903;
constexpr int kSaveButton = 61904;
constexpr int kCancelButton = 61905;
}  // namespace text

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The window's regions, in drawing order.
enum Region : int32_t {
    kRegionBackground = 0,
    kRegionTitle = 2,
    kRegionRule = 3,
    kRegionHelp = 5,
    kRegionClose = 6,
    kRegionFirstRow = 7,  // 7..10: positions 0..3
    kRegionLastRow = 10,
    kRegionSelect = 11,
    kRegionAdd = 12,
    kRegionDelete = 13,
    kRegionCount = 15,
};
constexpr int kNoRegion = -1;
constexpr int kWindowWidth = 180;
constexpr int kWindowHeight = 95;
const std::array<Rect, kRegionCount>& regions();

// Picture numbers of the window's bitmaps.
namespace picture {
constexpr int kAdd = 176, kAddHot = 177;
constexpr int kRowInUse = 178, kRowInUseHot = 179, kRowInUseSelected = 180, kRowInUseHotSelected = 181;
constexpr int kRowStored = 182, kRowStoredHot = 183, kRowStoredSelected = 184, kRowEmpty = 185;
constexpr int kDelete = 186, kDeleteHot = 187, kSelect = 188, kSelectHot = 189;
constexpr int kClose = 210, kCloseHot = 211, kHelp = 212, kHelpHot = 213;
constexpr int kRule = 223, kTitle = 227, kBackground = 229;
}  // namespace picture

constexpr uint32_t kBackgroundColour = 0x171717;  // COLORREF: 0x00BBGGRR
constexpr uint32_t kTextColour = 0xFFE21E;
// The help page of the list window, among the panel's help pages.
constexpr char kHelpTopic[] = "T081ADD.html";

struct PicturePaint {
    int picture;
    Rect rect;  // region 0's picture is stretched to it, the others copied at its size
};
struct TextPaint {
    int x, y;
    int textNumber;    // a text of the string table, or 0 for
    std::string ansi;  // an entry's name
};

// What the list asks of its window; a list holder has no window and needs only runDialog.
class IspListView {
public:
    virtual ~IspListView() = default;
    virtual void repaint() {}
    virtual void setCapture(bool /*held*/) {}
    virtual void redisplay() {}  // hide, show, update and focus the window
    virtual void takeFocus() {}  // the window becomes the active one again
    virtual void close() {}      // closes the window after the running event
    virtual void focusPanel() {}
    virtual void openHelp(const std::string& /*topic*/) {}
    // Runs the dialog modally: 1 after SAVE or CONNECT, 2 after CANCEL, 0 when ended from
    // outside with code 0, -1 when it could not run.
    virtual int runDialog(IspDialog& dialog) = 0;
    virtual void endDialog(int /*code*/) {}
};

class CISPListFrm : public IspListLink {
public:
    // A window registers itself as the panel's ISP list; a holder leaves that to its maker.
    CISPListFrm(PanelState& panel, ulvo::ui::Messages& messages, IspListView& view, bool window,
                std::filesystem::path folder = defaultListFolder());
    ~CISPListFrm() override;
    CISPListFrm(const CISPListFrm&) = delete;
    CISPListFrm& operator=(const CISPListFrm&) = delete;

    // The list file.
    void loadIspList();
    // Writes the list that remains after Delete compacted it in memory.
    void rewriteIspListAfterDelete();
    // Writes the entries (a kept field in place of a password that did not open) and tells
    // the user when the file could not take them. Gives whether it was written, or nothing
    // when no temporary file could be made.
    std::optional<bool> writeList(const IspEntry* entries, int count, const KeptPasswordFields& kept);
    const std::filesystem::path& folder() const { return folder_; }

    // The ISP dialog for the selected row (edit) or for newIndex (new).
    void openIspDialog(bool isNew);

    // The mouse, in client coordinates.
    void mouseMove(int x, int y);
    void leftButtonDown(int x, int y);
    void leftButtonUp(int x, int y);
    // False when the point lies on no row: the default handling follows.
    bool leftDoubleClick(int x, int y);
    // Whether a press at the point drags the window (the caption's hit-test answer).
    bool dragsWindow(int x, int y) const { return titleDragRect.contains(x, y); }
    bool holdsCapture() const { return capture_; }
    // The pointer left the window, or the window lost the focus or was hidden: no button
    // stays lit and the mouse is let go.
    void pointerGone();

    // Painting, in order: the pictures, then the texts.
    // pictures() also places titleDragRect, as painting the title does.
    std::vector<PicturePaint> pictures();
    std::vector<TextPaint> texts() const;
    int rowPicture(int position) const;

    // IspListLink, for the panel.
    bool hasWindow() const override { return window_; }
    void load() override { loadIspList(); }
    int entryCount() const override { return list.count; }
    std::string entryName(int index) const override;
    bool dialogOpen() const override { return dialogOpen_ != 0; }
    void clearDialogOpen() override { dialogOpen_ = 0; }
    void setEntryStored(int index) override;
    void setInUseIndex(int index) override { inUseIndex = index; }
    void setMenuEditIndex(int index) override { menuEditIndex = index; }
    void setSelectedRegion(int region) override { selectedRegion = region; }
    void redisplay() override { view_.redisplay(); }
    int runDialog(bool isNew, int index) override;
    void endDialog(int code) override { view_.endDialog(code); }
    void close() override { view_.close(); }

    PanelState& panel() { return panel_; }
    ulvo::ui::Messages& messages() { return messages_; }
    IspListView& view() { return view_; }

    // The members the panel and the dialog share with the window.
    IspList list{};
    KeptPasswordFields keptPasswordFields{};  // of the positions of list
    std::array<int32_t, kIspCount> entryState{};  // IspEntryState of each position
    int32_t inUseIndex = -1;
    int32_t menuEditIndex = -1;
    int32_t selectedRegion = 0;  // 7..10, 0 none
    int32_t hotRegion = kNoRegion;
    int32_t pressedRegion = kNoRegion;
    int32_t newIndex = -1;
    bool listFileExists = false;
    Rect titleDragRect{};

private:
    int regionAt(int x, int y) const;
    // Lets go of the mouse. Held, it would take every click of a dialog, a box or a menu
    // that opens meanwhile, so it is let go before any of them opens.
    void releaseCapture();
    int selectedPosition() const { return selectedRegion - kRegionFirstRow; }
    int runIspDialog(bool isNew, int position, const IspTexts& texts);
    void deleteSelected();
    void select(int region);

    PanelState& panel_;
    ulvo::ui::Messages& messages_;
    IspListView& view_;
    const bool window_;
    const std::filesystem::path folder_;
    int32_t dialogOpen_ = 0;
    bool capture_ = false;
    IspDialog* dialog_ = nullptr;  // while it runs
};

}  // namespace wlumora::isp
