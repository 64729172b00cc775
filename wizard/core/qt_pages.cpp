/*
 * Builds the Qt windows of the ID and change-IP pages and the modal wait dialog, each a thin shell
 * over its page object. A window lays out widgets in twips, feeds every text change and key to its
 * page and shows what the page returns; the page keeps the rules. Pages hand off through the
 * shared WizardContext. A window runs the wait dialog, returns if the program ended meanwhile,
 * then asks its page where to go, opens that window and closes itself. The placeholder after them
 * shows the access point that was found.
 */
#include "wizard/core/qt_pages.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "ui/dialog_support.h"
#include "ui/program_images.h"
#include "ui/qt_text.h"
#include "ui/text_box.h"
#include "wizard/core/texts.h"

namespace ulvo::wizard {
namespace {

// The colour is 0xRRGGBB with red in bits 16 to 23, so 0x808080 gives a mid grey.
QColor rgb(uint32_t colour) { return QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF); }

// All four values are in twips and go through twips(), as every page position here does.
QRect at(int x, int y, int width, int height) { return QRect(twips(x), twips(y), twips(width), twips(height)); }

template <typename Widget>
Widget* place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* widget = place(new QLabel(text, parent), name, geometry);
    // Labels wrap and sit top-left; fieldLabel turns its own to the right.
    widget->setWordWrap(true);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

// A page button: a click leaves the focus in the box that has it, so Enter afterwards
// still presses the default the page draws; Tab reaches the button all the same.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* widget = place(new QPushButton(caption, parent), name, geometry);
    widget->setFocusPolicy(Qt::TabFocus);
    return widget;
}

// A field's label, ending at the colon before its box, so that a longer text (Japanese)
// grows to the left.
QLabel* fieldLabel(QWidget* parent, const char* name, const QString& text, int y) {
    // The label spans 300 to 2820 twips, just short of the colon label at 2880.
    auto* widget = label(parent, name, text, at(300, y, 2520, 330));
    widget->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return widget;
}

// The two lines above the buttons, in the system's shadow and highlight colours.
void separator(QWidget* parent, int y, int width) {
    auto* shadow = place(new QFrame(parent), "Line1", QRect(0, twips(y), twips(width), 1));
    shadow->setFrameShape(QFrame::HLine);
    shadow->setFrameShadow(QFrame::Sunken);
}

// The typed character of a key event, as the boxes' filters take key codes; nothing for
// keys that type nothing (moves, Tab, Delete).
std::optional<int> typedCode(const QKeyEvent* key) {
    // Keys that carry no text, such as arrows and function keys, leave here.
    if (key->text().isEmpty()) return std::nullopt;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: return std::nullopt;  // the window's, not the box's: Enter presses the default button
    // Backspace carries a text of its own, so it is mapped to kBackspace, the code the filters
    // accept.
    case Qt::Key_Backspace: return kBackspace;
    default: break;
    }
    return ui::typedCharacterCode(key->text());
}

// Select a box's whole text once the focus has settled in it.
void selectAllSoon(QLineEdit* edit) {
    // The zero-delay timer fires once the current focus event has been handled. Binding it to edit
    // drops the call if the box is destroyed first.
    QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
}

QPixmap waitPicture(int number, qreal scale) {
    return QPixmap::fromImage(ui::programImage(QStringLiteral("wizard-wait"), number, scale));
}

}  // namespace

PanelShape::PanelShape(QWidget* parent, uint32_t border, uint32_t fill) : QWidget(parent), border_(border), fill_(fill) {
    // Mouse events pass through the panel to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(rgb(border_));
    painter.setBrush(rgb(fill_));
    // Shrinking by one pixel keeps the right and bottom edges of the 1-pixel border inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- WaitDialog ----

WaitDialog::WaitDialog(WizardContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context),
      operation_(context.data, context.libraries) {
    setObjectName(QStringLiteral("WaitDialog"));
    setModal(true);
    setFixedSize(twips(5805), twips(1380));
    image_ = place(new QLabel(this), "Image1", at(240, 300, 495, 495));
    image_->setScaledContents(true);
    label_ = label(this, "Label1", QString(), at(960, 300, 4700, 900));
    // The operation loads before the caption and label, which it supplies.
    operation_.load();
    setWindowTitle(context_.text(operation_.caption()));
    label_->setText(context_.text(operation_.label()));
    applySharedFont(this, context_.data);
    showPicture();
    connect(&timer_, &ui::ClockTimer::timeout, this, [this] { tick(); });
    // The timer starts last, once the first picture is shown; each timeout calls tick.
    timer_.start(std::chrono::milliseconds(kTickMilliseconds));
}

void WaitDialog::reject() {
    // Escape is the wizard's CANCEL, with its question; OK ends the program at once, and the
    // page that waited does nothing more.
    if (context_.messages.show(item::kCancelSetup, item::kExitConfirmationTitle, ui::Icon::kNone,
                               ui::Buttons::kOkCancel) != ui::Answer::kOk) {
        // Cancel leaves the dialog open and its timer running.
        return;
    }
    timer_.stop();
    // endProgram comes before done, so the caller of runWaitDialog sees ended() and stops.
    context_.endProgram();
    done(QDialog::Rejected);
}

void WaitDialog::showPicture() {
    // Picture 0 leaves the current image in place.
    if (operation_.picture() != 0) image_->setPixmap(waitPicture(operation_.picture(), image_->devicePixelRatioF()));
}

void WaitDialog::tick() {
    // The operation's own guard keeps a tick from running inside another.
    if (operation_.tick()) {
        // The timer stops before done, so no tick arrives after the dialog has closed.
        timer_.stop();
        done(QDialog::Accepted);
        return;
    }
    showPicture();
}

// ---- APID ----

IdPageWindow::IdPageWindow(WizardContext& context)
    : context_(context),
      page_(context.data, context.libraries, context.messages, context.strings, context.facts) {
    setObjectName(QStringLiteral("APID"));
    // The window is deleted once a close is accepted, and its page object with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

bool IdPageWindow::load() {
    // When the page ends the program, no widgets are built and the caller gets false.
    if (page_.load() == IdPage::Load::kEndProgram) return false;
    build();
    return true;
}

void IdPageWindow::build() {
    const AP_data& data = context_.data;
    setFixedSize(twips(6510), twips(5055));
    setWindowTitle(QString::fromStdString(page_.caption()));
    label(this, "Label1", context_.text(item::kIdPageTitle), at(360, 300, 5775, 555));
    place(new PanelShape(this, data.PanelBorderColor, data.PanelFillColor), "Shape1", at(240, 840, 6015, 2055));
    QLabel* idLabel = fieldLabel(this, "Label2", context_.text(item::kAccessPointIdLabel), 1395);
    label(this, "Labelc", QStringLiteral(":"), at(2880, 1395, 200, 300));
    id_ = place(new ui::TextBox(context_.messages, this), "Text1", at(3360, 1320, 1815, 330));
    ulvo::ui::labelControl(idLabel, id_);
    QLabel* passwordLabel = fieldLabel(this, "Label4", context_.text(item::kSetupPasswordLabel), 1995);
    label(this, "Labeld", QStringLiteral(":"), at(2880, 1995, 200, 300));
    password_ = place(new ui::TextBox(context_.messages, this), "Text2", at(3360, 1920, 1815, 345));
    ulvo::ui::labelControl(passwordLabel, password_);
    password_->setMaxLength(kPasswordMaxLength);
    password_->setEchoMode(QLineEdit::Password);
    label(this, "Label3", QString::fromStdString(page_.note()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
          at(240, 3000, 6015, 1215));
    separator(this, 4425, 6510);
    help_ = button(this, "HelpButton", context_.text(item::kHelp), at(240, 4530, 1500, 435));
    help_->setVisible(page_.helpShown());
    cancel_ = button(this, "CancelButton", context_.text(item::kCancel), at(3270, 4530, 1500, 435));
    scan_ = button(this, "ScanButton", context_.text(item::kScan), at(4770, 4530, 1500, 435));
    // SCAN starts disabled; the textChanged handlers below set its state from the page.
    scan_->setEnabled(false);
    applySharedFont(this, data);

    // Both handlers are connected before setAnsiText below. textChanged also fires on a
    // programmatic change, so the prefilled texts reach the page and can enable SCAN.
    connect(id_, &QLineEdit::textChanged, this, [this] {
        page_.idChanged(ui::ansiText(id_));
        scan_->setEnabled(page_.scanEnabled());
    });
    connect(password_, &QLineEdit::textChanged, this, [this] {
        page_.passwordChanged(ui::ansiText(password_));
        scan_->setEnabled(page_.scanEnabled());
    });
    // The limit is set before the ID text goes in.
    id_->setMaxLength(page_.idMaxLength());
    ui::setAnsiText(id_, page_.idText());
    ui::setAnsiText(password_, page_.passwordText());
    // The filters are installed after the texts are set, so prefilled texts pass no key filter.
    id_->installEventFilter(this);
    password_->installEventFilter(this);
    connect(scan_, &QPushButton::clicked, this, [this] { scan(); });
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    // Escape presses CANCEL, whose close() goes through closeEvent and its question.
    ui::pressOnEscape(this, cancel_);
    connect(help_, &QPushButton::clicked, this,
            [this] { openHelp(context_.data, kIdPageHelpContext, context_.messages); });
    scan_->setDefault(true);
    ui::pressDefaultButtonOnEnter(this);
    if (!page_.idPrefilled()) {
        setTabOrder(id_, password_);
        setTabOrder(password_, scan_);
        setTabOrder(scan_, cancel_);
        setTabOrder(cancel_, help_);
        id_->setFocus();
    } else {
        setTabOrder(id_, password_);
        password_->setFocus();
    }
}

bool IdPageWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) return QWidget::eventFilter(watched, event);
    // Focus-in is not consumed; the select-all runs later, once focus has settled.
    if (event->type() == QEvent::FocusIn && !edit->text().isEmpty()) selectAllSoon(edit);
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const std::optional<int> code = typedCode(static_cast<QKeyEvent*>(event));
    // Keys without a typed code go on unchanged to the box, or to the window for Enter and Escape.
    if (!code) return false;
    const int accepted = edit == id_ ? page_.idKeyFilter(*code) : PasswordKeyFilter(*code);
    if (accepted == 0) {
        context_.messages.beep();
        // A dropped key is consumed after the beep.
        return true;
    }
    if (accepted != *code) {
        // A folded key, such as 'A' accepted as 'a', is inserted here and the original key
        // consumed.
        edit->insert(QString(QChar(accepted)));
        return true;
    }
    // A key accepted unchanged goes to the box, which inserts it or, for backspace, deletes.
    return false;
}

void IdPageWindow::scan() {
    page_.scan();
    // The wait dialog is modal; it returns once it closes.
    context_.runWaitDialog(this);
    if (context_.ended()) return;
    switch (page_.afterScan()) {
    case IdPage::Next::kModePage:
        context_.showModePage();
        // The next window opens before this one closes. afterScan already set leaving_, so
        // closeEvent accepts at once.
        close();
        break;
    case IdPage::Next::kChangeIpPage:
        context_.showChangeIpPage();
        close();
        break;
    // afterScan has already shown the error box, so the window simply stays open.
    case IdPage::Next::kStay: break;
    }
}

void IdPageWindow::closeEvent(QCloseEvent* event) {
    switch (page_.closeRequested()) {
    case IdPage::Close::kLeave: event->accept(); break;
    case IdPage::Close::kEndProgram:
        event->accept();
        context_.endProgram();
        break;
    // Ignoring the event keeps the window open.
    case IdPage::Close::kStay: event->ignore(); break;
    }
}

// ---- ChangeIP ----

ChangeIpWindow::ChangeIpWindow(WizardContext& context)
    : context_(context), page_(context.data, context.libraries, context.messages) {
    setObjectName(QStringLiteral("ChangeIP"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void ChangeIpWindow::load() {
    build();
    // Building comes first so that showState can write the loaded octets into the boxes. Passing
    // -1 selects no box's text.
    page_.load();
    showState(-1);
    ok_->setEnabled(page_.okEnabled());
}

void ChangeIpWindow::build() {
    const AP_data& data = context_.data;
    setFixedSize(twips(6480), twips(4875));
    setWindowTitle(QString::fromStdString(data.WizardTitle));
    label(this, "Label1", context_.text(item::kChangeIpPageTitle), at(360, 300, 5775, 555));
    place(new PanelShape(this, data.PanelBorderColor, data.PanelFillColor), "Shape1", at(240, 840, 6015, 1350));
    // The label takes two lines where it needs them, its colon after the last word.
    auto* addressLabel = label(this, "Label2", context_.text(item::kAddressForConfigurationLabel) + QStringLiteral(u"\u00a0:"),
                               at(300, 1200, 2850, 660));
    const QString addressWords = ulvo::ui::labelWords(addressLabel->text());
    addressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The four octet boxes in one frame, dots between them; wide enough for three digits
    // of the shared font in either language.
    constexpr int kBoxLeft = 222, kBoxWidth = 40, kDotWidth = 8, kBoxTop = 89, kBoxHeight = 22;
    auto* frame = place(new QFrame(this), "Label4(0)",
                        QRect(kBoxLeft - 4, kBoxTop - 3, 4 * kBoxWidth + 3 * kDotWidth + 8, kBoxHeight + 6));
    frame->setStyleSheet(QStringLiteral("QFrame { background: white; border: 1px solid gray; }"));
    for (int i = 0; i < kOctetBoxes; ++i) {
        // The boxes start at x = 222, 270, 318 and 366, with a dot in each 8-pixel gap.
        const int x = kBoxLeft + i * (kBoxWidth + kDotWidth);
        const QByteArray name = QStringLiteral("Text1(%1)").arg(i).toLatin1();
        octets_[i] = place(new ui::TextBox(context_.messages, this), name.constData(), QRect(x, kBoxTop, kBoxWidth, kBoxHeight));
        octets_[i]->setFrame(false);
        octets_[i]->setAlignment(Qt::AlignCenter);
        octets_[i]->setMaxLength(kOctetMaxLength);
        octets_[i]->installEventFilter(this);
        // Four boxes under one label: each says which part of the address it holds.
        octets_[i]->setAccessibleName(QStringLiteral("%1 %2/%3").arg(addressWords).arg(i + 1).arg(kOctetBoxes));
        // The loop breaks after the last box, so only three dots are made.
        if (i == kOctetBoxes - 1) break;
        const QByteArray dotName = QStringLiteral("Label4(%1)").arg(i + 1).toLatin1();
        auto* dot = label(this, dotName.constData(), QStringLiteral("."), QRect(x + kBoxWidth, kBoxTop, kDotWidth, kBoxHeight));
        dot->setAlignment(Qt::AlignCenter);
        dot->setStyleSheet(QStringLiteral("background: white;"));
    }
    label(this, "Label3",
          context_.text(item::kEnterTemporaryAddress) + context_.text(item::kEnterSameSubnet) + QStringLiteral("\n") +
              context_.text(item::kClickOkIfFine),
          at(360, 2400, 5775, 1575));
    separator(this, 4080, 6480);
    help_ = button(this, "HelpButton", context_.text(item::kHelp), at(240, 4320, 1500, 435));
    help_->setVisible(page_.helpShown());
    back_ = button(this, "CancelButton", context_.text(item::kBack), at(3270, 4320, 1500, 435));
    ok_ = button(this, "ChangeIPButton", context_.text(item::kOk), at(4770, 4320, 1500, 435));
    ok_->setDefault(true);
    ui::pressDefaultButtonOnEnter(this);
    applySharedFont(this, data);
    for (int i = 0; i < kOctetBoxes; ++i) {
        connect(octets_[i], &QLineEdit::textChanged, this, [this, i](const QString& text) {
            // showState's own setText emits textChanged. Without this guard, each write would go
            // back into page_.changed.
            if (showing_) return;
            page_.changed(i, ui::toAnsi(text), octets_[i]->cursorPosition());
            showState(i);
        });
    }
    connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
    connect(back_, &QPushButton::clicked, this, [this] { back(); });
    connect(help_, &QPushButton::clicked, this,
            [this] { openHelp(context_.data, kChangeIpPageHelpContext, context_.messages); });
}

void ChangeIpWindow::showState(int changedBox) {
    showing_ = true;
    for (int i = 0; i < kOctetBoxes; ++i) {
        const QString text = ui::fromAnsi(page_.octet(i));
        // Only a text that differs is set, so unchanged boxes keep their caret and emit nothing.
        if (octets_[i]->text() != text) octets_[i]->setText(text);
    }
    if (changedBox >= 0 && page_.selectAllRequest()) octets_[changedBox]->selectAll();
    // A focus request from the page moves the focus after the texts are written.
    if (page_.focusRequest() >= 0) octets_[page_.focusRequest()]->setFocus();
    ok_->setEnabled(page_.okEnabled());
    showing_ = false;
}

bool ChangeIpWindow::eventFilter(QObject* watched, QEvent* event) {
    int box = -1;
    for (int i = 0; i < kOctetBoxes; ++i) {
        // Only the four octet boxes are handled; any other watched object goes to the base filter.
        if (watched == octets_[i]) box = i;
    }
    if (box < 0) return QWidget::eventFilter(watched, event);
    QLineEdit* edit = octets_[box];
    if (event->type() == QEvent::FocusIn) {
        // The page learns which box is current; the event is not consumed, so the box still takes
        // focus.
        page_.focused(box);
        selectAllSoon(edit);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int keyCode = 0;
    switch (keyEvent->key()) {
    case Qt::Key_Left: keyCode = key::Left; break;
    case Qt::Key_Up: keyCode = key::Up; break;
    case Qt::Key_Right: keyCode = key::Right; break;
    case Qt::Key_Down: keyCode = key::Down; break;
    case Qt::Key_Delete: keyCode = key::Delete; break;
    case Qt::Key_Backspace: keyCode = key::Backspace; break;
    // The keypad point and the main point go to the page as different codes.
    case Qt::Key_Period: keyCode = keyEvent->modifiers() & Qt::KeypadModifier ? key::Decimal : key::FullStop; break;
    default: break;
    }
    const int caret = edit->cursorPosition();
    if (keyCode != 0) {
        // The page decides from the caret and the text length whether the key moves to another
        // box.
        const bool moved = page_.keyDown(box, keyCode, caret, static_cast<int>(edit->text().size()));
        // The OK state is refreshed after every mapped key, whether or not it moved.
        ok_->setEnabled(page_.okEnabled());
        if (moved) {
            octets_[page_.focusRequest()]->setFocus();
            return true;
        }
    }
    // A mapped key that did not move goes on to the typed-character check; arrows have no text and
    // reach the box unchanged.
    const std::optional<int> code = typedCode(keyEvent);
    if (!code) return false;
    const bool takes = page_.keyPress(box, *code, caret);
    // A focus request after keyPress moves the focus and consumes the key.
    if (page_.focusRequest() >= 0) {
        octets_[page_.focusRequest()]->setFocus();
        return true;
    }
    // A refused key is consumed; one the page takes goes on to the box.
    return !takes;
}

void ChangeIpWindow::ok() {
    // Unless the page asks for the wait dialog, nothing else happens here.
    if (page_.ok() != ChangeIpPage::Ok::kRunWait) return;
    context_.runWaitDialog(this);
    if (context_.ended()) return;
    // Any other answer from afterChange leaves the window open.
    if (page_.afterChange() == ChangeIpPage::Next::kModePage) {
        context_.showModePage();
        close();
    }
}

void ChangeIpWindow::back() {
    // The ID page opens before this window closes.
    context_.showIdPage();
    close();
}

// ---- the page after ----

ModePagePlaceholder::ModePagePlaceholder(WizardContext& context) {
    setObjectName(QStringLiteral("SelectMode"));
    setAttribute(Qt::WA_DeleteOnClose);
    const AP_data& data = context.data;
    setWindowTitle(QString::fromStdString(data.WizardTitle));
    setFixedSize(twips(6510), twips(2400));
    // The four lines show the ID, the address, "V" with the firmware text, and the network name.
    const QString found = QStringLiteral("%1\n%2\nV%3\n%4")
                              .arg(ui::fromAnsi(data.ApId), ui::fromAnsi(data.ApAddress),
                                   QString::fromStdString(data.FirmwareVersionText), ui::fromAnsi(data.NetworkName));
    label(this, "Label1", found, at(360, 300, 5775, 1400));
    auto* close = button(this, "CancelButton", context.text(item::kCancel), at(4770, 1800, 1500, 435));
    // CANCEL only closes this window, which is then deleted.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    applySharedFont(this, data);
}

}  // namespace ulvo::wizard
