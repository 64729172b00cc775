// The connection-mode page `SelectMode` as a Qt dialog over its core (mode_page.h).
#pragma once

#include <array>

#include "wizard/custom/mode_page.h"
#include "wizard/custom/page_support.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ostrel {

class SelectModePage : public WizardPage {
public:
    SelectModePage(const PageContext& context, WizardServices& services, QWidget* parent = nullptr);

    ModePage& core() { return core_; }
    void render();
    // The version box, modeless; this page is disabled until it closes.
    void showVersionBox();

private:
    void build();

    PageContext context_;
    WizardServices& services_;
    ModePage core_;
    std::array<QRadioButton*, 5> options_{};
    std::array<QLabel*, 3> notes_{};
    QComboBox* channel_ = nullptr;
    QCheckBox* closed_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* networkName_ = nullptr;
    QPushButton* next_ = nullptr;
};

class VersionBox : public QDialog {
public:
    VersionBox(const PageContext& context, WizardServices& services, QWidget* parent);
};

}  // namespace ostrel
