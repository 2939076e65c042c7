#include "http/request_log.h"

#include "log.h"

#include <QHash>
#include <QString>
#include <QTcpSocket>

#include <chrono>

using namespace Qt::StringLiterals;

namespace backend::request_log {

namespace {

struct Held {
    QString request;
    qint64 receivedMs = 0;
};

// By connection, on the request thread. An entry lives as long as its connection: a dynamic
// property set and cleared on the socket for every request cost a tenth of answering GET
// /health.
QHash<const QTcpSocket *, Held> &heldLines()
{
    static QHash<const QTcpSocket *, Held> lines;
    return lines;
}

} // namespace

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void hold(QTcpSocket *socket, const QString &request, qint64 receivedMs)
{
    if (!socket)
        return;
    auto &lines = heldLines();
    auto found = lines.find(socket);
    if (found == lines.end()) {
        found = lines.insert(socket, {});
        QObject::connect(socket, &QObject::destroyed, [socket] { heldLines().remove(socket); });
    }
    *found = {request, receivedMs};
}

void answered(QTcpSocket *socket, int status)
{
    if (!socket)
        return;
    auto &lines = heldLines();
    const auto found = lines.find(socket);
    if (found == lines.end() || found->request.isNull())
        return;
    write(found->request, status, found->receivedMs);
    found->request = QString();
}

void write(const QString &request, int status, qint64 receivedMs)
{
    writeRequestLine(QByteArray(request.toUtf8() + ' ' + QByteArray::number(status) + ' '
                                + QByteArray::number(nowMs() - receivedMs) + " ms"));
}

} // namespace backend::request_log
