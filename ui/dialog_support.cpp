/*
 * Gives a window a dialog's keyboard and naming behaviour through helpers that each attach once to
 * a window, button group, label or edit. The Enter and Escape handlers are event filters parented
 * to the window, so they live and die with it. The Enter filter also hears every focus change in
 * the application to move the drawn default between push buttons. Option groups recompute their
 * single Tab stop on each toggle, and bindInputRule routes an edit's changes through a core's rule
 * that may put text back.
 */
#include "ui/dialog_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

#include "ui/qt_text.h"

namespace ulvo::ui {
namespace {

// The characters Windows averages to find a font's dialog-unit width.
constexpr char kAverageSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// As in a dialog, a push button that holds the focus is drawn as the default and Enter
// presses it; once the focus is on any other control of the window, the window's own
// default is drawn and pressed again. Enter presses only what is drawn.
class DefaultButtonPresser : public QObject {
public:
    // main_ is the default at construction, which is why the filter must be installed after the
    // default is set; focus leaving a push button restores it.
    explicit DefaultButtonPresser(QWidget* window) : QObject(window), window_(window), main_(defaultButton()) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only presses reaching the window itself count; keys a control handled never get here.
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Keypad Enter carries KeypadModifier, so it is masked off; Shift, Ctrl or Alt with Enter
        // pass through untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        QPushButton* button = defaultButton();
        if (button == nullptr || !button->isVisible() || !button->isEnabled()) return false;
        button->click();
        return true;
    }

private:
    QPushButton* defaultButton() const {
        for (QPushButton* button : window_->findChildren<QPushButton*>()) {
            // A nested window's buttons also show up in findChildren, so only this window's own
            // buttons count; the first default found wins.
            if (button->isDefault() && button->window() == window_) return button;
        }
        return nullptr;
    }

    void focusMoved(QWidget* now) {
        // The connection is to the whole application, so focus changes in other windows arrive
        // here and are ignored.
        if (now == nullptr || now->window() != window_) return;
        auto* focused = qobject_cast<QPushButton*>(now);
        // main_ turns null once its button is deleted; then leaving a focused button leaves no
        // button as default.
        QPushButton* drawn = focused != nullptr ? focused : main_.data();
        for (QPushButton* button : window_->findChildren<QPushButton*>()) {
            if (button->window() == window_) button->setDefault(button == drawn);
        }
    }

    QWidget* window_;
    QPointer<QPushButton> main_;
};

class EscapePresser : public QObject {
public:
    EscapePresser(QWidget* window, QAbstractButton* button) : QObject(window), window_(window), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        // A deleted button leaves button_ null, and the key then goes on unhandled.
        if (button_ == nullptr || !button_->isVisible() || !button_->isEnabled()) return false;
        button_->click();
        return true;
    }

private:
    QWidget* window_;
    QPointer<QAbstractButton> button_;
};

void markTabStop(QButtonGroup* group) {
    const QList<QAbstractButton*> buttons = group->buttons();
    QAbstractButton* stop = group->checkedButton();
    for (QAbstractButton* button : buttons) {
        // With nothing checked, the first enabled button that was not explicitly hidden becomes
        // the stop, in the group's own order.
        if (stop == nullptr && !button->isHidden() && button->isEnabled()) stop = button;
    }
    for (QAbstractButton* button : buttons) button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace

void pressOnEscape(QWidget* window, QAbstractButton* button) {
    window->installEventFilter(new EscapePresser(window, button));
}

void tabToChosenOption(QButtonGroup* group) {
    // Recomputed on every toggle, so the Tab stop follows the checked button; the direct call
    // covers the state at install.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, [group] { markTabStop(group); });
    markTabStop(group);
}

void pressDefaultButtonOnEnter(QWidget* window) { window->installEventFilter(new DefaultButtonPresser(window)); }

QString controlName(int controlId) { return QString::number(controlId); }

int execOverOwner(QDialog& dialog) {
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}

QSize dialogUnits(const QWidget* widget, int width, int height) {
    const QFontMetrics metrics(widget->font());
    const QString sample = QString::fromLatin1(kAverageSample);
    // The sample's advance divided by 26 is twice the average width; adding one and halving rounds
    // it. Example: an advance of 364 px gives 364/26 = 14, then (14+1)/2 = 7, so 100 units across
    // are 100*7/4 = 175 px.
    const int baseX = (metrics.horizontalAdvance(sample) / (static_cast<int>(sample.size()) / 2) + 1) / 2;
    const int baseY = metrics.height();
    // Integer division truncates: with a 16 px line, 14 units down are 14*16/8 = 28 px.
    return QSize(width * baseX / 4, height * baseY / 8);
}

void addSystemMenuItem(QWidget* window, int command, const QString& text, std::function<void()> handler) {
    if (text.isEmpty()) return;
    // Each call adds its own separator before its item, so two items make two separators.
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(window);
    separator->setSeparator(true);
    window->addAction(separator);
    auto* item = new QAction(text, window);
    item->setObjectName(controlName(command));
    QObject::connect(item, &QAction::triggered, window, [handler = std::move(handler)] { handler(); });
    window->addAction(item);
}

void bindInputRule(QLineEdit* edit, InputRule rule, InputRuleBinding binding) {
    auto apply = [edit, rule = std::move(rule), binding] {
        const std::optional<std::string> restore = rule(ansiText(edit));
        // The rule returns nothing to accept the text as it stands.
        if (!restore) return;
        int caret = edit->cursorPosition();
        // Example: typing a refused character leaves the caret at 5, and it goes back to 4, before
        // that character.
        if (!binding.keepCaret && caret > 0) {
            // A character outside the basic plane takes two positions.
            caret -= caret >= 2 && edit->text().at(caret - 1).isLowSurrogate() ? 2 : 1;
        }
        setAnsiText(edit, *restore);
        // The restored text may be shorter than where the caret was, so the position is clamped
        // into it.
        edit->setCursorPosition(std::clamp(caret, 0, static_cast<int>(edit->text().size())));
    };
    if (binding.userEditsOnly) {
        QObject::connect(edit, &QLineEdit::textEdited, edit, apply);
    } else {
        QObject::connect(edit, &QLineEdit::textChanged, edit, apply);
    }
}

QString labelWords(const QString& text) {
    QString words;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // "&&" keeps one literal "&"; a lone "&" (the mnemonic mark) is dropped, as is one at
            // the very end.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) words += text[++i];
            continue;
        }
        words += text[i] == QLatin1Char('\n') ? QLatin1Char(' ') : text[i];
    }
    // The colon of either language (":" or the full-width one), with the spaces around it.
    while (!words.isEmpty() && (words.back().isSpace() || words.back() == QLatin1Char(':') || words.back() == QChar(0xFF1A))) {
        words.chop(1);
    }
    // Example: "&Name :" becomes "Name" once the colon and space are chopped; trimmed also drops
    // leading spaces.
    return words.trimmed();
}

void labelControl(QLabel* label, QWidget* control) {
    // A function-local static, so nameComboBoxesByLabel runs exactly once per process, at the
    // first labelControl call.
    static const bool named = [] {
        nameComboBoxesByLabel();
        return true;
    }();
    (void)named;
    label->setBuddy(control);
    control->setAccessibleName(labelWords(label->text()));
}

}  // namespace ulvo::ui
