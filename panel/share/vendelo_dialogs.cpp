/*
 * Builds the shared-folder feature's Qt dialogs and runs them for the feature through
 * QtVendeloDialogs. The setup dialog edits a VendeloSetupForm: its constructor calls load() and
 * fills the widgets from the form, and its accept() copies the widgets back and calls ok() before
 * closing. The send confirmation is frameless, so it draws its own border and moves by its own
 * mouse handlers. QtVendeloDialogs builds each dialog over owner_ and runs it modally through
 * execOverOwner; it also offers Save As, opening a folder, raising the owner and the wait cursor.
 */
#include "panel/share/vendelo_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/dialog_support.h"
#include "ui/program_images.h"
#include "ui/qt_text.h"

namespace wlumora::share {
namespace {

using ulvo::ui::named;
using ulvo::ui::qtext;

// The length is passed along, so the conversion covers the string's full size rather than stopping
// at a terminator.
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// OK as the default button and, where asked, CANCEL (string 61304).
QDialogButtonBox* okCancel(QDialog* dialog, const ulvo::ui::StringTable& strings, bool cancel) {
    auto* buttons = new QDialogButtonBox(dialog);
    // The dialog becomes the button box's parent, and OK gets control number 1 through named
    // (CANCEL gets 2).
    QPushButton* ok = named(buttons->addButton(qtext(strings, text::kOk), QDialogButtonBox::AcceptRole), 1);
    ok->setDefault(true);
    // QDialog::accept is virtual, so for the setup dialog this connection runs
    // VendeloSetupDialog::accept, which fills and commits the form.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    if (cancel) {
        named(buttons->addButton(qtext(strings, text::kCancel), QDialogButtonBox::RejectRole), 2);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
    return buttons;
}

QPlainTextEdit* readOnlyList(QWidget* parent, const QString& content) {
    auto* list = new QPlainTextEdit(parent);
    list->setReadOnly(true);
    // Without wrapping, each item stays on one line, however long its name.
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setPlainText(content);
    return list;
}

}  // namespace

// Undoes the "&" doubling of SendConfirmation::recipient, so "R&&D-PC" shows as "R&D-PC". The
// label is set to plain text, so the single "&" stays literal.
QString recipientText(const std::string& recipient) { return fromUtf8(recipient).replace(QStringLiteral("&&"), QStringLiteral("&")); }

VendeloSetupDialog::VendeloSetupDialog(VendeloSetupForm& form, const ulvo::ui::StringTable& strings, QWidget* parent)
    : QDialog(parent), form_(form), strings_(strings) {
    setObjectName(ulvo::ui::controlName(control::kSetupDialog));
    setWindowTitle(qtext(strings, text::kSetupCaption));
    auto* layout = new QVBoxLayout(this);

    auto* enableRow = new QHBoxLayout;
    enable_ = named(new QCheckBox(this), control::kEnable);
    auto* enableLabel = new QLabel(qtext(strings, text::kEnableLabel), this);
    enableLabel->setObjectName(QStringLiteral("IDC_WVON"));
    // The checkbox has no text of its own; the buddy lets the label's mnemonic move focus to it.
    enableLabel->setBuddy(enable_);
    enableRow->addWidget(enable_);
    enableRow->addWidget(enableLabel, 1);
    layout->addLayout(enableRow);

    auto* receive = new QGroupBox(qtext(strings, text::kReceiveGroup), this);
    receive->setObjectName(QStringLiteral("IDC_RECV"));
    auto* receiveLayout = new QVBoxLayout(receive);
    auto* sameName = new QGroupBox(qtext(strings, text::kSameNameGroup), receive);
    sameName->setObjectName(QStringLiteral("IDC_SAMENAME"));
    auto* sameNameLayout = new QVBoxLayout(sameName);
    overwrite_ = named(new QRadioButton(qtext(strings, text::kOverwrite), sameName), control::kOverwrite);
    saveDifferent_ = named(new QRadioButton(qtext(strings, text::kSaveDifferent), sameName), control::kSaveDifferent);
    sameNameLayout->addWidget(overwrite_);
    sameNameLayout->addWidget(saveDifferent_);
    receiveLayout->addWidget(sameName);
    auto* folderLabel = new QLabel(qtext(strings, text::kFolderLabel), receive);
    folderLabel->setObjectName(QStringLiteral("IDC_WVPATH"));
    receiveLayout->addWidget(folderLabel);
    auto* folderRow = new QHBoxLayout;
    folder_ = named(new QLineEdit(receive), control::kFolder);
    folder_->setMinimumWidth(ulvo::ui::dialogUnits(folder_, 150, 12).width());
    browse_ = named(new QPushButton(qtext(strings, text::kBrowse), receive), control::kBrowse);
    // With auto-default off, Enter in the folder field goes to OK, the default button, rather than
    // Browse.
    browse_->setAutoDefault(false);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);
    receiveLayout->addLayout(folderRow);
    layout->addWidget(receive);

    auto* send = new QGroupBox(qtext(strings, text::kSendGroup), this);
    send->setObjectName(QStringLiteral("IDC_SEND"));
    auto* sendLayout = new QHBoxLayout(send);
    confirm_ = named(new QCheckBox(qtext(strings, text::kConfirmLabel), send), control::kConfirm);
    sendLayout->addWidget(confirm_);
    layout->addWidget(send);
    layout->addWidget(okCancel(this, strings, true));

    // The form is loaded before the widgets are filled, since each widget takes its starting value
    // from it. setChecked does not emit clicked, so filling the widgets leaves form_.enable as
    // load() set it.
    form_.load();
    enable_->setChecked(form_.enable);
    confirm_->setChecked(form_.confirm);
    (form_.overwrite ? overwrite_ : saveDifferent_)->setChecked(true);
    folder_->setText(fromUtf8(form_.folder));
    showDetailsEnabled();
    // form_.enable follows each click at once, because showDetailsEnabled() and browse() read the
    // form rather than the checkbox.
    connect(enable_, &QCheckBox::clicked, this, [this](bool checked) {
        form_.enable = checked;
        showDetailsEnabled();
    });
    connect(browse_, &QPushButton::clicked, this, &VendeloSetupDialog::browse);
}

void VendeloSetupDialog::showDetailsEnabled() {
    const bool on = form_.detailsEnabled();
    // Browse is left out here; browse() returns on its own while the feature is off.
    for (QWidget* w : std::initializer_list<QWidget*>{confirm_, overwrite_, saveDifferent_, folder_}) w->setEnabled(on);
}

void VendeloSetupDialog::browse() {
    if (!form_.enable) return;
    const QString picked = QFileDialog::getExistingDirectory(this, qtext(strings_, text::kBrowseTitle), QStringLiteral("/"),
                                                             QFileDialog::ShowDirsOnly);
    // An empty result means the picker was cancelled, and the field keeps its text.
    if (picked.isEmpty()) return;
    // The field shows form_.folder after folderPicked rather than the raw pick, so whatever the
    // form makes of the choice is what gets displayed.
    form_.folderPicked(picked.toStdString());
    folder_->setText(fromUtf8(form_.folder));
}

void VendeloSetupDialog::accept() {
    // The folder is read from the field, so typed edits count as well as picks. The form's ok()
    // runs before QDialog::accept() closes the dialog.
    form_.enable = enable_->isChecked();
    form_.confirm = confirm_->isChecked();
    form_.overwrite = overwrite_->isChecked();
    form_.folder = folder_->text().toStdString();
    form_.ok();
    QDialog::accept();
}

SendConfirmDialog::SendConfirmDialog(const SendConfirmation& confirmation, const ulvo::ui::StringTable& strings,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(ulvo::ui::controlName(control::kConfirmDialog));
    auto* layout = new QGridLayout(this);
    auto* icon = named(new QLabel(this), control::kConfirmIcon);
    // Icon 128: the program's own, as the image generator drew it.
    const QIcon program = ulvo::ui::programIcon(QStringLiteral("wlumora-tray"), QStringLiteral("wlumora"));
    // The standard network-drive icon stands in when the program's icon cannot be found.
    icon->setPixmap((program.isNull() ? style()->standardIcon(QStyle::SP_DriveNetIcon) : program)
                        .pixmap(QSize(32, 32), devicePixelRatioF()));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(qtext(strings, text::kTo), this), 0, 1);
    auto* recipient = named(new QLabel(recipientText(confirmation.recipient), this), control::kRecipient);
    recipient->setTextFormat(Qt::PlainText);
    layout->addWidget(recipient, 0, 2);
    auto* folder = named(new QLineEdit(fromUtf8(confirmation.folder), this), control::kItemsFolder);
    folder->setReadOnly(true);
    layout->addWidget(folder, 1, 1, 1, 2);
    QString files = fromUtf8(confirmation.fileList);
    // The list is converted from CRLF form and its trailing newline is dropped, so
    // "a.txt\r\nb.ods\r\n" shows as two lines with no blank third one.
    files.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (files.endsWith('\n')) files.chop(1);
    auto* list = named(readOnlyList(this, files), control::kFileList);
    list->setMinimumSize(ulvo::ui::dialogUnits(list, 180, 60));
    layout->addWidget(list, 2, 0, 1, 3);
    layout->addWidget(okCancel(this, strings, true), 3, 0, 1, 3);
    layout->setColumnStretch(2, 1);
    setStyleSheet(QStringLiteral("SendConfirmDialog { border: 1px solid palette(dark); }"));
}

void SendConfirmDialog::mousePressEvent(QMouseEvent* event) {
    // The offset of the grab point from the frame's corner is kept. A press at (500, 300) on a
    // frame at (400, 250) stores (100, 50), and a later move to (520, 310) then puts the frame at
    // (420, 260).
    if (event->button() == Qt::LeftButton) dragStart_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void SendConfirmDialog::mouseMoveEvent(QMouseEvent* event) {
    // buttons() reports the buttons held during the move, unlike button(), which names only the
    // one that caused a press.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragStart_);
    QDialog::mouseMoveEvent(event);
}

FileListNoticeDialog::FileListNoticeDialog(int messageNumber, const std::string& list,
                                           const ulvo::ui::StringTable& strings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(ulvo::ui::controlName(control::kNoticeDialog));
    setWindowTitle(qtext(strings, text::kNoticeCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named(new QLabel(qtext(strings, messageNumber), this), control::kNoticeMessage));
    QString items = fromUtf8(list);
    items.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (items.endsWith('\n')) items.chop(1);
    auto* edit = named(readOnlyList(this, list.empty() ? QString() : items), control::kNoticeList);
    edit->setMinimumSize(ulvo::ui::dialogUnits(edit, 200, 50));
    layout->addWidget(edit);
    layout->addWidget(okCancel(this, strings, false));
}

bool QtVendeloDialogs::confirmSend(const SendConfirmation& confirmation) {
    SendConfirmDialog dialog(confirmation, strings_, owner_);
    // Only OK yields Accepted; CANCEL and closing the window both count as a refusal.
    return ulvo::ui::execOverOwner(dialog) == QDialog::Accepted;
}

void QtVendeloDialogs::folderNotice(int messageNumber, const std::string& list) {
    FileListNoticeDialog dialog(messageNumber, list, strings_, owner_);
    ulvo::ui::execOverOwner(dialog);
}

std::optional<std::filesystem::path> QtVendeloDialogs::saveAs(const std::filesystem::path& folder, const std::string& name,
                                                              const std::string& defaultExtension) {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QString::fromStdString(folder.string()));
    dialog.selectFile(fromUtf8(name));
    // The suffix is appended when the user types a name without one.
    dialog.setDefaultSuffix(fromUtf8(defaultExtension));
    // The folder lists the files of the nickname's type; a bare "txt" would list only
    // files named exactly so.
    if (!defaultExtension.empty()) dialog.setNameFilter(QStringLiteral("*.") + fromUtf8(defaultExtension));
    // Cancelling, or accepting with nothing selected, gives nullopt, which the caller treats as no
    // file chosen.
    if (ulvo::ui::execOverOwner(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

// The form reads and writes the settings at place. The result is true only when OK ran the
// dialog's accept(), which committed them.
bool QtVendeloDialogs::setup(const VendeloPlace& place) {
    VendeloSetupForm form(place);
    VendeloSetupDialog dialog(form, strings_, owner_);
    return ulvo::ui::execOverOwner(dialog) == QDialog::Accepted;
}

void QtVendeloDialogs::openFolder(const std::filesystem::path& folder) {
    // The folder opens in the desktop's default handler for local folders.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void QtVendeloDialogs::bringToFront() {
    // With no owner window there is nothing to raise.
    if (owner_ == nullptr) return;
    owner_->raise();
    owner_->activateWindow();
}

void QtVendeloDialogs::waitCursor(bool shown) {
    // Qt stacks override cursors, so each call with true must be matched by a call with false to
    // get the old cursor back.
    if (shown) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

}  // namespace wlumora::share
