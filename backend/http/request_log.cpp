#include "http/request_log.h"

#include "log.h"

#include <QString>
#include <QTcpSocket>
#include <QVariant>

#include <chrono>

using namespace Qt::StringLiterals;

namespace backend::request_log {

namespace {
constexpr const char *lineProperty = "vantrel_request";
constexpr const char *receivedProperty = "vantrel_request_received";
}

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void hold(QTcpSocket *socket, const QString &request, qint64 receivedMs)
{
    if (!socket)
        return;
    socket->setProperty(lineProperty, request);
    socket->setProperty(receivedProperty, receivedMs);
}

void answered(QTcpSocket *socket, int status)
{
    if (!socket)
        return;
    const auto line = socket->property(lineProperty);
    if (!line.isValid())
        return;
    write(line.toString(), status, socket->property(receivedProperty).toLongLong());
    socket->setProperty(lineProperty, QVariant());
}

void write(const QString &request, int status, qint64 receivedMs)
{
    // The printf form: a QDebug stream for every request cost a good part of answering it.
    qCInfo(lcRequests, "%ls %d %lld ms", qUtf16Printable(request), status, qlonglong(nowMs() - receivedMs));
}

} // namespace backend::request_log
