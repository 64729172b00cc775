/*
 * Shows a dialog with the program, driver, firmware, access point and address lines. The
 * constructor builds one label per line and fills them with the blank lines of a failed read. It
 * then reads the versions, through useLibraries if one is given, otherwise at once. The completion
 * step rebuilds the lines and fills the labels again.
 */
#include "panel/window/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "panel/window/images.h"
#include "panel/window/task_bar.h"
#include "panel/window/texts.h"
#include "ui/dialog_support.h"
#include "ui/qt_text.h"

namespace wlumora {
namespace {

// Minimum width in dialog units, turned into pixels by dialogUnits for this dialog's font.
constexpr int kAboutWidthUnits = 251;

}  // namespace

AboutBox::AboutBox(const ulvo::ui::StringTable& strings, const std::string& apAddress, QWidget* parent,
                   const LibraryRunner& useLibraries)
    : QDialog(parent) {
    setObjectName(ulvo::ui::controlName(aboutctl::kDialog));
    keepOffTaskBar(this);
    setWindowTitle(ulvo::ui::qtext(strings, text::kAboutTitle));
    // Until the versions are read every line but the program's is blank, as for a failed read.
    lines_ = aboutLines(-1, SystemVersionInfo{}, strings);

    auto* icon = new QLabel;
    icon->setPixmap(programIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* rows = new QVBoxLayout;
    for (int id : {aboutctl::kProgram, aboutctl::kDriver, aboutctl::kFirmware, aboutctl::kAccessPoint,
                   aboutctl::kAddress}) {
        // labels_ is keyed by control id; fill expects all five of these ids to be present.
        labels_[id] = ulvo::ui::named(new QLabel, id);
        rows->addWidget(labels_[id]);
    }
    // Shows the placeholder lines until the read finishes.
    fill();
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
    setMinimumWidth(ulvo::ui::dialogUnits(this, kAboutWidthUnits, 0).width());

    // The card's versions and the access point's over SNMP: they may take seconds.
    setCursor(Qt::BusyCursor);
    // Shared between work and done, so the results outlive the constructor when the runner calls
    // them later; a result of -1 means not read.
    struct Read {
        std::vector<char> address;
        SystemVersionInfo info{};
        int32_t result = -1;
    };
    auto read = std::make_shared<Read>();
    read->address.assign(apAddress.begin(), apAddress.end());
    // GetSystemVersion takes a NUL-terminated character buffer.
    read->address.push_back('\0');
    auto work = [read] { read->result = GetSystemVersion(read->address.data(), &read->info); };
    auto done = [this, read, &strings, alive = QPointer<AboutBox>(this)] {
        // If the dialog is gone before the read ends, the results are dropped.
        if (alive == nullptr) return;
        lines_ = aboutLines(read->result, read->info, strings);
        reading_ = false;
        unsetCursor();
        fill();
    };
    if (useLibraries) {
        useLibraries(work, done);
    } else {
        // With no runner the read blocks the constructor, and the dialog opens already filled.
        work();
        done();
    }
}

void AboutBox::fill() {
    const std::pair<int, const std::string*> shown[] = {
        {aboutctl::kProgram, &lines_.program},   {aboutctl::kDriver, &lines_.driver},
        {aboutctl::kFirmware, &lines_.firmware}, {aboutctl::kAccessPoint, &lines_.accessPoint},
        {aboutctl::kAddress, &lines_.address},
    };
    // Copies each current line into its label.
    for (const auto& [id, text] : shown) labels_[id]->setText(QString::fromStdString(*text));
}

}  // namespace wlumora
