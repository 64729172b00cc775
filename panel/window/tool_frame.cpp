/*
 * The Qt window of the Tool Box. It paints ToolBox's layers and slot nicknames into an image,
 * forwards left-button mouse events to ToolBox and carries out the Action that comes back. It
 * holds one ProfileDialog at a time. Screen readers get drawn items for the slots and for the
 * buttons currently drawn, and pressing one runs the same mouseDown and mouseUp path as a real
 * click. profilesChanged is emitted when a delete ends and when a dialog closes normally;
 * setReading blocks clicks while it is set.
 */
#include "panel/window/tool_frame.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "panel/window/images.h"
#include "panel/window/profile_dialog.h"
#include "panel/window/qt_geometry.h"
#include "panel/window/task_bar.h"
#include "panel/window/texts.h"
#include "ui/program_images.h"
#include "ui/dialog_support.h"
#include "ui/qt_text.h"

namespace wlumora {
namespace {

// A nickname wider than this many pixels is cut to fit it, with an ellipsis.
constexpr int kEllipsisWidth = 60;
constexpr QPoint kTitleAt(15, 23);

}  // namespace

ToolFrame::ToolFrame(ProfileOwner& owner, ulvo::ui::Messages& messages, bool editingOffered,
                     std::function<void(const std::string&)> help, QWidget* ownerWindow)
    : QWidget(ownerWindow, Qt::Tool | Qt::FramelessWindowHint), owner_(owner), messages_(messages),
      box_(owner, messages, editingOffered), help_(std::move(help)) {
    setObjectName(QStringLiteral("CToolFrame"));
    keepOffTaskBar(this);
    installDrawnItemsAccessibility();
    setFixedSize(kToolBoxWidth, kToolBoxHeight);
    setMouseTracking(true);
    // The paint covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // When a delete ends, the slots are repainted and the owner is told that the profile list
    // changed.
    box_.setChanged([this] {
        update();
        emit profilesChanged();
    });
}

ToolFrame::~ToolFrame() {
    if (dialog_ != nullptr) {
        // The box is told the dialog has gone before the dialog is deleted with the window.
        box_.dialogDeletedWithWindow();
        delete dialog_.data();
    }
}

QImage ToolFrame::render() {
    // Drawn at the screen's scale: at 2 the text is drawn at twice the pixels, not doubled.
    const qreal scale = devicePixelRatioF();
    // A 300x200 window at scale 2 renders into a 600x400 image. Setting the ratio lets the painter
    // keep working in window coordinates.
    QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(kBackgroundColour);
    QPainter p(&image);
    for (const Layer& layer : box_.layers()) {
        const QImage& b = bitmap(layer.bitmap, scale);
        // A layer whose bitmap did not load is skipped, and the background shows through.
        if (b.isNull()) continue;
        if (layer.number == 0) {
            p.drawImage(rect(), b);  // the background is stretched over the whole window
        } else {
            // Every other layer goes to the rectangle its number picks out of kToolBoxRects.
            ulvo::ui::drawPicturePart(p, qrect(kToolBoxRects[layer.number]), b);
        }
    }
    p.setFont(panelFont(owner_.japaneseUi()));
    p.setPen(kTextColour);
    const QFontMetrics metrics(p.font());
    p.drawText(QRect(kTitleAt, QSize(kToolBoxWidth - kTitleAt.x(), metrics.height())), Qt::AlignLeft | Qt::AlignTop,
               ulvo::ui::qtext(messages_.strings(), text::kAccessPointList));
    for (const ToolBox::SlotText& slot : box_.textsToDraw()) {
        const QString name = ulvo::ui::fromAnsi(slot.nickname);
        // The name is elided only when it needs to be: a 75-pixel name is cut to fit 60 pixels
        // with a trailing ellipsis.
        const QString shown =
            metrics.horizontalAdvance(name) > kEllipsisWidth ? metrics.elidedText(name, Qt::ElideRight, kEllipsisWidth) : name;
        p.drawText(qrect(toolBoxSlotTextRect(slot.slot)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    return image;
}

QString ToolFrame::accessibleTitle() const { return ulvo::ui::qtext(messages_.strings(), text::kAccessPointList); }

std::vector<DrawnItem> ToolFrame::accessibleItems() const {
    const ulvo::ui::StringTable& strings = messages_.strings();
    // The cast lets the press actions, which a screen reader runs later, change the box and act
    // from this const accessor.
    auto* self = const_cast<ToolFrame*>(this);
    // A press is the click a user gives the middle of the spot, through the same rules.
    const auto click = [self](int code) {
        return [self, code] {
            const Rect& r = kToolBoxRects[code];
            // Integer division gives the middle: a rectangle from 10 to 51 across gives 30.
            const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            self->box_.mouseDown(middle);
            self->act(self->box_.mouseUp(middle));
        };
    };
    std::array<QString, KAVREL_PROFILE_COUNT> names;
    // Empty slots keep an empty name, since textsToDraw lists only slots that are stored or in
    // use.
    for (const ToolBox::SlotText& slot : box_.textsToDraw()) names[slot.slot] = ulvo::ui::fromAnsi(slot.nickname);
    std::vector<DrawnItem> items;
    for (int slot = 0; slot < KAVREL_PROFILE_COUNT; ++slot) {
        const SlotState state = box_.slotState(slot);
        const int stateText = state == SlotState::kInUse    ? text::kSlotInUse
                              : state == SlotState::kStored ? text::kSlotStored
                                                            : text::kSlotEmpty;
        items.push_back({QAccessible::ListItem, names[slot], ulvo::ui::qtext(strings, stateText),
                         qrect(kToolBoxRects[toolhot::kFirstSlot + slot]), click(toolhot::kFirstSlot + slot)});
    }
    const struct Button {
        int code;
        int text;
    } buttons[] = {{toolhot::kNew, text::kNewButton},   {toolhot::kEdit, text::kEditButton},
                   {toolhot::kDelete, text::kDeleteButton}, {toolhot::kHelp, text::kHelp},
                   {toolhot::kClose, text::kCloseButton}};
    // The buttons that are drawn.
    const std::vector<Layer> layers = box_.layers();
    for (const Button& b : buttons) {
        // A button is listed only if layers() draws it, so edit, new and delete appear only when
        // editing is offered.
        const bool drawn =
            std::any_of(layers.begin(), layers.end(), [&](const Layer& layer) { return layer.number == b.code; });
        if (!drawn) continue;
        items.push_back({QAccessible::Button, ulvo::ui::qtext(strings, b.text), {}, qrect(kToolBoxRects[b.code]),
                         click(b.code)});
    }
    return items;
}

void ToolFrame::paintEvent(QPaintEvent*) {
    canvas_ = render();
    QPainter(this).drawImage(0, 0, canvas_);
}

void ToolFrame::mouseMoveEvent(QMouseEvent* event) {
    if (box_.mouseMove(at(event))) update();
}

void ToolFrame::leaveEvent(QEvent*) {
    // Leaving the window counts as a move to (-1, -1), which clears a lit hover wherever that
    // point hits no spot.
    if (box_.mouseMove({-1, -1})) update();
}

void ToolFrame::setReading(bool reading) {
    reading_ = reading;
    if (reading) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    update();
}

void ToolFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Rect drag = kToolBoxRects[toolhot::kCaption];
    // A press on the caption moves the window through the window system, and the box never sees
    // it.
    if (drag.contains(at(event)) && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        return;
    }
    // While reading_ is set, presses, releases and double-clicks all reach nothing, and the busy
    // cursor shows it.
    if (!reading_) box_.mouseDown(at(event));
}

void ToolFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !reading_) act(box_.mouseUp(at(event)));
}

void ToolFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !reading_) act(box_.doubleClick(at(event)));
}

void ToolFrame::act(ToolBox::Action action) {
    switch (action) {
    case ToolBox::Action::kNone: break;
    case ToolBox::Action::kRepaint: update(); break;
    case ToolBox::Action::kHelp:
        if (help_) help_(kHelpTopic);
        break;
    case ToolBox::Action::kClose: emit closeRequested(); break;
    case ToolBox::Action::kOpenDialog: openDialog(); break;
    }
}

void ToolFrame::openDialog() {
    const std::optional<ProfileRequest> request = box_.dialogRequest();
    // With no request (no slot selected, or an empty one) nothing opens and the box is not marked
    // open.
    if (!request) return;
    dialog_ = new ProfileDialog(owner_, messages_, *request, this);
    // The dialog is window-modal and opened with open(), so the event loop keeps running and the
    // result arrives through finished.
    dialog_->setWindowModality(Qt::WindowModal);
    box_.dialogOpened();
    update();
    connect(dialog_, &QDialog::finished, this, [this](int result) {
        // An end from outside returns here at once; endDialogFromOutside clears the box's flag
        // itself.
        if (!box_.dialogClosed(result)) return;
        // deleteLater is used because this handler runs inside the dialog's own finished signal.
        if (dialog_ != nullptr) dialog_->deleteLater();
        dialog_ = nullptr;
        setFocus();
        update();
        emit profilesChanged();
    });
    dialog_->open();
}

void ToolFrame::endDialogFromOutside() {
    if (dialog_ == nullptr) return;
    // done emits finished, whose handler returns early. dialog_ stays set, so the destructor still
    // deletes the dialog.
    dialog_->done(kEndedFromOutside);
    box_.dialogDeletedWithWindow();
}

}  // namespace wlumora
