#pragma once

#include <QCoroTask>
#include <QWidget>

class GradientButton;
class PremiumField;
class QLabel;
class StatusBanner;

// Changes the password of a password user after the current one proves the user again, or
// sets a first password for an account that signs in only another way. Either success asks
// the backend to send the user a notice.
class ChangePasswordScreen final : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordScreen(QWidget *parent = nullptr);
    // True when the signed-in account has no password sign-in yet.
    static bool isGoogleOnlyUser();
    QCoro::Task<> changePassword();
    QCoro::Task<> setPassword();
    bool isLoading() const { return _loading; }

private:
    void applyMode();
    // Clears the texts and starts loading; false when an attempt already runs.
    bool begin();
    void finish();
    // The signed-in address when the new password passes the checks; else shows why, ends
    // the attempt and gives none.
    QString checkedAddress(const QString &next, bool settingFirst);
    static QCoro::Task<> sendPasswordChangedEmail();
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QWidget *_googleBadge = nullptr;
    QWidget *_currentSection = nullptr;
    QLabel *_newSectionLabel = nullptr;
    PremiumField *_current = nullptr;
    PremiumField *_new = nullptr;
    PremiumField *_confirm = nullptr;
    StatusBanner *_status = nullptr;
    GradientButton *_button = nullptr;
    bool _googleOnly = false;
    bool _loading = false;
};
