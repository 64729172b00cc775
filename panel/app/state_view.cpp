/*
 * Shows the panel's state as plain text rows in a small tool window and maps the panel's window
 * calls onto it. rows() builds each "label: value" line from the panel's state and string table,
 * using the none text for empty or unknown values. refresh rewrites the text only while the window
 * is shown, whereas layout always rewrites it, sizes the window and places it before the first
 * show.
 */
#include "panel/app/state_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/qt_text.h"

namespace wlumora {
namespace {

// The view's own texts.
enum Text : int {
    kTitle = 62010,
    kLink = 62011,
    kNetwork = 62012,
    kAccessPoint = 62013,
    kEncryption = 62014,
    kRate = 62015,
    kChannel = 62016,
    kModem = 62017,
    kPppoe = 62018,
    kWanAddress = 62019,
    kOwnAddress = 62020,
    kStations = 62021,
    kOn = 62022,
    kOff = 62023,
    kNone = 62024,
    kTraffic = 62025,
};

// Strings from the libraries are ANSI bytes, so they go through fromAnsi, while the panel's own
// tips go through fromStdString.
QString ansi(const std::string& text) { return ulvo::ui::fromAnsi(text); }

}  // namespace

StateView::StateView(Panel& panel) : panel_(panel) {
    setObjectName(QStringLiteral("stateView"));
    setWindowTitle(ulvo::ui::qtext(panel_.strings(), kTitle));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("stateText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_);
}

QStringList StateView::rows() const {
    const PanelState& s = panel_.state();
    const ulvo::ui::StringTable& t = panel_.strings();
    auto row = [&](int label, const QString& value) { return ulvo::ui::qtext(t, label) + ": " + value; };
    const QString none = ulvo::ui::qtext(t, kNone);
    QStringList out;
    out << row(kLink, QString::fromStdString(panel_.mainTip()));
    out << row(kNetwork, s.networkLabel.empty() ? none : ansi(s.networkLabel));
    out << row(kAccessPoint, s.apFound ? ansi(s.stationId) + "  " + ansi(s.apAddressText) : none);
    out << row(kEncryption, s.encryptionState == 1   ? ulvo::ui::qtext(t, kOn)
                            : s.encryptionState == 0 ? ulvo::ui::qtext(t, kOff)
                                                     : none);
    // txRate is held in tenths of a megabit: 545 shows as "54.5 Mbps" and 10 as "1.0 Mbps"; zero
    // or below shows the none text.
    out << row(kRate, s.txRate > 0 ? QStringLiteral("%1.%2 Mbps").arg(s.txRate / 10).arg(s.txRate % 10) : none);
    out << row(kChannel, s.currentChannel > 0 ? QString::number(s.currentChannel) : none);
    // A modem takes precedence: the PPPoE rows appear only when no modem is present and pppoeState
    // is not -1.
    if (s.modemPresent) {
        QString modem = QString::fromStdString(panel_.modemTip());
        // The dialled number is added whenever dialing is not idle and the text is non-empty;
        // traffic and the peer address are shown only once connected.
        if (s.dialState != DialState::kIdle && !s.dialledNumberText.empty()) modem += "  " + ansi(s.dialledNumberText);
        if (s.connectSpeed != 0) modem += QStringLiteral("  %1 bps").arg(s.connectSpeed);
        out << row(kModem, modem);
        if (s.dialState == DialState::kConnected) {
            out << row(kTraffic, QStringLiteral("%1 / %2").arg(s.trafficIn).arg(s.trafficOut));
            out << row(kWanAddress, ansi(s.peerAddressText));
        }
    } else if (s.pppoeState != -1) {
        out << row(kPppoe, QString::number(s.pppoeState));
        out << row(kWanAddress, ansi(s.wanAddressText));
    }
    out << row(kOwnAddress, s.ownAddressText.empty() ? none : ansi(s.ownAddressText));
    QStringList stations;
    for (int i = 0; i < s.stationCount; ++i) stations << ansi(s.stationNames[i]);
    out << row(kStations, stations.isEmpty() ? none : stations.join(QStringLiteral(", ")));
    return out;
}

void StateView::refresh() {
    // A hidden window skips the rebuild; layout refreshes the text when the window is next shown.
    if (isVisible()) text_->setText(rows().join('\n'));
}

void StateView::layout(LayoutMode mode) {
    if (mode != LayoutMode::kShow && mode != LayoutMode::kRelayout) return;
    text_->setText(rows().join('\n'));
    adjustSize();
    // Only a window that is not yet visible is placed; a relayout of a visible window keeps its
    // current position.
    if (!isVisible()) {
        // Near the lower right corner of the work area, where the tray is.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // The window's lower right corner lands 40 pixels in from the work area's lower right
            // corner.
            move(area.right() - width() - 40, area.bottom() - height() - 40);
        }
        show();
    }
    raise();
    activateWindow();
}

void StateView::bringToFront() {
    raise();
    activateWindow();
}

void StateView::closeEvent(QCloseEvent* event) {
    // The close button hides the panel; the program lives on in the tray.
    PanelState& s = panel_.state();
    // Marks the panel as not shown, turns fast refresh off and clears the hover code; accepting
    // the event lets Qt hide the window.
    s.panelShown = false;
    s.fastRefresh = false;
    s.hoverCode = -1;
    event->accept();
}

}  // namespace wlumora
