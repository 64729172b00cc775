// The basic wizard's connection-mode page `SelectMode` as a Qt dialog over its core
// (basic_mode_page.h).
#pragma once

#include <array>

#include "wizard/basic/basic_mode_page.h"
#include "wizard/custom/page_support.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quenby {

class BasicModeView : public ostrel::WizardPage {
public:
    // Shown first, then loaded: the load may open the firmware notice over the page.
    BasicModeView(const ostrel::PageContext& context, ostrel::WizardServices& services, QWidget* parent = nullptr);

    BasicModePage& core() { return core_; }
    void render();

private:
    void build();

    ostrel::PageContext context_;
    ostrel::WizardServices& services_;
    BasicModePage core_;
    std::array<QRadioButton*, 5> options_{};
    std::array<QLabel*, 3> notes_{};
    QComboBox* channel_ = nullptr;
    QLineEdit* key_ = nullptr;
    QPushButton* next_ = nullptr;
};

}  // namespace quenby
