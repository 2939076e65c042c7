/*
 * Declares the sign-up page, whose coroutines create the account, upload the profile or sign in
 * through Google, while plain members hold what the form last reported.
 */
#pragma once

#include "engine/identity_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AuthPrimaryButton;
class ErrorStrip;
class PhoneField;
class PremiumField;
class SocialButton;
class VCalendar;
class BirthDatePicker;
class VDropdown;

// Account creation: an e-mail and password account with the profile, under the regional
// minimum age; or a Google sign-up.
class SignUpScreen final : public QWidget {
    Q_OBJECT
public:
    explicit SignUpScreen(QWidget *parent = nullptr);

    static const QStringList &referralAnswers();

    QString errorText() const;
    bool isBusy() const { return _busy; }
    QString dialCode() const { return _dialCode; }
    void setDateOfBirthText(const QString &text);

    QCoro::Task<> _submit();
    // Gives nullopt when no account was created; _submit() then stays on this page.
    QCoro::Task<std::optional<engine::IdentityUser>> _createUser();
    QCoro::Task<> _uploadCredentials(engine::IdentityUser user);
    void _pickDOB();
    void _togglePasswordVisibility();
    void setReferralSource(const QString &answer);
    QCoro::Task<> _googleSignUp();

private:
    QWidget *buildForm();
    VCalendar *openDatePicker();
    void setError(const QString &text);
    void setBusy(bool busy);
    QString phoneNumber() const;

    PremiumField *_name = nullptr;
    PremiumField *_email = nullptr;
    PremiumField *_password = nullptr;
    PhoneField *_phone = nullptr;
    PremiumField *_dob = nullptr;
    BirthDatePicker *_dobPicker = nullptr;
    VDropdown *_referral = nullptr;
    ErrorStrip *_error = nullptr;
    AuthPrimaryButton *_signUpButton = nullptr;
    SocialButton *_googleButton = nullptr;
    // Guards _submit() against running twice at a time; _googleBusy does the same for
    // _googleSignUp().
    bool _busy = false;
    bool _googleBusy = false;
    // Empty until the phone field first reports; the upload then falls back to "+91".
    QString _dialCode;
    QString _nationalNumber;
    // Unset means the optional question was not answered, which is uploaded as null rather than as
    // an empty string.
    std::optional<QString> _referralSource;
};
