// Typing into the dialogs of the window programs as a user would, for their tests.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace ulvo::test {

// Replaces a field's text: select all, then type.
inline void retype(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Delete);
    } else {
        QTest::keyClicks(field, text);
    }
}

// Types characters that have no key of their own, as an input method would.
inline void typeText(QWidget* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

// Every way a user brings characters into a box, each at the caret.
enum class WayIn { kTyped, kPasted, kDropped, kComposed };
constexpr WayIn kWaysIn[] = {WayIn::kTyped, WayIn::kPasted, WayIn::kDropped, WayIn::kComposed};

inline const char* wayName(WayIn way) {
    switch (way) {
    case WayIn::kTyped: return "typed";
    case WayIn::kPasted: return "pasted";
    case WayIn::kDropped: return "dropped";
    case WayIn::kComposed: return "composed";
    }
    return "?";
}

inline void bringIn(QWidget* field, WayIn way, const QString& text) {
    field->setFocus();
    switch (way) {
    case WayIn::kTyped: typeText(field, text); break;
    case WayIn::kPasted:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
    case WayIn::kDropped: {
        QMimeData data;
        data.setText(text);
        const QPointF at(field->width() - 2, field->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        break;
    }
    case WayIn::kComposed: {
        QInputMethodEvent preedit(text, {});
        QApplication::sendEvent(field, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        break;
    }
    }
    QApplication::processEvents();
}

// The characters whose codes in Windows-31J read back as others: the yen sign and the
// overline (the backslash and the tilde), and the wave dash, the double vertical line, the
// minus sign and the not sign (their full-width look-alikes).
inline const QString kLookAlikes[] = {QStringLiteral("\u00A5"), QStringLiteral("\u203E"), QStringLiteral("\u301C"),
                                      QStringLiteral("\u2016"), QStringLiteral("\u2212"), QStringLiteral("\u00AC")};

// Every box of the window a user can type into, found as the window holds them, so that a
// box added later is judged too: each is the suite's one text box, and each way in leaves
// it as it was with a look-alike. Returns how many boxes it judged.
inline int expectEveryBoxRefusesLookAlikes(QWidget* window) {
    int judged = 0;
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisibleTo(window) || !box->isEnabled() || box->isReadOnly()) continue;
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_TRUE(box->inherits("ulvo::ui::TextBox"));
        ++judged;
        for (const WayIn way : kWaysIn) {
            for (const QString& character : kLookAlikes) {
                SCOPED_TRACE(std::string(wayName(way)) + " " + character.toStdString());
                const QString before = box->text();
                box->end(false);
                bringIn(box, way, character);
                EXPECT_EQ(box->text(), before);
            }
        }
    }
    return judged;
}

}  // namespace ulvo::test
