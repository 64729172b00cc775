// Takes a picture of every page of the basic wizard from its mode page on, filled with a
// sample access point's values, in English or Japanese: quenby-pictures <folder> [ja]. Run
// under a display (scripts/pictures.sh starts Xvfb). The shared first pages are taken by
// wizard_pictures.
#include <QApplication>

#include <string>

#include "wizard/basic/account_view.h"
#include "wizard/basic/basic_mode_view.h"
#include "wizard/custom/mode_view.h"
#include "wizard/custom/page_pictures.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const auto pictures = ostrel::PagePictures::fromArguments(argc, argv, QStringLiteral("quenby"), false);
    if (!pictures) return 2;
    auto& data = pictures->data;
    auto& services = pictures->services;
    const ostrel::PageContext& context = pictures->context;
    bool ok = true;

    data.ConnectionMode = 0;
    {
        quenby::BasicModeView page(context, services);
        page.show();
        page.core().load();
        ok &= pictures->save(&page, QStringLiteral("select-mode"));
        auto* box = new ostrel::VersionBox(context, services, &page);
        ok &= pictures->save(box, QStringLiteral("version"));
    }
    struct Shot {
        quenby::AccountKind kind;
        bool review;
        const char* name;
    };
    for (const Shot& shot : {Shot{quenby::AccountKind::kPhone, false, "phone"}, Shot{quenby::AccountKind::kPhone, true, "phone-review"},
                             Shot{quenby::AccountKind::kDsl, false, "dsl"}, Shot{quenby::AccountKind::kDsl, true, "dsl-review"}}) {
        data.PhonePageReview = data.DslPageReview = shot.review;
        quenby::AccountView page(context, services, shot.kind);
        ok &= pictures->save(&page, QString::fromLatin1(shot.name));
    }
    data.ConnectionMode = 1;
    ok &= pictures->saveClosingPages();
    return ok ? 0 : 1;
}
