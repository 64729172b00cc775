// The one help opener of the window programs: only a file opens in the desktop's viewer;
// a folder in the page's place, a link to one, or nothing there opens nothing.
#include "ui/help_pages.h"

#include <QDesktopServices>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Stands for the desktop's viewer of local files.
class Viewer : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST(HelpPages, OnlyAFileOpensInTheViewer) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path base = folder.path().toStdString();
    std::ofstream(base / "page.htm") << "<p>help</p>";
    std::filesystem::create_directory(base / "folder.htm");
    std::filesystem::create_symlink(base / "page.htm", base / "link-to-page.htm");
    std::filesystem::create_directory_symlink(base / "folder.htm", base / "link-to-folder.htm");
    Viewer viewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"page.htm", true},
        {"link-to-page.htm", true},  // a page installed as a link to the shared copy
        {"folder.htm", false},
        {"link-to-folder.htm", false},
        {"missing.htm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        viewer.opened.clear();
        const QString file = QString::fromStdString((base / c.name).string());
        EXPECT_EQ(ulvo::ui::openHelpFile(file), c.opens);
        if (c.opens) {
            ASSERT_EQ(viewer.opened.size(), 1u);
            EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(file));
        } else {
            EXPECT_TRUE(viewer.opened.empty());
        }
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

}  // namespace

#include "help_pages_test.moc"
