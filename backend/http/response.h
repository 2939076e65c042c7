#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class QJsonValue;
class QString;

namespace backend {

// A complete answer of a handler. A deferred answer means the handler took the connection
// over (an event stream or an answer written later).
struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool deferred = false;

    static Response json(const QJsonValue &value, int status = 200);
    static Response bytes(const QByteArray &body, const QByteArray &contentType, int status = 200);
    static Response html(const QString &page, int status = 200);
    static Response empty(int status = 204);
    static Response error(int status, const QJsonValue &detail);
    static Response takenOver();

    Response &withHeader(const QByteArray &name, const QByteArray &value);
};

} // namespace backend
