/*
 * Puts the ISP list core on screen with Qt. IspListWindow is a frameless tool window that owns a
 * CISPListFrm and an inner View, through which the core asks for repaints, mouse grabs, closing,
 * help and the modal ISP dialog. The window forwards mouse events to the core and paints the
 * pictures and texts the core returns. IspWindows reuses the open window while panel.ispListOpen
 * is set and the window still exists, and it makes window-less list holders whose dialogs run
 * without a parent. runIspDialogView serves both views, keeping a guarded pointer to the running
 * dialog so that endDialog can close it from outside.
 */
#include "panel/isp/isp_windows.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "panel/isp/isp_dialog_view.h"
#include "panel/window/task_bar.h"
#include "ui/dialog_support.h"
#include "ui/program_images.h"
#include "ui/qt_text.h"

namespace wlumora::isp {
namespace {

// The list's words for a screen reader: its name, the entries' states and the buttons.
constexpr int kIspListName = 62041;
// String numbers of the texts a screen reader is given for the entries' states and the buttons.
constexpr int kStateInUse = 62047, kStateStored = 62048, kStateEmpty = 62049;
constexpr int kSelectName = 62050, kAddName = 62051, kDeleteName = 62046, kHelpName = 61208, kCloseName = 62040;

const QString kImageFamily = QStringLiteral("wlumora-isp");

QColor colourOf(uint32_t colorref) {
    // The colour keeps red in the low byte: 0xFFE21E gives red 0x1E, green 0xE2 and blue 0xFF.
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// Because Rect's right and bottom are exclusive, width and height cover the same pixels as
// contains.
QRect qrect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// The menu's list holder: the list without a window; its dialogs have no parent.
class HolderView : public IspListView {
public:
    explicit HolderView(const ulvo::ui::StringTable& strings) : strings_(strings) {}
    // A null parent is passed, and running_ tracks the dialog while it is shown.
    int runDialog(IspDialog& dialog) override { return runIspDialogView(dialog, strings_, nullptr, &running_); }
    void endDialog(int code) override {
        // The QPointer is null when no dialog runs, so ending it then does nothing.
        if (running_) running_->done(code);
    }

private:
    const ulvo::ui::StringTable& strings_;
    QPointer<IspDialogView> running_;
};

struct HolderViewMember {
    HolderView holderView;
};

// Bases are built in the order they are listed, so holderView exists before CISPListFrm takes a
// reference to it and loads the list in its constructor.
class ListHolder : private HolderViewMember, public CISPListFrm {
public:
    ListHolder(PanelState& panel, const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages,
               const std::filesystem::path& folder)
        : HolderViewMember{HolderView(strings)}, CISPListFrm(panel, messages, holderView, false, folder) {}
};

}  // namespace

int runIspDialogView(IspDialog& dialog, const ulvo::ui::StringTable& strings, QWidget* parent,
                     QPointer<IspDialogView>* running) {
    IspDialogView view(dialog, strings, parent);
    *running = &view;
    const int result = ulvo::ui::execOverOwner(view);
    *running = nullptr;
    return result;
}

class IspListWindow::View : public IspListView {
public:
    explicit View(IspListWindow& window) : w_(window) {}
    void repaint() override { w_.update(); }
    void setCapture(bool held) override {
        // A window without the focus takes no clicks from the one that has it.
        if (held && w_.isVisible() && QGuiApplication::focusWindow() == w_.windowHandle()) {
            w_.grabMouse();
        } else if (!held && QWidget::mouseGrabber() == &w_) {
            w_.releaseMouse();
        }
    }
    void redisplay() override {
        w_.hide();
        w_.show();
        w_.update();
        w_.activateWindow();
    }
    void takeFocus() override { w_.activateWindow(); }
    // Queued, the close runs after the current event, so leftButtonUp finishes its remaining steps
    // first.
    void close() override { QMetaObject::invokeMethod(&w_, &QWidget::close, Qt::QueuedConnection); }
    void focusPanel() override {
        if (w_.hooks_.focusPanel) w_.hooks_.focusPanel();
    }
    void openHelp(const std::string& topic) override {
        if (w_.hooks_.openHelp) w_.hooks_.openHelp(topic);
    }
    int runDialog(IspDialog& dialog) override { return runIspDialogView(dialog, w_.strings_, &w_, &w_.dialog_); }
    void endDialog(int code) override {
        if (w_.dialog_) w_.dialog_->done(code);
    }

private:
    IspListWindow& w_;
};

IspListWindow::IspListWindow(PanelState& panel, const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages,
                             IspHooks hooks, const std::filesystem::path& folder, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      panel_(panel),
      strings_(strings),
      hooks_(std::move(hooks)),
      view_(std::make_unique<View>(*this)) {
    keepOffTaskBar(this);
    installDrawnItemsAccessibility();
    setObjectName(QStringLiteral("CISPListFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFixedSize(kWindowWidth, kWindowHeight);
    // The core is made after view_, which it keeps a reference to, and it registers this window
    // with the panel.
    list_ = std::make_unique<CISPListFrm>(panel, messages, *view_, true, folder);
    // The focus gone to another window, the panel's own included (beside which this one
    // counts as active all the same).
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // The null check covers the signal arriving while list_ is being reset.
        if (list_ && focused != windowHandle()) list_->pointerGone();
    });
}

IspListWindow::~IspListWindow() {
    // A running dialog is ended with kResultEnded, which openIspDialog takes as its cue to touch
    // nothing more.
    if (dialog_) dialog_->done(kResultEnded);
    // The core is destroyed here, while view_ and the window still exist, so its destructor can
    // clear the panel's registration.
    list_.reset();
}

QFont IspListWindow::textFont() const {
    QFont font(panel_.japaneseUi ? QStringLiteral("IPAGothic") : QStringLiteral("DejaVu Sans"));
    font.setFamilies(panel_.japaneseUi ? QStringList{"IPAGothic", "Noto Sans CJK JP"}
                                       : QStringList{"DejaVu Sans", "Noto Sans CJK JP"});
    // Japanese text is drawn at 12 pixels and other text at 10.
    font.setPixelSize(panel_.japaneseUi ? 12 : 10);
    return font;
}

void IspListWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The fill shows wherever a picture fails to load, since a missing picture is skipped.
    p.fillRect(rect(), colourOf(kBackgroundColour));
    for (const PicturePaint& paint : list_->pictures()) {
        const QImage image = ulvo::ui::programImage(kImageFamily, paint.picture, devicePixelRatioF());
        if (image.isNull()) continue;
        const QRect target = qrect(paint.rect);
        if (paint.picture == picture::kBackground) {
            // Only the background is stretched to its rectangle; every other picture goes through
            // drawPicturePart.
            p.drawImage(target, image);
        } else {
            ulvo::ui::drawPicturePart(p, target, image);
        }
    }
    p.setFont(textFont());
    p.setPen(colourOf(kTextColour));
    for (const TextPaint& t : list_->texts()) {
        const QString text = t.textNumber != 0 ? ulvo::ui::qtext(strings_, t.textNumber) : ulvo::ui::fromAnsi(t.ansi);
        // Each text may run from its point to the window's right and bottom edges.
        p.drawText(QRect(t.x, t.y, width() - t.x, height() - t.y), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

QString IspListWindow::accessibleTitle() const { return ulvo::ui::qtext(strings_, kIspListName); }

std::vector<DrawnItem> IspListWindow::accessibleItems() const {
    // The cast is needed because each item's action calls the core's non-const mouse methods.
    auto* self = const_cast<IspListWindow*>(this);
    const std::array<Rect, kRegionCount>& r = regions();
    // A press is the click a user gives the middle of the region, through the same rules.
    const auto click = [self, &r](int region) {
        return [self, area = r[region]] {
            // The first row {14, 26, 109, 41} is pressed at (61, 33).
            const int x = (area.left + area.right) / 2;
            const int y = (area.top + area.bottom) / 2;
            self->list_->leftButtonDown(x, y);
            self->list_->leftButtonUp(x, y);
        };
    };
    const auto rect = [&r](int region) { return QRect(r[region].left, r[region].top, r[region].width(), r[region].height()); };
    std::vector<DrawnItem> items;
    // The entries' names, drawn in their order after the title.
    std::vector<QString> names;
    for (const TextPaint& t : list_->texts()) {
        // Only names have text number 0, so the title is left out and the names stay in row order.
        if (t.textNumber == 0) names.push_back(ulvo::ui::fromAnsi(t.ansi));
    }
    names.resize(kIspCount);
    for (int i = 0; i < kIspCount; ++i) {
        const int row = list_->rowPicture(i);
        // The state is read back from the row picture: 185 is empty, 178 to 181 are in use and
        // anything else is stored.
        const int state = row == picture::kRowEmpty ? kStateEmpty
                          : row >= picture::kRowInUse && row <= picture::kRowInUseHotSelected ? kStateInUse
                                                                                              : kStateStored;
        items.push_back({QAccessible::ListItem, names[i], ulvo::ui::qtext(strings_, state), rect(kRegionFirstRow + i),
                         click(kRegionFirstRow + i)});
    }
    const struct Button {
        int region;
        int text;
    } buttons[] = {{kRegionSelect, kSelectName}, {kRegionAdd, kAddName}, {kRegionDelete, kDeleteName},
                   {kRegionHelp, kHelpName},     {kRegionClose, kCloseName}};
    for (const Button& b : buttons) {
        items.push_back({QAccessible::Button, ulvo::ui::qtext(strings_, b.text), {}, rect(b.region), click(b.region)});
    }
    return items;
}

void IspListWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        // While dragging, the window follows the pointer and the core hears nothing.
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    const QPoint at = event->position().toPoint();
    list_->mouseMove(at.x(), at.y());
}

void IspListWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // A press on the title starts a drag instead of reaching the core.
    if (list_->dragsWindow(at.x(), at.y())) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - pos();
        return;
    }
    list_->leftButtonDown(at.x(), at.y());
}

void IspListWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (dragging_) {
        dragging_ = false;
        return;
    }
    const QPoint at = event->position().toPoint();
    list_->leftButtonUp(at.x(), at.y());
}

void IspListWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || list_->dragsWindow(at.x(), at.y())) {
        QWidget::mouseDoubleClickEvent(event);  // the title's second press drags as the first
        return;
    }
    // Off the rows the default is the system's: the second click of a double click is no
    // press, so a button acts once.
    list_->leftDoubleClick(at.x(), at.y());
}

void IspListWindow::leaveEvent(QEvent* event) {
    if (list_) list_->pointerGone();
    QWidget::leaveEvent(event);
}

void IspListWindow::hideEvent(QHideEvent* event) {
    // Hiding unlights any button and lets go of the mouse, as leaving does.
    if (list_) list_->pointerGone();
    QWidget::hideEvent(event);
}

IspWindows::IspWindows(PanelState& panel, const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages,
                       IspHooks hooks, std::filesystem::path folder)
    : panel_(panel), strings_(strings), messages_(messages), hooks_(std::move(hooks)), folder_(std::move(folder)) {}

IspWindows::~IspWindows() {
    // The QPointer is null once the window has closed and deleted itself, so only a window still
    // open is deleted here.
    if (window_) delete window_.data();
}

std::unique_ptr<IspListLink> IspWindows::makeListHolder() {
    // Each call makes a new holder over the same folder.
    return std::make_unique<ListHolder>(panel_, strings_, messages_, folder_);
}

IspListWindow* IspWindows::openListWindow(int x, int y, QWidget* owner) {
    // While the list is open and its window still exists, that window is returned unchanged.
    if (panel_.ispListOpen && window_) return window_;
    window_ = new IspListWindow(panel_, strings_, messages_, hooks_, folder_, owner);
    window_->move(x, y);
    window_->show();
    window_->update();
    window_->activateWindow();
    // Set only after the window is shown; the window's core clears it when the window closes.
    panel_.ispListOpen = true;
    return window_;
}

void IspWindows::focusWindow() {
    if (!window_) return;
    window_->raise();
    window_->activateWindow();
}

void IspWindows::hideWindow() {
    if (window_) window_->hide();
}

void IspWindows::showWindow() {
    if (window_) window_->show();
}

}  // namespace wlumora::isp
