/*
 * Builds the Qt widgets for the two closing pages and wires their buttons and window-close hook to
 * the page core each view owns. ConfirmView shows a title and caution text chosen by its core and
 * forwards BACK and the upload button to it. FinishView runs the core's card follow-up when it is
 * constructed, then on its end button hands the core a report folder and a timestamp taken from
 * its two replaceable function members.
 */
#include "wizard/custom/closing_view.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr int kFinishTitle = 12;
constexpr int kUploadDone = 2015;
constexpr int kWaitBeforeConnecting = 2062;

// Labels wrap and sit top-left, so long string-table texts grow downward inside the page's minimum
// size instead of widening it.
QLabel* wrappedLabel(const QString& text, const QString& name) {
    auto* widget = namedLabel(text, name);
    widget->setWordWrap(true);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

// Falls back to the process's current folder when the platform reports no documents location or
// the reported folder does not exist.
std::filesystem::path documentsOrCurrent() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents.toStdString();
    return std::filesystem::current_path();
}

}  // namespace

ConfirmView::ConfirmView(const PageContext& context, WizardServices& services, QWidget* parent)
    : WizardPage(parent), core_(services) {
    setObjectName(QStringLiteral("OtherConfirm"));
    setWindowTitle(QString::fromStdString(context.data.WizardTitle));
    // A zero id from the core means no text; the label is still created so the layout keeps its
    // shape.
    auto* title = wrappedLabel(core_.title() != 0 ? context.text(core_.title()) : QString(), QStringLiteral("Label1"));
    auto* caution = wrappedLabel(core_.caution() != 0 ? context.text(core_.caution()) : QString(), QStringLiteral("Label2"));
    auto* back = pageButton(context.text(3002), QStringLiteral("BackButton"));
    auto* upload = pageButton(context.text(4007), QStringLiteral("NextButton"));
    connect(back, &QPushButton::clicked, this, [this] { core_.back(); });
    connect(upload, &QPushButton::clicked, this, [this] { core_.upload(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(upload);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    // Stretch factor 1 gives the caution text all spare height and keeps the separator and buttons
    // at the bottom.
    layout->addWidget(caution, 1);
    layout->addWidget(separator());
    layout->addLayout(buttons);
    applyFont(this, context.font());
    QFont bigger = title->font();
    bigger.setBold(true);
    title->setFont(bigger);
    setMinimumSize(460, 340);
    // A window close returns whatever the core decides, so the core can allow or refuse it.
    closing = [this] { return core_.closeRequested(); };
}

FinishView::FinishView(const PageContext& context, WizardServices& services, QWidget* parent)
    : WizardPage(parent), core_(services) {
    setObjectName(QStringLiteral("FinishDialog"));
    // The click handler reads reportFolder and now only when pressed, so both can be replaced
    // after construction.
    reportFolder = documentsOrCurrent;
    core_.cardFollowUp();
    setWindowTitle(QString::fromStdString(context.data.WizardTitle));
    auto* image = new QLabel;
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    auto* title = wrappedLabel(context.text(kFinishTitle), QStringLiteral("Label1"));
    auto* text = wrappedLabel(context.text(kUploadDone) + QStringLiteral("\r\n") + context.text(kWaitBeforeConnecting),
                       QStringLiteral("Label2"));
    auto* finish = pageButton(context.text(3005), QStringLiteral("EndButton"));
    connect(finish, &QPushButton::clicked, this, [this] {
        // Set before finish so the closing hook below does not also call close once the report
        // path was taken.
        finished_ = true;
        core_.finish(reportFolder(), now());
    });
    auto* top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(text, 1);
    texts->addWidget(wrappedLabel(QString(), QStringLiteral("Label3")));
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(finish);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(separator());
    layout->addLayout(buttons);
    applyFont(this, context.font());
    setMinimumSize(460, 260);
    // Closing the window ends through the exit pause too, without a report.
    closing = [this] {
        if (!finished_) core_.close();
        return true;
    };
}

}  // namespace ostrel
