// The custom wizard's services for page tests: the wizard's real string table and error
// boxes, answered and recorded without a display, and recorders for what the pages ask
// of the wizard around them.
#pragma once

#include <string>
#include <vector>

#include "ui/message_recorder.h"
#include "ui/qt_text.h"
#include "wizard/core/error_boxes.h"
#include "wizard/core/scrambler.h"
#include "wizard/core/startup.h"
#include "wizard/custom/wizard_services.h"

namespace ostrel_test {

class WizardBench {
public:
    explicit WizardBench(ulvo::ui::Language language = ulvo::ui::Language::kEnglish)
        : strings(ulvo::ui::loadStringTable(QStringLiteral("wizard"), language)), messages(strings), recorder(messages) {
        data.LanguageBase = language == ulvo::ui::Language::kJapanese ? ulvo::wizard::kJapaneseBase
                                                                        : ulvo::wizard::kEnglishBase;
        data.FieldScrambleTable = ulvo::wizard::BuildFieldScrambleTable();
        data.FirmwareVersion = 383;
        data.IsCustomWizard = true;
        data.WizardTitle = "Custom Access Point Setup Utility";
        services.showOperationError = [this](ulvo::wizard::OperationKind kind) {
            data.CurrentOperation = kind;
            errors.push_back(kind);
            ulvo::wizard::ShowOperationError(data, messages);
        };
        services.show = [this](ostrel::Page page) { pages.push_back(page); };
        services.endProgram = [this] { ended = true; };
    }

    std::vector<int> boxes() const { return recorder.textNumbers(); }

    ulvo::wizard::AP_data data;
    ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages;
    ulvo::ui::MessageRecorder recorder;
    ostrel::WizardServices services{data, messages};
    std::vector<ulvo::wizard::OperationKind> errors;
    std::vector<ostrel::Page> pages;
    bool ended = false;
};

}  // namespace ostrel_test
