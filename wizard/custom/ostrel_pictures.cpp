// Takes a picture of every page of the custom wizard, filled with a sample access point's
// values, in English or Japanese: ostrel-pictures <folder> [ja]. Run under a display
// (scripts/pictures-ostrel.sh starts Xvfb).
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "ui/message_recorder.h"
#include "ui/qt_text.h"
#include "wizard/core/scrambler.h"
#include "wizard/core/startup.h"
#include "wizard/custom/apconfig_page.h"
#include "wizard/custom/closing_view.h"
#include "wizard/custom/mode_view.h"

namespace {

using ulvo::wizard::AP_data;

void sample(AP_data& d, bool japanese, const ulvo::ui::StringTable& strings) {
    d.LanguageBase = japanese ? ulvo::wizard::kJapaneseBase : ulvo::wizard::kEnglishBase;
    auto text = [&](int n) { return ulvo::wizard::wizardString(strings, d.LanguageBase + n); };
    d.SharedFontFace = text(5001);
    d.SharedFontSize = std::atoi(text(5004).c_str());
    d.WizardTitle = text(2);
    d.IsCustomWizard = true;
    d.PanelFillColor = ulvo::wizard::kPanelFillColor;
    d.PanelBorderColor = ulvo::wizard::kPanelBorderColor;
    d.PanelShadeColor = ulvo::wizard::kPanelShadeColor;
    d.FieldScrambleTable = ulvo::wizard::BuildFieldScrambleTable();
    d.FirmwareVersion = 383;
    d.FirmwareVersionText = "3.83";
    d.ApId = "00c0ff";
    d.ApAddress = "192.168.0.1";
    d.ChannelList = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    d.Channel = 6;
    d.WepKey = "ab3d5";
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
}

bool save(QWidget* page, const QString& folder, const QString& name, bool japanese) {
    page->show();
    page->activateWindow();
    page->adjustSize();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    const QString file = QDir(folder).filePath(QStringLiteral("ostrel-%1%2.png").arg(name, japanese ? "-ja" : ""));
    const bool ok = page->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.toLocal8Bit().constData());
    page->hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ostrel-pictures <folder> [ja]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool japanese = argc > 2 && std::string(argv[2]) == "ja";
    QDir().mkpath(folder);
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(
        QStringLiteral("wizard"), japanese ? ulvo::ui::Language::kJapanese : ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    ulvo::ui::MessageRecorder answered(messages);
    AP_data data;
    sample(data, japanese, strings);
    ostrel::WizardServices services{data, messages};
    services.getInterfaceDescr = [](const std::string&, int32_t, std::string& description) {
        description = ostrel::kModemDescriptionPrefix;
        return 0;
    };
    services.getMacAddress = [](const std::string&, std::string& mac) {
        mac = "00-A0-B0-12-34-56";
        return 0;
    };
    const ostrel::PageContext context{strings, data};
    bool ok = true;

    data.ConnectionMode = 1;
    {
        ostrel::SelectModePage page(context, services);
        page.core().load();
        ok &= save(&page, folder, QStringLiteral("select-mode"), japanese);
        auto* box = new ostrel::VersionBox(context, services, &page);
        ok &= save(box, folder, QStringLiteral("version"), japanese);
    }
    struct Shot {
        int16_t mode;
        int tab;
        const char* name;
    };
    for (const Shot& shot : {Shot{1, 0, "apconfig-cable-ip"}, Shot{1, 1, "apconfig-cable-dhcp"},
                             Shot{0, 2, "apconfig-phone-dialup"}, Shot{2, 0, "apconfig-lan-ip"},
                             Shot{4, 3, "apconfig-dsl-pppoe"}}) {
        data.ConnectionMode = shot.mode;
        ostrel::ApConfigPage page(context, services);
        page.findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(shot.tab);
        ok &= save(&page, folder, QString::fromLatin1(shot.name), japanese);
    }
    data.ConnectionMode = 4;
    {
        ostrel::ConfirmView page(context, services);
        ok &= save(&page, folder, QStringLiteral("confirm"), japanese);
    }
    {
        data.CurrentOperation = ulvo::wizard::OperationKind::ExitPause;  // no card follow-up for the picture
        ostrel::FinishView page(context, services);
        page.closing = [] { return true; };
        ok &= save(&page, folder, QStringLiteral("finish"), japanese);
    }
    return ok ? 0 : 1;
}
