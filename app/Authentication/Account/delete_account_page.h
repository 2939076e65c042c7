#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class PremiumField;
class QLabel;
class QPushButton;
class StatusBanner;

// Deletes the account for good: the user proves who they are again (password, Google or
// Apple, by how the account signs in), the backend deletes the data and the identity, and the
// studio signs out and returns to its first page.
class DeleteAccountPage final : public QWidget {
    Q_OBJECT
public:
    explicit DeleteAccountPage(QWidget *parent = nullptr);
    QCoro::Task<> deleteAccount();
    bool isDeleting() const { return _deleting; }

    // The provider re-authentication ("google.com", "apple.com"); the browser round trip by
    // default, a fake in tests.
    using ProviderReauth = std::function<QCoro::Task<>(QString providerId)>;
    static void setProviderReauthForTesting(ProviderReauth reauth);

private:
    void applyKind();
    void setDeleting(bool deleting);
    QWidget *_appleCard = nullptr;
    QWidget *_googleCard = nullptr;
    QWidget *_passwordSection = nullptr;
    PremiumField *_password = nullptr;
    StatusBanner *_error = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_delete = nullptr;
    bool _deleting = false;
    bool _identityLeft = false;   // the backend deleted the data; the identity is still to go
};
