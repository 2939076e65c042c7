#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace engine { class IdentityClient; }

// Whose local state this machine holds. Prompt history, drafts, the active workspace and other
// per-user state belong to the account that created them; when a different account signs in,
// that state is removed from the preference store and the services holding it in memory reset
// on userChanged(), so the next account on the machine never sees the last one's data.
class LocalUserScope final : public QObject {
    Q_OBJECT
public:
    static LocalUserScope &instance();

    static inline const QString ownerKey = QStringLiteral("vantrelai_local_state_owner");

    // Compares the signed-in user with the recorded owner and clears on a change. Services
    // call it before they read per-user state; it also follows the identity client's signals.
    void check();

    // The uid of the owner whose state is held, empty when nobody has signed in yet.
    QString owner() const { return _owner; }

    // Forgets the remembered owner in memory (tests start from a fresh run).
    void resetForTesting();

Q_SIGNALS:
    // A different user signed in; per-user state in memory must go.
    void userChanged();

private:
    LocalUserScope() = default;
    void follow(engine::IdentityClient *identity);
    void clearStoredState();

    QPointer<engine::IdentityClient> _followed;
    QString _owner;
    bool _ownerRead = false;
    bool _checking = false;
};
