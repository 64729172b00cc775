// What the wizards' picture programs share: a sample access point's values for the pages
// to show, the boxes answered without a user, and the picture of one page.
#pragma once

#include <QString>

#include <memory>

#include "ui/message_recorder.h"
#include "ui/string_table.h"
#include "wizard/core/ap_data.h"
#include "wizard/custom/page_support.h"
#include "wizard/custom/wizard_services.h"

class QWidget;

namespace ostrel {

// The sample in the language of strings, for the custom wizard or the basic one.
void samplePageData(ulvo::wizard::AP_data& data, bool japanese, bool custom, const ulvo::ui::StringTable& strings);

// One run of a picture program: `<program>-pictures <folder> [ja]`.
class PagePictures {
public:
    PagePictures(const QString& program, bool custom, const QString& folder, bool japanese);
    // From the program's arguments; null, with the usage said, when they name no folder.
    static std::unique_ptr<PagePictures> fromArguments(int argc, char** argv, const QString& program, bool custom);
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;

    // Shows page, lets it lay itself out and saves it as <program>-<name>[-ja].png; false
    // when it could not be written.
    bool save(QWidget* page, const QString& name);
    // The confirmation page of the mode in data, and the finish page.
    bool saveClosingPages();

    const QString program;
    const QString folder;
    const bool japanese;
    const ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages;
    ulvo::ui::MessageRecorder answered;
    ulvo::wizard::AP_data data;
    WizardServices services;  // the access point's modem and MAC answered by the sample
    const PageContext context;
};

}  // namespace ostrel
