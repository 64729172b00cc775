// The basic wizard's phone-line page `PhoneMode` and DSL page `DSLMode` as Qt dialogs over
// their one core (account_page.h): the rows of the page's kind, in its entry or review
// state.
#pragma once

#include <QObject>

#include <array>
#include <vector>

#include "wizard/basic/account_page.h"
#include "wizard/custom/page_support.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenby {

class AccountView : public ostrel::WizardPage {
public:
    AccountView(const ostrel::PageContext& context, ostrel::WizardServices& services, AccountKind kind,
                QWidget* parent = nullptr);

    AccountPage& core() { return core_; }
    void render();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QComboBox* list(const QString& name, const int (&items)[2], int list);
    void showReviewState();

    ostrel::PageContext context_;
    AccountKind kind_;
    AccountPage core_;
    QLabel* title_ = nullptr;
    std::vector<QLineEdit*> text1_;
    std::array<QLineEdit*, account_box::kOctets> octets_{};
    std::array<QFrame*, 2> dnsFrames_{};
    std::vector<QWidget*> confirmRow_;
    std::vector<QComboBox*> lists_;
    std::vector<QLabel*> listTexts_;  // Label5(0) and, on the phone page, Label5(2)
    std::vector<QWidget*> hangupRow_;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
};

}  // namespace quenby
