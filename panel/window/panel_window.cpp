/*
 * Draws the panel into an off-screen RGB32 canvas and copies it to the window, and turns mouse,
 * drag and screen reader queries into hit codes through panelHitTest. It also places the panel,
 * its Tool Box and the ISP list on the screen of the tray icon. All state is read from and written
 * to the shared PanelState, and what the window cannot do itself (connecting, help, timers,
 * library work) goes through PanelActions. A full paint rebuilds canvas_, while a repaint posted
 * by the animation thread redraws only the map layers and labels over the kept canvas. The Tool
 * Box is made by layout on demand, and its rights are read off the GUI thread before it takes
 * clicks.
 */
#include "panel/window/panel_window.h"

#include <QDropEvent>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <ctime>

#include "panel/core/panel_internal.h"
#include "panel/share/vendelo_parts.h"
#include "panel/window/about_box.h"
#include "panel/window/bitmap_numbers.h"
#include "panel/window/images.h"
#include "panel/window/profile_dialog.h"
#include "panel/window/qt_geometry.h"
#include "panel/window/task_bar.h"
#include "panel/window/texts.h"
#include "panel/window/tool_frame.h"
#include "panel/window/value_slots.h"
#include "platform/clock.h"
#include "ui/dialog_support.h"
#include "ui/program_images.h"
#include "ui/qt_text.h"
#include "ui/post_back.h"

namespace wlumora {
namespace {

// The local files a drag carries; other addresses are no files to send.
std::vector<std::filesystem::path> draggedFiles(const QMimeData* data) {
    std::vector<std::filesystem::path> items;
    if (data == nullptr) return items;
    for (const QUrl& url : data->urls()) {
        // Names pass through QFile::encodeName, so paths are in the local 8-bit encoding. Null
        // mime data gives an empty list.
        if (url.isLocalFile()) items.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return items;
}

// The buttons of the panel: their hover repaints, and the panel holds the mouse over them.
bool isButton(int code) { return code >= hot::kIspList && code <= hot::kDetailsCollapsed; }

// Menu commands for the profile slots count from here: command 113 opens slot 2.
constexpr int kToolBoxCommandBase = 111;
// An osIndex at or above this opens the system's network connections instead of the Tool Box.
constexpr int kOsFromXp = 5;
// The station dot is drawn this many pixels left of where the name's text starts.
constexpr int kDotOffset = 7;

}  // namespace

// The animation callback runs off the GUI thread, so it only posts an update back. The window is
// created hidden, with a height that follows the collapsed state.
PanelWindow::PanelWindow(PanelState& state, PanelActions& actions, ulvo::ui::Messages& messages)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), state_(state),
      actions_(actions), messages_(messages), animation_([this] {
          // From the animation thread: only ask the window's thread for a repaint of the map.
          ulvo::ui::postBack(this, [this] { update(qrect(animationRect())); });
      }) {
    setObjectName(QStringLiteral("CMainFrame"));
    keepOffTaskBar(this);
    installDrawnItemsAccessibility();
    setMouseTracking(true);
    setAcceptDrops(true);  // whether a drag is taken is the shared folder's to say
    setAttribute(Qt::WA_OpaquePaintEvent);  // nothing is erased: every paint covers the window
    setAttribute(Qt::WA_NoSystemBackground);
    resize(kPanelWidth, state_.collapsed ? kCollapsedHeight : kExpandedHeight);
    prepareDrawing();
}

void PanelWindow::prepareDrawing() {
    // What a first paint would otherwise make while the user waits for the panel: every
    // bitmap read from its file, the font with its glyphs for the panel's texts, and the
    // first off-screen image.
    for (const bmp::Size& b : bmp::kSizes) bitmap(b.number, devicePixelRatioF());
    // The scratch image is thrown away. Drawing into it only warms the fonts, and it fills
    // centreTip_, stationTips_ and stationTexts_, which the first real paint rewrites.
    QImage scratch(kPanelWidth, kExpandedHeight, QImage::Format_RGB32);
    drawLabels(scratch);
    drawDetails(scratch);
    ensurePolished();
    create();  // the desktop's window, not shown yet
}

// The animation thread stops first because its callback captures this. The Tool Box is deleted
// through its QPointer, which is already null if it was deleted elsewhere.
PanelWindow::~PanelWindow() {
    animation_.stop();
    delete toolBox_.data();
}

// Hits use the clamped scroll offset, the same value drawFull stores, so a click matches what is
// drawn even before the next paint clamps state_.scrollOffset.
int PanelWindow::hitTest(Point p) const {
    return panelHitTest(p, {state_.stationCount, clampedScrollOffset(state_.scrollOffset, state_.stationCount),
                            state_.modemPresent, state_.modemBusy, state_.collapsed});
}

// ---- Painting ----

QImage PanelWindow::render() {
    // A canvas of the current height at device pixel ratio 1, not kept in canvas_.
    QImage canvas(kPanelWidth, state_.collapsed ? kCollapsedHeight : kExpandedHeight, QImage::Format_RGB32);
    drawFull(canvas);
    return canvas;
}

QImage PanelWindow::renderAnimation() {
    // Starts from the last painted canvas when there is one, so only the map and the labels
    // change.
    QImage canvas = canvas_.isNull() ? render() : canvas_;
    drawAnimation(canvas);
    return canvas;
}

void PanelWindow::drawFull(QImage& canvas) {
    // A list that shrank while scrolled shows its last page instead of an empty one.
    state_.scrollOffset = clampedScrollOffset(state_.scrollOffset, state_.stationCount);
    canvas.fill(kBackgroundColour);
    QPainter p(&canvas);
    // The full context of the panel's state; drawAnimation passes only the frame.
    const LayerContext context{state_.collapsed,
                               state_.modemPresent,
                               state_.modemBusy,
                               static_cast<int>(state_.dialState),
                               state_.portStatus,
                               static_cast<int>(state_.wirelessState),
                               state_.hoverCode,
                               state_.stationCount,
                               state_.scrollOffset,
                               animation_.frame()};
    // Layers are drawn in the order panelLayers returns, later ones over earlier ones. A layer
    // whose bitmap is null is skipped, leaving what lies beneath.
    for (const Layer& layer : panelLayers(context, false)) {
        const QImage& b = bitmap(layer.bitmap, canvas.devicePixelRatio());
        if (b.isNull()) continue;
        if (layer.number == 0 && !state_.collapsed) {
            p.drawImage(0, 0, b);  // the large form's background covers the whole window
            continue;
        }
        // Every other layer is drawn into its own rectangle from kPanelRects.
        ulvo::ui::drawPicturePart(p, qrect(kPanelRects[layer.number]), b);
    }
    p.end();
    // Text goes last so that no layer covers it. The details block exists only in the expanded
    // form.
    drawLabels(canvas);
    if (!state_.collapsed) drawDetails(canvas);
}

// Draws only the animated layers, then all labels again, so the labels stay above the moving map.
// The canvas must already hold a full paint for the rest of the panel to be right.
void PanelWindow::drawAnimation(QImage& canvas) {
    QPainter p(&canvas);
    const LayerContext context{.animFrame = animation_.frame()};
    for (const Layer& layer : panelLayers(context, true)) {
        const QImage& b = bitmap(layer.bitmap, canvas.devicePixelRatio());
        if (!b.isNull()) ulvo::ui::drawPicturePart(p, qrect(kPanelRects[layer.number]), b);
    }
    p.end();
    drawLabels(canvas);
}

void PanelWindow::drawLabels(QImage& canvas) {
    QPainter p(&canvas);
    p.setFont(panelFont(state_.japaneseUi));
    const QFontMetrics metrics(p.font());

    const Rect centre = centreLabelDrawRect(kPanelWidth);
    // Tool tips are rebuilt from what is drawn, so toolTipAt answers for the labels painted last.
    centreTip_ = state_.networkLabel;
    const QString network = ulvo::ui::fromAnsi(state_.networkLabel);
    // The network label is drawn in the highlight colour while sending to all.
    p.setPen(state_.sendToAll ? kHighlightColour : kTextColour);
    p.drawText(qrect(centre), Qt::AlignCenter | Qt::TextSingleLine,
               metrics.elidedText(network, Qt::ElideRight, centre.width()));

    const StationRange range = shownStations(state_.stationCount, state_.scrollOffset);
    stationTips_ = {};
    stationTexts_ = {};
    // Draws station i in label k; the dot before the name tells the own computer apart.
    auto drawStation = [&](int i, int k, bool& ellipsis, int dot, const QColor& colour) {
        Rect label = kStationLabelRects[k];
        const std::string& name = state_.stationNames[i];
        const QString text = ulvo::ui::fromAnsi(name);
        // The ellipsis flag is passed in and the result written back. The loop below shares one
        // flag across all stations, while station 0 gets its own.
        const LabelPlacement placed = placeLabel(label, metrics.horizontalAdvance(text), ellipsis);
        ellipsis = placed.ellipsis;
        // Tips keep the full name even when the shown text is elided.
        stationTips_[k] = name;
        label.left = placed.textLeft;
        const QImage& b = bitmap(dot, canvas.devicePixelRatio());
        // A 6 by 6 dot, 3 pixels below the label's top and kDotOffset pixels left of the text.
        if (!b.isNull()) ulvo::ui::drawPicturePart(p, QRect(label.left - kDotOffset, label.top + 3, 6, 6), b);
        stationTexts_[k] = ellipsis ? metrics.elidedText(text, Qt::ElideRight, label.width()) : text;
        p.setPen(colour);
        p.drawText(qrect(label), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, stationTexts_[k]);
    };
    bool ellipsis = false;
    // The other stations come first, from index 1 at least, and station i goes in label i minus
    // range.start. For example, with start 4, station 5 goes in label 1. Station 0 is drawn
    // afterwards, in label 0, with a fresh flag.
    for (int i = std::max(range.start, 1); i < range.end; ++i) {
        const bool hasPeer = !state_.peerPath[i].empty();
        const bool sending = (state_.sendInProgress && i == state_.sendTarget) || state_.receivingFrom[i] == 1;
        // Highlight colour while a file goes to or comes from a station with a peer path, detail
        // colour while sharing is on and it has one, and text colour otherwise.
        const QColor colour = sending && hasPeer                   ? kHighlightColour
                              : state_.sharingEnabled && hasPeer ? kDetailColour
                                                                 : kTextColour;
        drawStation(i, i - range.start, ellipsis, bmp::kStationDot, colour);
    }
    if (range.start == 0 && state_.stationCount > 0) {
        bool own = false;
        drawStation(0, 0, own, bmp::kOwnStationDot, state_.sharingEnabled ? kDetailColour : kTextColour);
    }
}

// Draws each row's caption, then, for rows with a slot, a colon at kDetailColonX and the value at
// kDetailValueX. Values are formatted from state_ at the current clock time.
void PanelWindow::drawDetails(QImage& canvas) {
    QPainter p(&canvas);
    p.setFont(panelFont(state_.japaneseUi));
    p.setPen(kDetailColour);
    const QFontMetrics metrics(p.font());
    const auto values = valueSlots(state_, messages_.strings(), static_cast<time_t>(ulvo::plat::clockSeconds()));
    // Each text gets one line's height and runs to the right edge of the panel.
    auto draw = [&](int x, int y, const QString& text) {
        p.drawText(QRect(x, y, kPanelWidth - x, metrics.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
    };
    const QString colon = ulvo::ui::qtext(messages_.strings(), text::kColon);
    for (const DetailRow& row : kDetailRows) {
        // The +2 lowers the text within its row; accessibleItems uses the same offset for the
        // row's rectangle.
        draw(row.x, row.y + 2, ulvo::ui::qtext(messages_.strings(), row.text));
        if (row.slot < 0) continue;
        draw(kDetailColonX, row.y + 2, colon);
        draw(kDetailValueX, row.y + 2, QString::fromStdString(values[row.slot]));
    }
}

void PanelWindow::paintEvent(QPaintEvent* event) {
    // A paint wholly inside the station map is an animation tick: the map and its labels.
    // Drawn at the screen's scale: at 2 the text is drawn at twice the pixels, not doubled.
    const qreal scale = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * scale).toSize();
    // A tick also needs a kept canvas of the same pixel size and scale. After a resize or a change
    // of screen, a full paint is made even for the map's rectangle. For example, a 200 by 300
    // window at scale 2 needs a 400 by 600 canvas.
    const bool tick = qrect(animationRect()).contains(event->rect()) && !canvas_.isNull() &&
                      canvas_.size() == pixels && canvas_.devicePixelRatio() == scale;
    if (tick) {
        drawAnimation(canvas_);
        // The two counters record how many paints of each kind were made.
        ++animationPaints_;
    } else {
        canvas_ = QImage(pixels, QImage::Format_RGB32);
        canvas_.setDevicePixelRatio(scale);
        drawFull(canvas_);
        ++fullPaints_;
    }
    QPainter(this).drawImage(0, 0, canvas_);
    emit painted();
    // The animation starts with the first paint after the panel is shown, but its thread is
    // made once that paint is on the screen: making a thread inside the paint cost more than
    // the paint itself. A panel closed before then starts none.
    if (!animation_.running() && !animationStartPosted_) {
        // The flag stops later paints, made before the queued call runs, from posting it again.
        animationStartPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                animationStartPosted_ = false;
                // Checked again here because the panel may have been hidden, or the animation
                // started, in between.
                if (isVisible() && !animation_.running()) animation_.start();
            },
            Qt::QueuedConnection);
    }
}

// ---- What a screen reader hears ----

QString PanelWindow::accessibleTitle() const { return ulvo::ui::qtext(messages_.strings(), text::kProgramTitle); }

// Lists what is drawn as screen reader items: the link state, the network label, the shown station
// labels, the buttons reachable in this form with their actions, and, when expanded, the detail
// rows with their values.
std::vector<DrawnItem> PanelWindow::accessibleItems() const {
    const ulvo::ui::StringTable& strings = messages_.strings();
    std::vector<DrawnItem> items;
    items.push_back({QAccessible::StaticText,
                     QString::fromStdString(detail::mainTipOf(detail::TrayLook(state_), strings)), {},
                     qrect(kPanelRects[hot::kLinkState]), {}});
    items.push_back({QAccessible::StaticText, ulvo::ui::fromAnsi(state_.networkLabel), {},
                     qrect(centreLabelDrawRect(kPanelWidth)), {}});
    // The same clamped offset as hitTest and drawFull, so the items match the drawn labels.
    const StationRange range =
        shownStations(state_.stationCount, clampedScrollOffset(state_.scrollOffset, state_.stationCount));
    for (int i = range.start; i < range.end; ++i) {
        items.push_back({QAccessible::ListItem, ulvo::ui::fromAnsi(state_.stationNames[i]), {},
                         qrect(kStationLabelRects[i - range.start]), {}});
    }
    // A button is there when a click on its middle reaches it, as the mouse finds it.
    const struct Button {
        int code;
        int text;
    } buttons[] = {{hot::kConnect, text::kConnectCommand},   {hot::kDisconnect, text::kDisconnectCommand},
                   {hot::kIspList, text::kIspListButton},    {hot::kToolBox, text::kToolBoxTip},
                   {hot::kDetailsCollapsed, text::kDetailsTip}, {hot::kDetailsExpanded, text::kDetailsTip},
                   {hot::kScrollUp, text::kScrollUpButton},  {hot::kScrollDown, text::kScrollDownButton},
                   {hot::kHelp, text::kHelp},                {hot::kClose, text::kCloseButton}};
    for (const Button& b : buttons) {
        const Rect& r = kPanelRects[b.code];
        // For example, a rectangle from (10,20) to (30,40) is tested at (20,30). A button hidden
        // in the current form answers another code there and is left out.
        if (hitTest({(r.left + r.right) / 2, (r.top + r.bottom) / 2}) != b.code) continue;
        // Only the ISP list button carries a value, the same text as its tool tip.
        const QString value = b.code == hot::kIspList ? QString::fromStdString(ispTip_) : QString();
        // The const_cast lets an item's action call press later through this window.
        auto* self = const_cast<PanelWindow*>(this);
        items.push_back({QAccessible::Button, ulvo::ui::qtext(strings, b.text), value, qrect(r),
                         [self, code = b.code] { self->press(code); }});
    }
    if (!state_.collapsed) {
        const auto values = valueSlots(state_, strings, static_cast<time_t>(ulvo::plat::clockSeconds()));
        // The row height is that of the font drawDetails uses.
        const int line = QFontMetrics(panelFont(state_.japaneseUi)).height();
        for (const DetailRow& row : kDetailRows) {
            items.push_back({QAccessible::StaticText, ulvo::ui::qtext(strings, row.text),
                             row.slot < 0 ? QString() : QString::fromStdString(values[row.slot]),
                             QRect(row.x, row.y + 2, kPanelWidth - row.x, line), {}});
        }
    }
    return items;
}

// ---- Tool tips ----

std::string PanelWindow::toolTipAt(Point p) const {
    // The labels are checked first, against the texts drawLabels stored last. An empty string
    // means no tip.
    if (centreLabelDrawRect(kPanelWidth).contains(p)) return centreTip_;
    for (int k = 0; k < kStationLabels; ++k) {
        if (kStationLabelRects[k].contains(p)) return stationTips_[k];
    }
    const ulvo::ui::StringTable& strings = messages_.strings();
    if (kPanelRects[hot::kIspList].contains(p)) return ispTip_;
    if (kPanelRects[hot::kToolBox].contains(p)) return strings.text(text::kToolBoxTip);
    if (kPanelRects[hot::kHelp].contains(p)) return strings.text(text::kHelp);
    if (kPanelRects[hot::kDetailsExpanded].contains(p)) return strings.text(text::kDetailsTip);
    return {};
}

bool PanelWindow::event(QEvent* event) {
    // Every tool tip event is answered here and never passed on to QWidget. Where toolTipAt finds
    // nothing, any shown tip is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string tip = toolTipAt({help->pos().x(), help->pos().y()});
        if (tip.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- Mouse ----

void PanelWindow::hover(int code) {
    // Repaints only when the hover moves onto or off a button. Moving between labels or areas that
    // are not buttons just records the code.
    if (code != state_.hoverCode && (isButton(code) || isButton(state_.hoverCode))) update();
    state_.hoverCode = code;
}

void PanelWindow::mouseMoveEvent(QMouseEvent* event) { hover(hitTest(at(event))); }

void PanelWindow::leaveEvent(QEvent*) { hover(hot::kNone); }

void PanelWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Hands the code under the mouse to the shared folder feature, when one is set.
    if (event->button() == Qt::LeftButton && share_ != nullptr) share_->doubleClicked(hitTest(at(event)));
    QWidget::mouseDoubleClickEvent(event);
}

// ---- Files dropped on the panel ----

bool PanelWindow::takesDrag(const QDropEvent* event) const {
    // A drag is taken only when there is a share_ that accepts drops and the drag carries at least
    // one local file.
    return share_ != nullptr && share_->acceptsDrops() && !draggedFiles(event->mimeData()).empty();
}

void PanelWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (takesDrag(event)) event->acceptProposedAction();
}

// The drop goes to the label under the mouse: the hover code follows the drag.
void PanelWindow::dragMoveEvent(QDragMoveEvent* event) {
    hover(hitTest(at(event->position())));
    if (takesDrag(event)) event->acceptProposedAction();
    else event->ignore();
}

void PanelWindow::dragLeaveEvent(QDragLeaveEvent*) { hover(hot::kNone); }

// The drag ends first: the feature's confirmation and notices are modal, and the program
// the files came from waits for the drop's answer.
void PanelWindow::dropEvent(QDropEvent* event) {
    if (!takesDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The code is read now, where the drop landed. The posted call sets the hover to it again
    // before handing over the files.
    const int code = hitTest(at(event->position()));
    QMetaObject::invokeMethod(
        this,
        [this, code, items = draggedFiles(event->mimeData())] {
            // share_ may have been cleared before the queued call runs.
            if (share_ == nullptr) return;
            hover(code);
            share_->dropFiles(items);
        },
        Qt::QueuedConnection);
}

void PanelWindow::enterEvent(QEnterEvent*) {
    // Each entry while the panel is shown uses up one count of arrowCursorCount by setting the
    // arrow cursor. At zero the cursor is left alone.
    if (state_.panelShown && state_.arrowCursorCount > 0) {
        setCursor(Qt::ArrowCursor);
        --state_.arrowCursorCount;
    }
}

void PanelWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus();
    if (panelDragRect().contains(at(event)) && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();  // the panel is dragged by its caption strip
        return;
    }
    // A press on the drag strip starts a system move and records no code.
    const int code = hitTest(at(event));
    if (code > 0) state_.pressedCode = code;
}

void PanelWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int code = hitTest(at(event));
    const int pressed = state_.pressedCode;
    state_.pressedCode = hot::kNone;
    // A click counts only when it is released over the same positive code it was pressed on, so
    // moving off a button cancels it. pressedCode is cleared either way.
    if (code == pressed && code > 0) press(code);
}

// Acts on a button code; used by mouse clicks and by the screen reader items' actions.
void PanelWindow::press(int code) {
    switch (code) {
    case hot::kIspList:
        // An open list only gets focus, and without a modem no list opens.
        if (state_.ispListOpen) {
            actions_.focusIspList();
        } else if (state_.modemPresent) {
            layout(LayoutMode::kOpenIspList);
        }
        break;
    case hot::kHelp: actions_.openHelp(kPanelHelpTopic); break;
    // Close hides rather than destroys the panel: the animation stops, fast refresh and hover are
    // dropped, the ISP list and Tool Box are hidden, and the collapse timer is stopped.
    case hot::kClose:
        animation_.stop();
        state_.fastRefresh = false;
        state_.hoverCode = hot::kNone;
        QWidget::hide();
        state_.panelShown = false;
        if (state_.ispListOpen) actions_.hideIspList();
        if (toolBox_ != nullptr) toolBox_->hide();
        actions_.stopCollapseTimer();
        break;
    case hot::kConnect:
        if (state_.modemPresent) actions_.connectModem();
        // Repaints whether or not a modem is present.
        update();
        break;
    case hot::kDisconnect:
        if (state_.modemPresent) actions_.disconnectModem();
        update();
        break;
    case hot::kToolBox: openToolBoxButton(); break;
    case hot::kScrollUp:
        // Moves one page. drawFull clamps the result before it is drawn.
        state_.scrollOffset -= kStationsPerPage;
        update();
        break;
    case hot::kScrollDown:
        state_.scrollOffset += kStationsPerPage;
        update();
        break;
    case hot::kDetailsExpanded:
    case hot::kDetailsCollapsed: toggleDetails(); break;
    default: break;  // the link state, the caption, the labels: no action
    }
}

void PanelWindow::toggleDetails() {
    // The collapse timer runs only while the shown panel is expanded. Expanding also refreshes the
    // own address that the details show.
    state_.collapsed = !state_.collapsed;
    state_.hoverCode = hot::kNone;
    if (state_.panelShown) {
        if (!state_.collapsed) {
            actions_.refreshOwnAddress();
            actions_.startCollapseTimer();
        } else {
            actions_.stopCollapseTimer();
        }
    }
    // Resized and repainted at once for the new form.
    layout(LayoutMode::kRelayout);
}

void PanelWindow::openToolBoxButton() {
    // At or above kOsFromXp the button opens the network connections instead, and no Tool Box is
    // made.
    if (actions_.osIndex() >= kOsFromXp) {
        actions_.openNetworkConnections();
        return;
    }
    if (state_.toolBoxOpen && toolBox_ != nullptr) {
        toolBox_->raise();
        toolBox_->activateWindow();
        return;
    }
    // The Tool Box shows at once with the profiles as last read, and takes clicks once the
    // rights and the profiles are read from the registry, beside any refresh under way; a
    // second press meanwhile asks nothing more.
    if (toolBoxReading_) return;
    toolBoxReading_ = true;
    // Shared by the worker and the completion, so the result outlives this call. It starts from
    // the profiles last read.
    struct Read {
        bool mayEdit = false;
        ProfileList profiles;
    };
    auto read = std::make_shared<Read>();
    read->profiles = state_.profiles;
    // The frame is built without editing while the rights are still unknown.
    toolBoxEditing_ = false;
    layout(LayoutMode::kOpenToolBox);
    if (toolBox_ != nullptr) toolBox_->setReading(true);
    actions_.useOwnLockedLibraries([read] {
        // Runs in the library work, and touches only the shared read, never this window.
        read->mayEdit = CheckRegistryAccess() == 0;
        GetAccessPointList(read->profiles.data());
    }, [this, read, alive = QPointer<PanelWindow>(this)] {
        if (alive == nullptr) return;
        toolBoxReading_ = false;
        state_.profiles = read->profiles;
        toolBoxEditing_ = read->mayEdit;
        if (toolBox_ != nullptr) {
            toolBox_->box().setEditingOffered(read->mayEdit);
            toolBox_->box().reloadSlots();
            toolBox_->setReading(false);
        }
        // Without the rights the Tool Box still shows the profiles; it offers no editing.
        if (!read->mayEdit) {
            messages_.show(text::kNeedAdministrator, text::kProgramTitle, ulvo::ui::Icon::kInformation);
        }
    });
}

// ---- Placement ----

Rect PanelWindow::currentWorkArea() const {
    // The screen of the tray's icon, where the desktop says.
    const QRect icon = iconPlace_ ? iconPlace_() : QRect();
    // Falls back to the primary screen when the icon's place is unknown or lies on no screen, and
    // to a fixed 1024 by 768 area when there is no screen at all.
    const QScreen* screen = icon.isEmpty() ? nullptr : QGuiApplication::screenAt(icon.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? Rect{0, 0, 1024, 768} : fromQRect(screen->availableGeometry());
}

Rect PanelWindow::windowRect() const { return fromQRect(frameGeometry()); }

void PanelWindow::place(const Rect& r) {
    move(r.left, r.top);
    resize(r.width(), r.height());
}

// Refreshes workArea_, then acts by mode. The Tool Box and ISP list modes open that window beside
// the panel and return. kShow and kRelayout show and place the panel itself.
void PanelWindow::layout(LayoutMode mode) {
    workArea_ = currentWorkArea();
    const Rect panel = windowRect();
    switch (mode) {
    case LayoutMode::kOpenToolBox: {
        if (state_.toolBoxOpen) return;
        // Any frame still held is deleted before a new one replaces it.
        delete toolBox_.data();
        toolBox_ = new ToolFrame(*this, messages_, toolBoxEditing_,
                                 [this](const std::string& topic) { actions_.openHelp(topic); }, this);
        // Closing only marks the frame closed and deletes it later, and the QPointer turns null
        // when it goes.
        connect(toolBox_, &ToolFrame::closeRequested, this, [this] {
            state_.toolBoxOpen = false;
            activateWindow();
            if (toolBox_ != nullptr) toolBox_->deleteLater();
        });
        connect(toolBox_, &ToolFrame::profilesChanged, this, [this] { update(); });
        const Point p = toolBoxPosition(workArea_, panel, state_.ispListOpen);
        toolBox_->move(p.x, p.y);
        toolBox_->show();
        toolBox_->activateWindow();
        state_.toolBoxOpen = true;
        return;
    }
    case LayoutMode::kOpenIspList:
        if (state_.ispListOpen) return;
        actions_.openIspList(ispListPosition(workArea_, panel, state_.toolBoxOpen));
        return;
    case LayoutMode::kShow:
    case LayoutMode::kRelayout: break;
    }
    // Shown, and painted at once rather than when the event loop comes round to it.
    if (!isVisible() || !state_.panelShown) {
        // A first show places the panel at the work area corner nearest the tray icon, sized for
        // the collapsed state.
        place(panelShownRect(workArea_, state_.collapsed,
                             nearestCorner(workArea_, fromQRect(iconPlace_ ? iconPlace_() : QRect()))));
        show();
        QWidget::repaint();
        raise();
        activateWindow();
    }
    if (mode == LayoutMode::kRelayout && state_.panelShown) {
        // A relayout of a shown panel takes its new rectangle from the current one, the work area
        // and the collapsed state.
        place(panelRelaidRect(workArea_, windowRect(), state_.collapsed));
        QWidget::repaint();
        activateWindow();
    }
    if (isMinimized()) showNormal();
    if (toolBox_ != nullptr && state_.toolBoxOpen) toolBox_->show();
    if (state_.ispListOpen) actions_.showIspList();
}

void PanelWindow::pollRepaint() {
    // A changed work area lays the panel out again; otherwise it is only repainted.
    if (currentWorkArea() == workArea_) {
        update();
    } else {
        layout(LayoutMode::kRelayout);
    }
}

void PanelWindow::bringToFront() {
    // The Tool Box and the ISP list come up first, so the panel is raised last and ends on top and
    // active.
    if (toolBox_ != nullptr && state_.toolBoxOpen) toolBox_->raise();
    if (state_.ispListOpen) actions_.focusIspList();
    raise();
    activateWindow();
}

void PanelWindow::hide() {
    // Hides the Tool Box and ISP list as well, but unlike the close button leaves panelShown and
    // the timers as they are.
    QWidget::hide();
    if (toolBox_ != nullptr) toolBox_->hide();
    if (state_.ispListOpen) actions_.hideIspList();
}

// ---- The dialogs ----

bool PanelWindow::toolBoxDialogOpen() const { return toolBox_ != nullptr && toolBox_->box().dialogOpen(); }

// Rereads the profiles and runs the slot's dialog modally. Unless the program ended the dialog, it
// then restores the Tool Box and the ISP list. For example, command 114 is slot 3, and a slot
// outside 0 to kProfileCount-1 does nothing.
void PanelWindow::openProfileFromMenu(int command) {
    GetAccessPointList(state_.profiles.data());
    const int slot = command - kToolBoxCommandBase;
    if (slot < 0 || slot >= kProfileCount) return;
    ProfileRequest request = requestForSlot(state_.profiles, slot);
    // A new profile never starts as peer to peer.
    request.peerToPeer = request.isNew ? false : request.peerToPeer;
    auto* dialog = new ProfileDialog(*this, messages_, request, this);
    // Kept so that closeAll can end this dialog from outside.
    menuDialog_ = dialog;
    state_.switchingProfile = true;
    if (toolBox_ != nullptr) toolBox_->box().setMenuSlot(slot);
    state_.hoverCode = hot::kNone;
    update();
    // Blocks here until the dialog ends.
    const int result = ulvo::ui::execOverOwner(*dialog);
    if (result == kEndedFromOutside) return;  // the program is closing: touch nothing more
    delete dialog;
    state_.switchingProfile = false;
    // The Tool Box refuses to delete the slot a menu dialog edits: that ends with the dialog,
    // also while the panel (and the Tool Box with it) is hidden.
    if (toolBox_ != nullptr) toolBox_->box().setMenuSlot(-1);
    if (state_.panelShown) {
        if (toolBox_ != nullptr && state_.toolBoxOpen) {
            toolBox_->raise();
            toolBox_->box().reloadSlots();
            toolBox_->update();
        }
        if (state_.ispListOpen) actions_.focusIspList();
        raise();
        activateWindow();
    }
}

void PanelWindow::profilesRefreshed() {
    // A switch's refresh has made its profile the one in use: the open Tool Box shows it so.
    if (toolBox_ == nullptr || !state_.toolBoxOpen) return;
    toolBox_->box().reloadSlots();
    toolBox_->update();
}

void PanelWindow::runAboutBox(const std::string& apAddress) {
    // The box lives on this stack for the modal run, and aboutBox_ points at it only during that
    // run, so closeAll can end it. Library work the box asks for goes through the window's
    // useLibraries.
    AboutBox box(messages_.strings(), apAddress, nullptr,
                 [this](std::function<void()> work, std::function<void()> done) {
                     useLibraries(std::move(work), std::move(done));
                 });
    aboutBox_ = &box;
    ulvo::ui::execOverOwner(box);
    aboutBox_ = nullptr;
}

// Ends every modal run with kEndedFromOutside, so their callers return without touching anything
// more, then closes the Tool Box. The animation thread stops first.
void PanelWindow::closeAll() {
    animation_.stop();
    if (toolBox_ != nullptr) toolBox_->endDialogFromOutside();
    if (menuDialog_ != nullptr) menuDialog_->done(kEndedFromOutside);
    if (aboutBox_ != nullptr) aboutBox_->done(kEndedFromOutside);
    // Marked closed before close, so that layout and the other checks no longer treat the Tool Box
    // as open.
    state_.toolBoxOpen = false;
    if (toolBox_ != nullptr) toolBox_->close();
}

}  // namespace wlumora
