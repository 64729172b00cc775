#include "ui/qt_messages.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace ulvo::ui {
namespace {

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::kNone: return QMessageBox::NoIcon;
    case Icon::kInformation: return QMessageBox::Information;
    case Icon::kWarning: return QMessageBox::Warning;
    case Icon::kError: return QMessageBox::Critical;
    case Icon::kQuestion: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButton(Answer answer) {
    switch (answer) {
    case Answer::kOk: return QMessageBox::Ok;
    case Answer::kCancel: return QMessageBox::Cancel;
    case Answer::kYes: return QMessageBox::Yes;
    case Answer::kNo: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

Answer showBox(const MessageRequest& request) {
    QMessageBox box(boxIcon(request.icon), QString::fromStdString(request.title),
                    QString::fromStdString(request.text), QMessageBox::NoButton, QApplication::activeWindow());
    switch (request.buttons) {
    case Buttons::kOk: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::kOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    // Without a default of its own the box makes its first button the default and gives it
    // the focus, and Return or Space on a real display press that one.
    box.setDefaultButton(standardButton(defaultAnswer(request)));
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::kYes;
    case QMessageBox::No: return Answer::kNo;
    case QMessageBox::Cancel: return Answer::kCancel;
    default: return request.buttons == Buttons::kYesNo ? Answer::kNo : Answer::kOk;  // closed
    }
}

}  // namespace

void installQtResponder(Messages& messages) {
    messages.setResponder(showBox);
    messages.setBeeper([] { QApplication::beep(); });
}

void installSystemTexts(Language language) {
    if (language != Language::kJapanese) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Without Qt's translations the boxes keep Qt's English buttons.
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
    // Otherwise the default face draws the letters and digits between the Japanese words
    // and the fallback draws the words: two faces, two heights, in one line.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    QApplication::setFont(font);
}

}  // namespace ulvo::ui
