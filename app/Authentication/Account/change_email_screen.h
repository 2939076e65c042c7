#pragma once

#include <QCoroTask>
#include <QWidget>

class GradientButton;
class PremiumField;
class StatusBanner;

// Moves a password user's sign-in to a new address: the current password proves the user
// again, and the identity service sends a link to the new address, which changes it.
class ChangeEmailScreen final : public QWidget {
    Q_OBJECT
public:
    explicit ChangeEmailScreen(QWidget *parent = nullptr);
    QCoro::Task<> updateEmail();
    bool isLoading() const { return _loading; }

private:
    void setLoading(bool loading);
    PremiumField *_password = nullptr;
    PremiumField *_newEmail = nullptr;
    StatusBanner *_error = nullptr;
    GradientButton *_button = nullptr;
    bool _loading = false;
};
