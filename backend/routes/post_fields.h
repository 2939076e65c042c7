#pragma once

#include "http/body_fields.h"
#include "http/response.h"

#include <functional>

class QJsonArray;
class QJsonObject;

namespace backend {

class Database;
class RequestContext;
class Responder;
struct ServerContext;

// What a post takes from its authors, on create (workspace and platform required) or change;
// the rest of its record is the server's.
BodyFields postFields(bool creating);

// Answers with the workspace's posts, in the order they were made, as `write` lays them out
// in CSV; read and laid out off the request thread. A disposition header goes along when given.
Response answerPostsCsv(RequestContext &request, ServerContext &context, const QString &workspace,
                        QByteArray (*write)(const QJsonArray &posts), const QByteArray &disposition = {});

// Answers with the JSON that `read` gives from a reader of its own, on the pool: figures over
// all of a workspace's posts take long enough to hold everybody else up.
Response answerFromReader(RequestContext &request, ServerContext &context,
                          std::function<QJsonObject(Database &reader)> read);
// The same on a connection taken earlier (continueOffThread); `line` names the request in the
// log should the read fail.
void writeFromReader(Responder &connection, ServerContext &context, std::function<QJsonObject(Database &reader)> read,
                     const QString &line);

} // namespace backend
