// The about box (dialog 100), opened by the Version command of both tray menus.
#pragma once

#include <QDialog>

#include <string>

#include "panel/window/about_lines.h"

namespace wlumora {

// Dialog 100's controls.
namespace aboutctl {
constexpr int kDialog = 100;
constexpr int kProgram = 1005;
constexpr int kDriver = 1006;
constexpr int kFirmware = 1007;
constexpr int kAccessPoint = 1008;
constexpr int kAddress = 1012;
constexpr int kOk = 1;
}  // namespace aboutctl

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // Reads the versions at once; apAddress may be empty (no access point in use).
    AboutBox(const ulvo::ui::StringTable& strings, const std::string& apAddress, QWidget* parent = nullptr);
    const AboutLines& lines() const { return lines_; }

private:
    AboutLines lines_;
};

}  // namespace wlumora
