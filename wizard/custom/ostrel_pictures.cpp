// Takes a picture of every page of the custom wizard, filled with a sample access point's
// values, in English or Japanese: ostrel-pictures <folder> [ja]. Run under a display
// (scripts/pictures-ostrel.sh starts Xvfb).
#include <QApplication>
#include <QTabWidget>

#include <memory>

#include "wizard/custom/apconfig_page.h"
#include "wizard/custom/mode_view.h"
#include "wizard/custom/page_pictures.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const auto pictures = ostrel::PagePictures::fromArguments(argc, argv, QStringLiteral("ostrel"), true);
    // Exits with 2 when no folder is named; 1 means at least one picture failed to save.
    if (!pictures) return 2;
    auto& data = pictures->data;
    auto& services = pictures->services;
    const ostrel::PageContext& context = pictures->context;
    bool ok = true;

    data.ConnectionMode = 1;
    {
        ostrel::SelectModePage page(context, services);
        page.core().load();
        ok &= pictures->save(&page, QStringLiteral("select-mode"));
        auto* box = new ostrel::VersionBox(context, services, &page);
        ok &= pictures->save(box, QStringLiteral("version"));
    }
    struct Shot {
        int16_t mode;
        int tab;
        const char* name;
    };
    for (const Shot& shot : {Shot{1, 0, "apconfig-cable-ip"}, Shot{1, 1, "apconfig-cable-dhcp"},
                             Shot{0, 2, "apconfig-phone-dialup"}, Shot{2, 0, "apconfig-lan-ip"},
                             Shot{4, 3, "apconfig-dsl-pppoe"}}) {
        // Each shot sets the mode before its page is built, then shows the tab the picture needs.
        data.ConnectionMode = shot.mode;
        ostrel::ApConfigPage page(context, services);
        page.findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(shot.tab);
        ok &= pictures->save(&page, QString::fromLatin1(shot.name));
    }
    // The closing pages are pictured with the mode set to 4.
    data.ConnectionMode = 4;
    ok &= pictures->saveClosingPages();
    return ok ? 0 : 1;
}
