#pragma once

#include <QJsonArray>
#include <QString>

namespace backend {

struct ServerContext;

// The avatars a user may speak through: their own, oldest first, then the server's stock ones.
QJsonArray avatarList(ServerContext &context, const QString &uid);

} // namespace backend
