/*
 * Declares a screen whose requests are coroutines reporting through two busy flags and one error
 * text, which callers can read but not set.
 */
#pragma once

#include <QCoroTask>
#include <QWidget>

class AuthPageFrame;
class AuthPrimaryButton;
class ErrorStrip;
class PremiumField;
class QLabel;
class SocialButton;

// Sign-in with e-mail and password or Google, the password-reset request, and the way to
// account creation.
class LoginScreen final : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);

    QString errorText() const;
    bool isBusy() const { return _busy; }
    bool isGoogleBusy() const { return _googleBusy; }

    QCoro::Task<> _login();
    QCoro::Task<> _resetPassword();
    void _showResetDialog();
    QCoro::Task<> _googleLogin();

private:
    QWidget *buildForm();
    QWidget *buildShowcase();
    void setBusy(bool busy);
    void setGoogleBusy(bool busy);
    void setError(const QString &text);

    // Null until buildForm() runs in the constructor, and set once there.
    PremiumField *_email = nullptr;
    PremiumField *_password = nullptr;
    AuthPrimaryButton *_loginButton = nullptr;
    SocialButton *_googleButton = nullptr;
    ErrorStrip *_error = nullptr;
    QLabel *_forgot = nullptr;
    // Covers both login and password reset; the Google flag is separate, so neither blocks the
    // other.
    bool _busy = false;
    bool _googleBusy = false;
};
