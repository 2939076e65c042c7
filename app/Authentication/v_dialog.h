#pragma once

#include <QDialog>

#include <functional>

class QPushButton;

// The blocking "Verification Email Sent" dialog of an e-mail change: its only way out is
// "Go to Login", which signs the user out and opens the first-run pages.
class VerificationDialog final : public QDialog {
    Q_OBJECT
public:
    explicit VerificationDialog(QWidget *parent = nullptr);
    QPushButton *goToLoginButton() const { return _button; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *_button = nullptr;
    bool _closing = false;

public:
    void reject() override;   // ignores the back action and Escape
    void closeForLogin();
};

namespace v_dialog {

// Opens the dialog over the context's window; returns once it is open.
void verificationDialogue(QWidget *context);

// The first-run page that "Go to Login" opens; the onboarding screens register it.
using PageBuilder = std::function<QWidget *()>;
void setOnboardingPageBuilder(QString routeName, PageBuilder builder);

} // namespace v_dialog
