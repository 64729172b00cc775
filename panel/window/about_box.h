// The about box (dialog 100), opened by the Version command of both tray menus.
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>
#include <map>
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
    // Runs library work off the window's thread and then its end on it (ProfileOwner's
    // useLibraries); without one both run at once.
    using LibraryRunner = std::function<void(std::function<void()>, std::function<void()>)>;

    // Reads the versions; apAddress may be empty (no access point in use). The box shows at
    // once, busy and with blank lines until the card and the access point have answered.
    AboutBox(const ulvo::ui::StringTable& strings, const std::string& apAddress, QWidget* parent = nullptr,
             const LibraryRunner& useLibraries = {});
    const AboutLines& lines() const { return lines_; }
    bool reading() const { return reading_; }

private:
    void fill();  // the labels from lines_

    AboutLines lines_;
    std::map<int, QLabel*> labels_;
    bool reading_ = true;
};

}  // namespace wlumora
