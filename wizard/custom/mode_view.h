// The connection-mode page `SelectMode` as a Qt dialog over its core (mode_page.h).
#pragma once

#include <array>
#include <functional>

#include "wizard/custom/mode_page.h"
#include "wizard/custom/page_support.h"

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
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

// What the mode pages of both wizards share: the title with the version button at its
// right, the column of the five modes with the notes under three of them, and the version
// box that disables its page until it closes.
// versionName: what a screen reader calls the version box's button, which shows an icon only.
QHBoxLayout* titleRow(const QString& text, const QString& versionName, QWidget* page,
                      const std::function<void()>& openVersionBox);
struct ModeColumn {
    QVBoxLayout* layout = nullptr;
    QButtonGroup* group = nullptr;  // ids are the connection modes
    std::array<QRadioButton*, 5> options{};
    std::array<QLabel*, 3> notes{};
};
// noteName names the notes, "%1" standing for 0..2.
ModeColumn modeColumn(const PageContext& context, QWidget* page, const std::array<QString, 3>& notes,
                      const QString& noteName);
void showVersionBoxOver(QWidget* page, const PageContext& context, WizardServices& services);

class VersionBox : public QDialog {
public:
    VersionBox(const PageContext& context, WizardServices& services, QWidget* parent);
};

}  // namespace ostrel
