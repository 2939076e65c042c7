#pragma once

#include <QCoroTask>
#include <QWidget>

class QPushButton;
class ProgressSpinner;

// Confirms signing out of this device, then ends its session: the heartbeat stops, the
// backend session is revoked (a slow or failing backend is tolerated), the stored session id
// is forgotten and the identity service signs out.
class LogoutPage final : public QWidget {
    Q_OBJECT
public:
    explicit LogoutPage(QWidget *parent = nullptr);
    QCoro::Task<> logout();
    bool isSigningOut() const { return _signingOut; }

private:
    void setSigningOut(bool signingOut);
    QPushButton *_cancel = nullptr;
    QPushButton *_signOut = nullptr;
    ProgressSpinner *_spinner = nullptr;
    bool _signingOut = false;
};
