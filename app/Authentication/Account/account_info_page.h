#pragma once

#include <QCoroTask>
#include <QWidget>

#include <optional>

class GradientButton;
class PhoneField;
class PremiumField;
class QLabel;
class QStackedLayout;
class QToolButton;

// The account's personal details (full name and date of birth, kept in the backend's account
// record), the sign-in address with its verification state, and a phone number proven by an
// SMS code through the identity client.
class AccountInfoPage final : public QWidget {
    Q_OBJECT
public:
    explicit AccountInfoPage(QWidget *parent = nullptr);

    QCoro::Task<> loadAccountInfo();
    QCoro::Task<> updateAccountInfo();
    QCoro::Task<> sendOtp();
    QCoro::Task<> linkPhoneCredential(QString verificationId, QString code);
    void setEditingPhone(bool editing);

    enum class State { loading, content, failed };
    State state() const { return _state; }
    bool isSaving() const { return _saving; }
    bool isSendingCode() const { return _sending; }
    bool isEditingPhone() const { return _editingPhone; }

    // The phone number the user typed: its dial code with "+" and its national number.
    struct PhoneValue {
        QString dialCode;
        QString nationalNumber;
    };
    const std::optional<PhoneValue> &phoneValue() const { return _phoneValue; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildContent();
    QWidget *buildSkeleton();
    QWidget *buildFailure();
    void show(State state);
public:
    // Opens the date picker under the date-of-birth field, as a click on it does.
    void openDatePicker();

private:
    void updateBadges();
    void showSnack(const QString &message, bool error = false);
    QCoro::Task<> showOtpSheet(QString verificationId);

    QStackedLayout *_stack = nullptr;
    QWidget *_skeleton = nullptr;
    QWidget *_failure = nullptr;
    QWidget *_content = nullptr;
    QLabel *_failureText = nullptr;
    PremiumField *_name = nullptr;
    PremiumField *_dob = nullptr;
    PremiumField *_email = nullptr;
    QLabel *_emailBadge = nullptr;
    PhoneField *_phone = nullptr;
    QToolButton *_phoneEdit = nullptr;
    QLabel *_phoneBadge = nullptr;
    GradientButton *_sendCode = nullptr;
    GradientButton *_update = nullptr;
    std::optional<PhoneValue> _phoneValue;
    State _state = State::loading;
    bool _saving = false;
    bool _sending = false;
    bool _editingPhone = false;
    bool _emailVerified = false;
    bool _phoneVerified = false;
    bool _loadedOnce = false;
};
