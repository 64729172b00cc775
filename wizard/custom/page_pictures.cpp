/*
 * Supports the picture programs. samplePageData fills AP_data with fixed sample values in the
 * chosen language, and PagePictures builds the string table, messages, services and page context
 * around that data. save shows one page, lets Qt lay it out, grabs it and writes a PNG. Members
 * are initialized in declaration order, so strings exists before messages and context use it. The
 * data is filled in the constructor body, before any page is built.
 */
#include "wizard/custom/page_pictures.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "wizard/core/helpers.h"
#include "wizard/core/scrambler.h"
#include "wizard/core/startup.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"
#include "wizard/custom/closing_view.h"
#include "wizard/custom/mode_rules.h"

namespace ostrel {

void samplePageData(ulvo::wizard::AP_data& d, bool japanese, bool custom, const ulvo::ui::StringTable& strings) {
    d.LanguageBase = japanese ? ulvo::wizard::kJapaneseBase : ulvo::wizard::kEnglishBase;
    // text looks up item n offset by the language base, so it must come after the LanguageBase
    // assignment above.
    auto text = [&](int n) { return ulvo::wizard::wizardString(strings, d.LanguageBase + n); };
    d.SharedFontFace = text(5001);
    // atoi gives 0 for a size that is not numeric, and PageContext::font then keeps the family's
    // default size.
    d.SharedFontSize = std::atoi(text(5004).c_str());
    d.WizardTitle = text(custom ? 2 : 1);
    d.IsCustomWizard = custom;
    d.PanelFillColor = ulvo::wizard::kPanelFillColor;
    d.PanelBorderColor = ulvo::wizard::kPanelBorderColor;
    d.PanelShadeColor = ulvo::wizard::kPanelShadeColor;
    d.FieldScrambleTable = ulvo::wizard::BuildFieldScrambleTable();
    d.FirmwareVersion = 383;
    d.FirmwareVersionText = "3.83";
    d.ApId = "00c0ff";
    d.ApAddress = "192.168.0.1";
    d.ChannelList = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    d.Channel = custom ? 6 : 7;
    d.WepKey = custom ? "ab3d5" : "0x1a2b3c4d5e";
    d.NetworkName = "Office";
    d.SystemAdministrator = "Ann Lee";
    d.SystemLocation = "Room 204";
    d.SetupPassword = "ravelk";
    d.LocalIpAddress = {192, 168, 0, 1, 0};
    d.LocalSubnetMask = {255, 255, 255, 0, 0};
    d.WanIpAddress = {198, 51, 100, 7, 0};
    d.WanSubnetMask = {255, 255, 255, 0, 0};
    d.DefaultRouter = {198, 51, 100, 1, 0};
    d.Dns1 = {198, 51, 100, 53, 0};
    d.Dns2 = {198, 51, 100, 54, 0};
    d.StaticWanIp = true;
    d.DhcpLeaseSeconds = 3600;
    d.DialAccountId = "user01";
    d.DialPassword = d.DialPasswordConfirm = "secret";
    d.PhoneNumber1 = "0312345678";
    d.PppoeAccountId = "user01@isp.example";
    d.PppoePassword = d.PppoePasswordConfirm = "secret";
    d.PppoeConnectMode = 1;
    d.PppoeHangupSeconds = 600;
    d.PppoeServiceName = "isp";
    // Only the basic wizard's sample encodes its phone numbers through EncodeDialString and sets
    // the dialing mode and hang-up time.
    if (!custom) {
        d.PhoneNumber1 = ulvo::wizard::EncodeDialString("03-1234-5678");
        d.PhoneNumber2 = ulvo::wizard::EncodeDialString("03-1234-5679");
        d.DialingMode = 1;
        d.DialHangupSeconds = 300;
    }
}

PagePictures::PagePictures(const QString& program, bool custom, const QString& folder, bool japanese)
    : program(program), folder(folder), japanese(japanese),
      strings(ulvo::ui::loadStringTable(QStringLiteral("wizard"),
                                        japanese ? ulvo::ui::Language::kJapanese : ulvo::ui::Language::kEnglish)),
      messages(strings), answered(messages), services{data, messages}, context{strings, data} {
    QDir().mkpath(folder);
    ulvo::ui::installSystemTexts(strings.language());  // as the wizards' start does
    samplePageData(data, japanese, custom, strings);
    // Both access point queries are answered locally and return 0. The description starts with
    // kModemDescriptionPrefix and the MAC is fixed, so the pages that ask never reach a device.
    services.getInterfaceDescr = [](const std::string&, int32_t, std::string& description) {
        description = kModemDescriptionPrefix;
        return 0;
    };
    services.getMacAddress = [](const std::string&, std::string& mac) {
        mac = "00-5A-3C-12-34-56";
        return 0;
    };
}

// The second argument selects Japanese only when it is exactly ja; anything else gives English,
// and further arguments are ignored.
std::unique_ptr<PagePictures> PagePictures::fromArguments(int argc, char** argv, const QString& program, bool custom) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s-pictures <folder> [ja]\n", program.toLocal8Bit().constData());
        return nullptr;
    }
    return std::make_unique<PagePictures>(program, custom, QString::fromLocal8Bit(argv[1]),
                                          argc > 2 && std::string(argv[2]) == "ja");
}

bool PagePictures::save(QWidget* page, const QString& name) {
    page->show();
    page->activateWindow();
    page->adjustSize();
    // Ten passes of the event loop let pending layout and paint events run before the grab; this
    // is a fixed count, not a wait on any condition.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    // Example: program ostrel, name version, in a Japanese run, gives ostrel-version-ja.png in
    // folder.
    const QString file = QDir(folder).filePath(QStringLiteral("%1-%2%3.png").arg(program, name, japanese ? "-ja" : ""));
    const bool ok = page->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.toLocal8Bit().constData());
    page->hide();
    return ok;
}

bool PagePictures::saveClosingPages() {
    bool ok = true;
    {
        ConfirmView page(context, services);
        ok &= save(&page, QStringLiteral("confirm"));
    }
    data.CurrentOperation = ulvo::wizard::OperationKind::ExitPause;  // no card follow-up for the picture
    FinishView page(context, services);
    page.closing = [] { return true; };
    // save runs before ok is tested, so the finish picture is still taken when the confirmation
    // picture failed.
    return save(&page, QStringLiteral("finish")) && ok;
}

}  // namespace ostrel
