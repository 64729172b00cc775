// The parameter pages `APConfig` as a Qt dialog: the tab control of the connection mode with
// its rows, bound to the page core (parameter_page.h).
#pragma once

#include <array>
#include <memory>

#include "wizard/custom/page_support.h"
#include "wizard/custom/parameter_page.h"

// Forward declarations keep the Qt widget headers out of this header; the source file includes
// them.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ostrel {

// A page whose widgets mirror the ParameterPage core: events go to the core, and render() shows
// the core's controls.
class ApConfigPage : public WizardPage {
public:
    ApConfigPage(const PageContext& context, WizardServices& services, QWidget* parent = nullptr);

    // Gives callers direct access to the core. After changing it, they call render() to update the
    // widgets.
    ParameterPage& core() { return core_; }
    void render();

private:
    void build();
    QWidget* ipTab();
    QWidget* dhcpTab();
    QWidget* dialTab();
    QWidget* pppoeTab();
    QLineEdit* box(FieldGroup& group, int index, const QString& name, int limit, bool masked = false);

    // The context is held by value; the services are held by reference and must outlive the page.
    PageContext context_;
    WizardServices& services_;
    ParameterPage core_;
    QLabel* heading_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    // Tab pages by tab index, in the order build() adds them.
    std::array<QWidget*, 4> tabPages_{};
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QCheckBox* check3_ = nullptr;
    std::array<QLabel*, kAddressRows> rowCaptions_{};
    std::array<QLabel*, kAddressRows> rowColons_{};
    std::array<QWidget*, kAddressRows> rowFrames_{};
    // The octet boxes of every tab, by octet index: the address rows first, then the dial-up and
    // PPPoE DNS rows from their First offsets.
    std::array<QLineEdit*, box::kOctetBoxes> octets_{};
    QLabel* clientIdCaption_ = nullptr;
    QLabel* clientIdNote_ = nullptr;
    QLabel* clientIdColon_ = nullptr;
    QLineEdit* clientId_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QComboBox* combo3_ = nullptr;
    QLineEdit* pppoeHangup_ = nullptr;
    QLabel* pppoeHangupCaption_ = nullptr;
    QLabel* pppoeHangupUnit_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* next_ = nullptr;
};

}  // namespace ostrel
