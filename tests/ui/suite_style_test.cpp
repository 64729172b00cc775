// The suite's one mask: every password box of every program shows "*" for each character,
// also inside a window whose style sheet says nothing of the mask.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QImage shown(QWidget& window, QLineEdit& edit) {
    window.resize(220, 40);
    edit.setGeometry(10, 8, 200, 24);
    window.show();
    QApplication::processEvents();
    return edit.grab().toImage();
}

TEST(SuiteStyle, APasswordBoxShowsAStarForEachCharacter) {
    const QString sheets[] = {QString(), QStringLiteral("QWidget { background: #abb7ba; }")};
    for (const QString& sheet : sheets) {
        SCOPED_TRACE(sheet.toStdString());
        QWidget masked, plain;
        masked.setStyleSheet(sheet);
        plain.setStyleSheet(sheet);
        auto* password = new QLineEdit(QStringLiteral("k3y-7"), &masked);
        password->setEchoMode(QLineEdit::Password);
        auto* stars = new QLineEdit(QStringLiteral("*****"), &plain);
        for (QLineEdit* edit : {password, stars}) edit->setCursorPosition(0);
        EXPECT_EQ(shown(masked, *password), shown(plain, *stars));
    }
}

}  // namespace
