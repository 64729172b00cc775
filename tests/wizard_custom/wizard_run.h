// One run of a setup wizard for tests from end to end against the lab: the wizard's real
// texts and error boxes, the libraries bound as the wizard binds them, the wait dialog's
// operations run to their end, and the pages the run asks for recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/wizard_core/wizard_strings.h"
#include "tests/wizard_custom/model_boxes.h"
#include "ui/message_recorder.h"
#include "wizard/core/config_store.h"
#include "wizard/core/error_boxes.h"
#include "wizard/core/helpers.h"
#include "wizard/core/id_page.h"
#include "wizard/core/startup.h"
#include "wizard/core/wait_operation.h"
#include "wizard/custom/parameter_page.h"
#include "wizard/custom/wizard_services.h"

namespace ostrel_test {

using namespace std::chrono_literals;

// One run of a wizard (the custom one unless named), its pages on boxes without a display,
// bound to the built libraries.
struct WizardRun {
    explicit WizardRun(const char* title = ulvo::wizard::kCustomTitle)
        : idPage(data, libraries, messages, strings, ulvo::wizard::machineStartFacts(title)) {
        wire();
    }

    ulvo::ui::StringTable strings = ulvo::wizard::wizardTable();
    ulvo::ui::Messages messages{strings};
    ulvo::ui::MessageRecorder recorder{messages};
    ulvo::wizard::AP_data data;
    ulvo::wizard::ApLibraries libraries{{KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY}};
    ulvo::wizard::IdPage idPage;
    ostrel::WizardServices services{data, messages};
    std::vector<ostrel::Page> pages;
    ostrel::ModelFocus focus;
    std::vector<std::unique_ptr<ostrel::ModelTextBox>> boxes;

    void wire() {
        ostrel::bindLibraryServices(services, libraries);
        services.runWaitDialog = [this] { waitDialog(); };
        services.show = [this](ostrel::Page page) { pages.push_back(page); };
    }

    void waitDialog() {
        ulvo::wizard::WaitOperation operation(data, libraries);
        operation.load();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!operation.tick()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the operation did not end";
            std::this_thread::sleep_for(20ms);
        }
    }

    void scan(const std::string& id = "3a0b07") {
        ASSERT_EQ(idPage.load(), ulvo::wizard::IdPage::Load::kShow);
        idPage.idChanged(id);
        idPage.passwordChanged("ravelk");
        idPage.scan();
        waitDialog();
        ASSERT_EQ(idPage.afterScan(), ulvo::wizard::IdPage::Next::kModePage);
    }

    ostrel::TextBox& add(ostrel::FieldGroup& group, int index, int limit) {
        boxes.push_back(std::make_unique<ostrel::ModelTextBox>(focus, group, index, limit));
        return *boxes.back();
    }
    static void retype(ostrel::TextBox& box, const std::string& text) { ostrel_test::retype(box, text); }
    void octets(ostrel::ParameterPage& page, int first, const std::string& address) {
        const ulvo::wizard::IpOctets o = ulvo::wizard::IpStringToArray(address);
        for (int i = 0; i < 4; ++i) retype(page.fields().text1.box(first + i), std::to_string(o[i]));
    }
};

}  // namespace ostrel_test
