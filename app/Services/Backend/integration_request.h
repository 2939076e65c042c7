#pragma once

// The request shape every integration client shares: the lenient token, "Authorization" and
// "Content-Type" only, the workspace id as a query value, no time-out. Not for other callers.

#include "Services/Backend/backend_request.h"

#include <QJsonObject>
#include <QString>

namespace integration_request {

// GET path?workspace_id=<workspace>.
QCoro::Task<backend_request::Answer> get(QString path, QString workspaceId);
// GET with a query of its own.
QCoro::Task<backend_request::Answer> getWithQuery(QString path, backend_request::Query query);
// POST with a JSON body; a query only where the operation puts one. The strict token raises
// "Not authenticated" before sending when nobody is signed in.
QCoro::Task<backend_request::Answer> post(QString path, QJsonObject body, backend_request::Query query = {},
                                          backend_request::TokenSource token = backend_request::TokenSource::Lenient);
// POST without a body.
QCoro::Task<backend_request::Answer> postEmpty(QString path, backend_request::Query query);

// The answer's "detail" as text when the failure body is an object with one, else the fixed
// text. A body that is no JSON object gives the fixed text too, never a decode error.
QString errorText(const backend_request::Answer &answer, const QString &fixedText);

// The degraded status of a connector nobody can read: only "configured" = false.
QJsonObject notConfigured();

// The status object of a 200 answer; a 404 says the connector is not configured; any other
// failure raises with the answer's detail or the fixed text, so a failed read is not taken for
// a connector that is off.
QJsonObject statusOrNotConfigured(const backend_request::Answer &answer, const QString &fixedText);

// A list of objects under a key of a 200 answer (absent or null gives an empty list); another
// shape raises, as a malformed success body must.
QList<QJsonObject> objectsUnder(const backend_request::Answer &answer, const QString &key);

// The text under a key of a 200 answer, empty when absent; another type raises.
QString textOrEmpty(const backend_request::Answer &answer, const QString &key);

} // namespace integration_request
