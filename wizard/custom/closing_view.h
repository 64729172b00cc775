// The confirmation page `OtherConfirm` and the finish page `FinishDialog` as Qt dialogs over
// their cores (closing_pages.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "wizard/custom/closing_pages.h"
#include "wizard/custom/page_support.h"

namespace ostrel {

class ConfirmView : public WizardPage {
public:
    ConfirmView(const PageContext& context, WizardServices& services, QWidget* parent = nullptr);
    ConfirmPage& core() { return core_; }

private:
    ConfirmPage core_;
};

class FinishView : public WizardPage {
public:
    // The card follow-up runs first, before the page shows.
    FinishView(const PageContext& context, WizardServices& services, QWidget* parent = nullptr);
    FinishPage& core() { return core_; }
    // Where FINISH writes the report and what time it says; the user's documents folder
    // (else the current one) and the clock unless a test says otherwise.
    std::function<std::filesystem::path()> reportFolder;
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };

private:
    FinishPage core_;
    bool finished_ = false;
};

}  // namespace ostrel
