#pragma once

#include "store/database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace backend {

// The profile the app keeps with an account (name, birth date, phone...); empty until one is saved.
inline QJsonObject storedAccount(Database &database, const QString &uid)
{
    auto query = database.exec(QStringLiteral("SELECT data FROM user_accounts WHERE uid = ?"), {uid});
    if (!query.next())
        return {};
    return QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
}

} // namespace backend
