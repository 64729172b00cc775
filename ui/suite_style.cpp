// The look every window program of the suite shares: a password box masks each character
// with "*", as the wizards always have, in place of the platform's bullets, so that an
// encryption key, a setup password and an ISP password look alike in every program.
//
// Each program that links ulvo_ui links this file's object in itself (ui/CMakeLists.txt
// adds it to its consumers' sources), so the style is there before the first window.
#include <QApplication>
#include <QProxyStyle>

namespace {

class SuiteStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

void installSuiteStyle() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::setStyle(new SuiteStyle);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installSuiteStyle)
