// Two WLumora program cores in one process against one lab: each the panel core, its
// window and the shared folder wired as the program wires them. Files dropped on one
// panel's window reach the other's shared folder with the component's messages taken by
// the event loop; the window takes drops only while sharing and only of local files; a
// double click on this computer's label opens the shared folder.
#include <QApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "panel/share/program_share.h"
#include "panel/window/geometry.h"
#include "panel/window/panel_binding.h"
#include "panel/window/panel_window.h"
#include "tests/share/share_fixture.h"
#include "tests/support/qt_input.h"
#include "tests/support/recording_desktop.h"
#include "ui/message_recorder.h"
#include "ui/qt_text.h"

namespace wlumora::share {
namespace {

// One program's panel, named name on the station map, with its program folder and drive
// below base. By default sharing on, no confirmation before sending, overwrite on.
struct ProgramCore {
    ProgramCore(const std::string& name, const std::filesystem::path& base, const std::string& flags = "101")
        : strings(ulvo::ui::loadStringTable(QStringLiteral("wlumora"), ulvo::ui::Language::kEnglish)),
          messages(strings),
          place{base / name / "prog", (base / name).string()} {
        std::filesystem::create_directories(place.programFolder);
        writeFile(place.settingsFile(), place.programDrive + "\n" + flags);
        panel = std::make_unique<Panel>(strings, desktop);
        panel->state().ownName = name;
        binding = std::make_unique<PanelBinding>(*panel, desktop);
        window = std::make_unique<PanelWindow>(panel->state(), *binding, messages);
        panel->setWindowParts(window.get());
        share = std::make_unique<ProgramShare>(*panel, strings, messages, window.get(), place);
        window->setShareParts(&share->parts());
        panel->create();
        panel->awaitRefresh();
    }
    ~ProgramCore() {
        panel->destroy();
        panel->setWindowParts(nullptr);
        // What the panel leaves running at its end (a job let go, the logging workers) ends
        // before the lab it talks to.
        wlumora::RefreshWorker::waitForLetGoJobs();
        ModemLoggingThreadStop();
        PPPoELoggingThreadStop();
    }

    const PanelState& state() const { return panel->state(); }
    std::filesystem::path sharedFile(const std::string& name) const {
        return std::filesystem::path(state().sharedFolder) / name;
    }

    ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages;
    ulvo::ui::MessageRecorder boxes{messages};
    VendeloPlace place;
    ulvo::test::RecordingDesktop desktop;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<PanelBinding> binding;
    std::unique_ptr<PanelWindow> window;
    std::unique_ptr<ProgramShare> share;
};

QPoint centreOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// What the window does with a drag of data over at: whether it took the drag in, whether
// it took the drop.
struct DragAnswer {
    bool entered = false;
    bool dropped = false;
};

DragAnswer dragAndDrop(QWidget& window, const QMimeData& data, QPoint at) {
    DragAnswer answer;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    answer.entered = enter.isAccepted();
    if (!answer.entered) return answer;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    answer.dropped = drop.isAccepted();
    // The pointer goes on out of the window before the drop's work runs: the files still go
    // to the label they were dropped on.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&window, &leave);
    return answer;
}

QMimeData* filesData(const std::vector<std::filesystem::path>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    data->setUrls(urls);
    return data;
}

// Takes the folders the desktop is asked to open.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<std::string> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

// Answers each Save As dialog that opens: records what it proposed, then saves under the
// next name of answers (an empty name cancels).
class SaveAsAnswers : public QObject {
public:
    explicit SaveAsAnswers(std::vector<std::string> answers) : answers_(std::move(answers)) {
        qApp->installEventFilter(this);
    }
    ~SaveAsAnswers() override { qApp->removeEventFilter(this); }

    struct Seen {
        std::string folder, file, suffix;
        QStringList filters;
    };
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show) return false;
        QMetaObject::invokeMethod(
            dialog,
            [this, dialog] {
                seen.push_back({dialog->directory().absolutePath().toStdString(),
                                dialog->selectedFiles().value(0).toStdString(), dialog->defaultSuffix().toStdString(),
                                dialog->nameFilters()});
                const std::string name = seen.size() <= answers_.size() ? answers_[seen.size() - 1] : std::string();
                if (name.empty()) {
                    dialog->reject();
                } else {
                    dialog->selectFile(QString::fromStdString(name));
                    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
                }
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::vector<std::string> answers_;
};

class ShareProgramTest : public ShareLabTest {
protected:
    void SetUp() override {
        ::setenv("ULVO_DISK_FREE", "1000000000000", 1);
        startLab({.windows = "2000"});
        folder = lab().folder() / "share-test";
        std::filesystem::create_directories(folder);
        lab().ctl("ap stations 1 ALPHA BRAVO");
        alpha = std::make_unique<ProgramCore>("ALPHA", folder);
        bravo = std::make_unique<ProgramCore>("BRAVO", folder, bravoFlags());
    }
    void TearDown() override {
        bravo.reset();
        alpha.reset();
        ShareLabTest::TearDown();
        ::unsetenv("ULVO_DISK_FREE");
    }

    // BRAVO's start reaches ALPHA as a message of the component, which only the event
    // loop takes; ALPHA's next station-list refresh then finds BRAVO.
    void alphaFindsBravo() {
        ASSERT_EQ(alpha->state().stationCount, 2);
        ASSERT_EQ(alpha->state().stationNames[1], "BRAVO");
        ASSERT_TRUE(QTest::qWaitFor([&] { return alpha->state().peerListChanged; }, 30000));
        alpha->panel->refreshStationList();
        alpha->panel->awaitRefresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alpha->state().peerPath[1].empty(); }, 30000));
    }

    virtual std::string bravoFlags() const { return "101"; }
    // Drops file on BRAVO's label in ALPHA's window, then waits until done holds and ALPHA's
    // send has ended (done must not hold before the send).
    bool sendToBravo(const std::filesystem::path& file, const std::function<bool()>& done) {
        std::unique_ptr<QMimeData> data(filesData({file}));
        if (!dragAndDrop(*alpha->window, *data, centreOf(kStationLabelRects[1])).dropped) return false;
        return QTest::qWaitFor([&] { return done() && !alpha->state().sendInProgress; }, 30000);
    }

    std::unique_ptr<ProgramCore> alpha, bravo;
};

TEST_F(ShareProgramTest, FilesDroppedOnTheStationMapReachThePeersFolder) {
    ASSERT_TRUE(alpha->state().sharingEnabled);
    ASSERT_TRUE(bravo->state().sharingEnabled);
    alphaFindsBravo();
    alpha->panel->trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    ASSERT_TRUE(alpha->window->isVisible());

    struct Case {
        const char* where;
        QPoint at;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"BRAVO's label", centreOf(kStationLabelRects[1]), {"one.txt", "two.txt"}},
        {"the centre, to every peer", centreOf(kCentreLabelRect), {"three.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<std::filesystem::path> paths;
        for (const std::string& name : c.files) {
            paths.push_back(folder / name);
            writeFile(paths.back(), "content of " + name);
        }
        std::unique_ptr<QMimeData> data(filesData(paths));
        const DragAnswer answer = dragAndDrop(*alpha->window, *data, c.at);
        EXPECT_TRUE(answer.entered);
        EXPECT_TRUE(answer.dropped);
        // The send may end within one turn of the event loop: only its end is waited for.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (alpha->state().sendInProgress) return false;
                for (const std::string& name : c.files) {
                    if (readFile(bravo->sharedFile(name)) != "content of " + name) return false;
                }
                return true;
            },
            30000));
        EXPECT_EQ(alpha->state().sendTarget, -1);
    }
    EXPECT_TRUE(alpha->boxes.shown.empty());
    EXPECT_TRUE(bravo->boxes.shown.empty());
}

TEST_F(ShareProgramTest, TheWindowTakesLocalFilesWhileSharingAndOpensTheFolder) {
    alphaFindsBravo();
    const std::filesystem::path file = folder / "note.txt";
    writeFile(file, "n");
    const QPoint onBravo = centreOf(kStationLabelRects[1]);

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("http://127.0.0.1/note.txt"))});
    EXPECT_FALSE(dragAndDrop(*alpha->window, web, onBravo).entered) << "an address that is no local file";

    // A drop on no label brings nothing to the queue.
    std::unique_ptr<QMimeData> data(filesData({file}));
    EXPECT_TRUE(dragAndDrop(*alpha->window, *data, centreOf(kPanelRects[hot::kHelp])).dropped);
    QTest::qWait(50);
    EXPECT_FALSE(alpha->state().sendInProgress);

    // After the low-space shutdown the panel takes no drops.
    ::setenv("ULVO_DISK_FREE", "183500800", 1);
    alpha->panel->refreshStationList();
    alpha->panel->awaitRefresh();
    ASSERT_FALSE(alpha->state().sharingEnabled);
    EXPECT_EQ(alpha->desktop.messageTexts(), std::vector<int>{61283});
    EXPECT_FALSE(dragAndDrop(*alpha->window, *data, onBravo).entered);
    EXPECT_FALSE(alpha->state().sendInProgress);

    // The double click on this computer's label opens the shared folder, also while the
    // feature is off; on another label it does not.
    FolderOpener opener;
    bravo->panel->trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    ulvo::test::doubleClick(alpha->window.get(), centreOf(kStationLabelRects[0]));
    ulvo::test::doubleClick(bravo->window.get(), centreOf(kStationLabelRects[1]));
    ulvo::test::doubleClick(bravo->window.get(), centreOf(kStationLabelRects[0]));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{alpha->state().sharedFolder, bravo->state().sharedFolder}));
}

// BRAVO keeps files of the same name: a second one asks where to save it.
class ShareProgramKeepingTest : public ShareProgramTest {
protected:
    std::string bravoFlags() const override { return "100"; }
};

TEST_F(ShareProgramKeepingTest, AFileOfAKnownNameAsksWhereToSaveIt) {
    alphaFindsBravo();
    const std::filesystem::path file = folder / "same.txt";
    writeFile(file, "first");
    SaveAsAnswers answers({"renamed.txt", ""});
    ASSERT_TRUE(sendToBravo(file, [&] { return readFile(bravo->sharedFile("same.txt")) == "first"; }));
    EXPECT_TRUE(answers.seen.empty()) << "a new name needs no question";

    writeFile(file, "second");
    ASSERT_TRUE(sendToBravo(file, [&] { return readFile(bravo->sharedFile("renamed.txt")) == "second"; }));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].folder, bravo->state().sharedFolder);
    EXPECT_EQ(answers.seen[0].file, bravo->sharedFile("same.txt").string());
    EXPECT_EQ(answers.seen[0].suffix, "txt");
    EXPECT_EQ(answers.seen[0].filters, QStringList{QStringLiteral("*.txt")});
    EXPECT_EQ(readFile(bravo->sharedFile("same.txt")), "first");

    // Cancelled: the shared folder stays as it was.
    writeFile(file, "third");
    ASSERT_TRUE(sendToBravo(file, [&] { return answers.seen.size() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bravo->state().sharedFolder),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_EQ(readFile(bravo->sharedFile("same.txt")), "first");
    EXPECT_EQ(readFile(bravo->sharedFile("renamed.txt")), "second");
}

}  // namespace
}  // namespace wlumora::share

#include "share_program_test.moc"
