#pragma once

#include <QDateTime>
#include <QString>

class QJsonObject;

// One signed-in device of the user, as the backend lists it.
struct SessionModel {
    QString sessionId{};
    QString deviceName{};
    QString platform{};
    QString ipAddress{};
    QString location{};
    bool isRevoked = false;
    QDateTime lastActiveAt{};   // the time of parsing when the backend sent none we can read

    // Raises AppError when a field has the wrong kind.
    static SessionModel fromJson(const QJsonObject &json);
};
