// Typing into the dialogs of the window programs as a user would, for their tests.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QString>
#include <QTest>
#include <QWidget>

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

}  // namespace ulvo::test
