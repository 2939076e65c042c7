#pragma once

#include "http/body_fields.h"
#include "http/response.h"

class QJsonArray;

namespace backend {

class RequestContext;
struct ServerContext;

// What a post takes from its authors, on create (workspace and platform required) or change;
// the rest of its record is the server's.
BodyFields postFields(bool creating);

// Answers with the workspace's posts, in the order they were made, as `write` lays them out
// in CSV; read and laid out off the request thread. A disposition header goes along when given.
Response answerPostsCsv(RequestContext &request, ServerContext &context, const QString &workspace,
                        QByteArray (*write)(const QJsonArray &posts), const QByteArray &disposition = {});

} // namespace backend
