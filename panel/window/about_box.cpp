#include "panel/window/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <vector>

#include "panel/window/images.h"
#include "panel/window/texts.h"
#include "ui/dialog_support.h"
#include "ui/qt_text.h"

namespace wlumora {
namespace {

constexpr int kWidthUnits = 251;

}  // namespace

AboutBox::AboutBox(const ulvo::ui::StringTable& strings, const std::string& apAddress, QWidget* parent)
    : QDialog(parent) {
    setObjectName(ulvo::ui::controlName(aboutctl::kDialog));
    setWindowTitle(ulvo::ui::qtext(strings, text::kAboutTitle));
    SystemVersionInfo info{};
    std::vector<char> address(apAddress.begin(), apAddress.end());
    address.push_back('\0');
    const int32_t result = GetSystemVersion(address.data(), &info);
    lines_ = aboutLines(result, info, strings);

    auto* icon = new QLabel;
    icon->setPixmap(programIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* rows = new QVBoxLayout;
    const std::pair<int, const std::string*> shown[] = {
        {aboutctl::kProgram, &lines_.program},   {aboutctl::kDriver, &lines_.driver},
        {aboutctl::kFirmware, &lines_.firmware}, {aboutctl::kAccessPoint, &lines_.accessPoint},
        {aboutctl::kAddress, &lines_.address},
    };
    for (const auto& [id, text] : shown) {
        rows->addWidget(ulvo::ui::named(new QLabel(QString::fromStdString(*text)), id));
    }
    auto* ok = ulvo::ui::named(new QPushButton(ulvo::ui::qtext(strings, text::kOkButton)), aboutctl::kOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(rows, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(ulvo::ui::dialogUnits(this, kWidthUnits, 0).width());
}

}  // namespace wlumora
