/*
 * Builds the main upgrade dialog and the address dialog, and runs the upgrade flow on a worker
 * thread while the window's thread stays free. startUpgrade copies the ID and password and starts
 * a QThread that runs runUpgrade with a DialogHost. The host sends every message box and address
 * question through WindowCalls, which posts the work to the window's thread and blocks the worker
 * until it is answered; progress is posted without waiting. The flow's last act posts
 * finishUpgrade, which clears worker_, re-enables the fields and emits upgradeEnded. A non-null
 * worker_ is what marks a running upgrade, and the destructor releases the calls before it waits
 * for the worker.
 */
#include "upgrade/fennick_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "src/kavrel/kavrel.h"
#include "ui/dialog_support.h"
#include "ui/help_pages.h"
#include "ui/off_window_thread.h"
#include "ui/qt_text.h"
#include "ui/text_box.h"
#include "platform/blocking.h"
#include "ui/post_back.h"

namespace fennick {
namespace {

using ulvo::ui::named;

// The minimum width of the main dialog, in dialog units that dialogUnits converts to pixels.
constexpr int kDialogWidthUnits = 250;
// The buffer GetCurSSID fills; at most 32 bytes are taken as the ID (strnlen stops at sizeof - 1),
// so the zeroed last byte is never read as text.
constexpr size_t kCardIdRoom = 33;

// The same standard icon serves as the window icon, the main dialog's picture and the about box's
// picture.
QIcon programIcon(const QWidget* widget) { return widget->style()->standardIcon(QStyle::SP_DriveNetIcon); }

}  // namespace

// Calls of the flow's thread into the window's thread. A call waits for its answer; the
// window's end releases it: a call waiting then, and every later one, returns at once with
// the answer of a box closed unanswered, so the worker runs to its end and can be joined.
class WindowCalls {
public:
    explicit WindowCalls(QObject* window) : window_(window) {}

    // Pending is shared through a shared_ptr by the posted lambda and the waiting worker, so
    // whichever of them finishes last still has a live object. The lock is held from the released_
    // check until wait() gives it up, so a release cannot fall between the check and the wait and
    // be missed.
    template <typename T>
    T call(std::function<T()> work, T whenEnded) {
        struct Pending {
            bool done = false;
            T result;
        };
        // The result starts as whenEnded, so T needs no default constructor and an unanswered call
        // already holds the closed-box answer.
        auto pending = std::make_shared<Pending>(Pending{false, whenEnded});
        std::unique_lock lock(mutex_);
        if (released_) return whenEnded;
        // work runs without mutex_ held, so a modal box that stays open for a long time blocks
        // neither post() nor release() from other threads.
        ulvo::ui::postBack(window_, [this, pending, work = std::move(work)] {
            T result = work();
            // The lock is taken only after work() returns; the waiting worker therefore sees done
            // and result change together.
            const std::lock_guard done(mutex_);
            pending->result = std::move(result);
            pending->done = true;
            answered_.notify_all();
        });
        ulvo::plat::BlockingCall mark("window answer");
        // The predicate guards against spurious wakeups; the worker wakes on its own answer or on
        // a release.
        answered_.wait(lock, [&] { return pending->done || released_; });
        // After a release, the answer is whenEnded even if the posted work later runs and fills
        // pending, which the shared_ptr keeps alive.
        return pending->done ? pending->result : whenEnded;
    }

    // Without waiting; dropped once the window has ended.
    void post(std::function<void()> work) {
        const std::lock_guard lock(mutex_);
        if (!released_) ulvo::ui::postBack(window_, std::move(work));
    }

    // Once this runs, every waiting or later call() returns whenEnded at once and every post() is
    // dropped; notify_all wakes every waiter, not just one.
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        answered_.notify_all();
    }

private:
    QObject* window_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool released_ = false;
};

// The flow's host on the worker thread: every box and the address dialog run on the
// window's thread while the worker waits for the answer; progress goes without waiting.
class DialogHost : public FlowHost {
public:
    // Only the dialog pointer is kept; the worker reaches widgets solely through lambdas that run
    // on the window's thread.
    explicit DialogHost(FennickDialog* dialog) : dialog_(dialog) {}

    // The lambda captures every argument by value ([=]) because it runs later on another thread;
    // if the window has ended, closedAnswer gives the answer instead.
    ulvo::ui::Answer message(int textNumber, ulvo::ui::Icon icon, ulvo::ui::Buttons buttons,
                             ulvo::ui::DefaultButton defaultButton, const std::vector<std::string>& fills) override {
        FennickDialog* dialog = dialog_;
        return dialog_->calls_->call<ulvo::ui::Answer>(
            [=] {
                return dialog->messages_.showFilled(textNumber, text::kMessageTitle, icon, buttons, fills,
                                                    defaultButton);
            },
            closedAnswer(buttons));
    }

    // askAddress runs on the window's thread. A window that has ended answers nullopt, just as a
    // cancelled address dialog does.
    std::optional<std::string> tentativeAddress() override {
        FennickDialog* dialog = dialog_;
        return dialog_->calls_->call<std::optional<std::string>>([dialog] { return dialog->askAddress(); },
                                                                 std::nullopt);
    }

    // Only the bar pointer and the position are captured; updates after a release are dropped.
    void progress(int position) override {
        QProgressBar* bar = dialog_->progress_;
        dialog_->calls_->post([bar, position] { bar->setValue(position); });
    }

private:
    // The answer of a box closed without a choice: Ok for Ok alone, Cancel for OkCancel, No for
    // YesNo. For example, a YesNo question asked after the window ended takes the No branch. A
    // value outside the switch gives Ok.
    static ulvo::ui::Answer closedAnswer(ulvo::ui::Buttons buttons) {
        switch (buttons) {
        case ulvo::ui::Buttons::kOk: return ulvo::ui::Answer::kOk;
        case ulvo::ui::Buttons::kOkCancel: return ulvo::ui::Answer::kCancel;
        case ulvo::ui::Buttons::kYesNo: return ulvo::ui::Answer::kNo;
        }
        return ulvo::ui::Answer::kOk;
    }

    FennickDialog* dialog_;
};

// The OK button is enabled only while tentativeOkEnabled accepts the edit's text; that is checked
// on every change and once at the end of construction, so the prefilled address sets the starting
// state.
AddressDialog::AddressDialog(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, QWidget* parent)
    : QDialog(parent) {
    setObjectName(ulvo::ui::controlName(control::kAddressDialog));
    setWindowTitle(ulvo::ui::qtext(strings, text::kMessageTitle));
    auto* introduction = named(new QLabel(ulvo::ui::qtext(strings, text::kAddressIntroduction)),
                               control::kAddressIntroduction);
    introduction->setWordWrap(true);
    edit_ = named(new ulvo::ui::TextBox(messages), control::kAddress);
    edit_->setText(QString::fromLatin1(kAddressPrefill));
    edit_->setMaxLength(kAddressLimit);
    auto* label = named(new QLabel(ulvo::ui::qtext(strings, text::kAddressLabel)), control::kAddressLabel);
    label->setBuddy(edit_);
    ok_ = named(new QPushButton(ulvo::ui::qtext(strings, text::kOk)), control::kUpgrade);
    ok_->setDefault(true);
    auto* cancel = named(new QPushButton(ulvo::ui::qtext(strings, text::kCancel)), control::kCancel);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introduction);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setMinimumWidth(ulvo::ui::dialogUnits(this, 200, 0).width());

    // The text is read as ANSI, the same form address() returns to the flow.
    auto refresh = [this] { ok_->setEnabled(tentativeOkEnabled(ulvo::ui::ansiText(edit_))); };
    connect(edit_, &QLineEdit::textChanged, this, refresh);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

// Meaningful after exec() returned Accepted; askAddress reads it only then.
std::string AddressDialog::address() const { return ulvo::ui::ansiText(edit_); }

// calls_ targets this window. The default askAddress runs a modal AddressDialog in a nested event
// loop on the window's thread and gives nullopt on any result but Accepted.
FennickDialog::FennickDialog(const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, QWidget* parent)
    : QDialog(parent), strings_(strings), messages_(messages), calls_(std::make_unique<WindowCalls>(this)) {
    setObjectName(ulvo::ui::controlName(control::kDialog));
    askAddress = [this]() -> std::optional<std::string> {
        AddressDialog dialog(strings_, messages_, this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.address();
    };
    build();
}

FennickDialog::~FennickDialog() {
    // The program ends under a running flow: its calls into this window are answered as
    // closed boxes, and a firmware write under way is let run to its end.
    calls_->release();
    // worker_ is non-null only while a flow runs, because finishUpgrade clears it. After release()
    // the worker's calls return at once, so the wait ends when the flow itself ends. Its final
    // post of finishUpgrade is dropped.
    if (worker_ != nullptr) {
        ulvo::plat::BlockingCall mark("QThread::wait");
        worker_->wait();
        delete worker_;
    }
}

QString FennickDialog::qtext(int number) const { return ulvo::ui::qtext(strings_, number); }

// Creates and lays out the controls and connects them. The ID length and password limits come from
// the flow's constants, and the password is echoed masked.
void FennickDialog::build() {
    setWindowTitle(qtext(text::kDialogTitle));
    setWindowIcon(programIcon(this));

    auto* introduction = named(new QLabel(qtext(text::kIntroduction)), control::kIntroduction);
    introduction->setWordWrap(true);
    id_ = named(new ulvo::ui::TextBox(messages_), control::kId);
    id_->setMaxLength(static_cast<int>(kIdLength));
    password_ = named(new ulvo::ui::TextBox(messages_), control::kPassword);
    password_->setMaxLength(static_cast<int>(kPasswordLimit));
    password_->setEchoMode(QLineEdit::Password);
    auto* idLabel = named(new QLabel(qtext(text::kIdLabel)), control::kIdLabel);
    ulvo::ui::labelControl(idLabel, id_);
    auto* passwordLabel = named(new QLabel(qtext(text::kPasswordLabel)), control::kPasswordLabel);
    ulvo::ui::labelControl(passwordLabel, password_);
    progress_ = named(new QProgressBar, control::kProgress);
    // The host's progress posts move the bar inside 0..kProgressEnd; it starts at 0 on each run.
    progress_->setRange(0, kProgressEnd);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setAccessibleName(qtext(text::kProgress));

    upgrade_ = named(new QPushButton(qtext(text::kUpgrade)), control::kUpgrade);
    upgrade_->setDefault(true);
    cancel_ = named(new QPushButton(qtext(text::kCancel)), control::kCancel);
    help_ = named(new QPushButton(qtext(text::kHelp)), control::kHelp);

    auto* icon = new QLabel;
    icon->setPixmap(programIcon(this).pixmap(QSize(32, 32), devicePixelRatioF()));
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(introduction, 1);
    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(idLabel, 0, 0);
    fields->addWidget(id_, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(password_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addStretch(1);
    buttons->addWidget(upgrade_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    setMinimumWidth(ulvo::ui::dialogUnits(this, kDialogWidthUnits, 0).width());

    // Either edit's change re-checks whether UPGRADE may be pressed.
    connect(id_, &QLineEdit::textChanged, this, &FennickDialog::refreshUpgrade);
    connect(password_, &QLineEdit::textChanged, this, &FennickDialog::refreshUpgrade);
    connect(upgrade_, &QPushButton::clicked, this, &FennickDialog::startUpgrade);
    // CANCEL goes through reject(), which refuses while an upgrade runs and otherwise asks first.
    connect(cancel_, &QPushButton::clicked, this, &FennickDialog::reject);
    connect(help_, &QPushButton::clicked, this, &FennickDialog::showHelp);
    ulvo::ui::addSystemMenuItem(this, control::kAboutCommand, qtext(text::kAboutItem), [this] { showAbout(); });
}

void FennickDialog::initialize() {
    // The card's name waits on its driver: read off the window's thread, before the boxes fill.
    struct Card {
        char id[kCardIdRoom] = {};
        int32_t read = -1;
    };
    // Card is shared with the off-thread lambda. The ID is taken only when the run succeeded,
    // GetCurSSID returned 0 and the text is not empty; otherwise the ID field stays as it was.
    const auto card = std::make_shared<Card>();
    if (ulvo::ui::runOffWindowThread([card] { card->read = GetCurSSID(card->id); }) && card->read == 0 &&
        card->id[0] != '\0') {
        ulvo::ui::setAnsiText(id_, std::string_view(card->id, strnlen(card->id, sizeof card->id - 1)));
    }
    ulvo::ui::setAnsiText(password_, defaultCommunity());
    // The button state is set after both fields are filled; focus then goes to the ID when it is
    // empty, else to the password.
    refreshUpgrade();
    (id_->text().isEmpty() ? id_ : password_)->setFocus();
}

// UPGRADE is enabled only when no worker exists and upgradeEnabled accepts both texts.
void FennickDialog::refreshUpgrade() {
    upgrade_->setEnabled(!upgradeRunning() && upgradeEnabled(ulvo::ui::ansiText(id_), ulvo::ui::ansiText(password_)));
}

// Disables or re-enables the ID, password, CANCEL and HELP. The UPGRADE button follows
// refreshUpgrade, which sees worker_ and stays disabled while a flow runs.
void FennickDialog::setBusy(bool busy) {
    for (QWidget* w : {static_cast<QWidget*>(id_), static_cast<QWidget*>(password_), static_cast<QWidget*>(cancel_),
                       static_cast<QWidget*>(help_)}) {
        w->setEnabled(!busy);
    }
    refreshUpgrade();
}

// Guards against a second start, for example a default-button press while the button is disabled.
// Both texts are copied before the thread starts, so the worker never reads a widget.
void FennickDialog::startUpgrade() {
    if (upgradeRunning() || !upgrade_->isEnabled()) return;
    const std::string id = ulvo::ui::ansiText(id_), password = ulvo::ui::ansiText(password_);
    // worker_ is set before setBusy, so the refreshUpgrade inside it already sees the upgrade
    // running.
    worker_ = QThread::create([this, id, password] {
        DialogHost host(this);
        const FlowEnd end = runUpgrade(host, id, password);
        // Posted as the worker's last act; if the window was released, it is dropped and the
        // destructor's wait ends the thread's life.
        calls_->post([this, end] { finishUpgrade(end); });
    });
    // The flow's end is its last act: the thread is let go and deletes itself once it has
    // ended, so the window's thread never waits for it.
    connect(worker_, &QThread::finished, worker_, &QObject::deleteLater);
    setBusy(true);
    worker_->start();
}

// Runs on the window's thread. worker_ is cleared first so setBusy's refresh can re-enable
// UPGRADE. When end.back is false the dialog closes with end.exitCode; otherwise it stays open for
// another run.
void FennickDialog::finishUpgrade(FlowEnd end) {
    worker_ = nullptr;
    setBusy(false);
    emit upgradeEnded(end.back, end.exitCode);
    if (!end.back) done(end.exitCode);
}

// While a flow runs, CANCEL, Escape and the close box do nothing. Otherwise a YesNo question with
// No as the default is shown, and only Yes closes the dialog with 0.
void FennickDialog::reject() {
    // Once started the upgrade cannot be aborted.
    if (upgradeRunning()) return;
    if (messages_.show(text::kCancelQuestion, text::kMessageTitle, ulvo::ui::Icon::kInformation,
                       ulvo::ui::Buttons::kYesNo, {}, ulvo::ui::DefaultButton::kSecond) == ulvo::ui::Answer::kYes) {
        done(0);
    }
}

void FennickDialog::showHelp() {
    ulvo::ui::openHelpPage(QStringLiteral("fennick"), strings_.language(), QString::fromLatin1(kHelpPage));
}

// Parented to this window and returned unshown, owned by the unique_ptr, so the caller decides
// whether to exec it or inspect it.
std::unique_ptr<QDialog> FennickDialog::aboutBox() {
    auto about = std::make_unique<QDialog>(this);
    about->setObjectName(ulvo::ui::controlName(control::kAboutBox));
    about->setWindowTitle(qtext(text::kMessageTitle));
    auto* icon = new QLabel;
    icon->setPixmap(programIcon(this).pixmap(QSize(32, 32), devicePixelRatioF()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, about.get(), &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(new QLabel(QString::fromLatin1(kAboutText)), 1);
    auto* layout = new QVBoxLayout(about.get());
    layout->addLayout(row);
    layout->addWidget(buttons);
    return about;
}

// The box is deleted as soon as exec returns.
void FennickDialog::showAbout() { aboutBox()->exec(); }

}  // namespace fennick
