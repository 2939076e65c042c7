#pragma once

#include <QJsonObject>
#include <QString>

namespace backend {

class Database;

// What the app keeps with an account beside the identity: its profile (name, birth date,
// phone...), the e-mail topics it wants, the welcome mail sent once, and the local outbox.
class AccountStore {
public:
    explicit AccountStore(Database &database) : _db(database) {}

    // Empty until one is saved.
    QJsonObject profile(const QString &uid);
    void saveProfile(const QString &uid, const QJsonObject &profile);

    // The topics saved; empty until they are.
    QJsonObject emailPreferences(const QString &uid);
    void saveEmailPreferences(const QString &uid, const QJsonObject &preferences);

    // Notes the welcome mail to the address; false when one was sent before.
    bool noteWelcomeMail(const QString &uid, const QString &email, qint64 nowMs);
    // A mail of the local stand-in for delivery.
    void addOutboxMail(const QString &id, const QString &uid, const QString &kind, const QString &recipient,
                       const QJsonObject &payload, const QString &createdAt);

private:
    Database &_db;
};

} // namespace backend
