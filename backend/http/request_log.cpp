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
    writeRequestLine(QByteArray(request.toUtf8() + ' ' + QByteArray::number(status) + ' '
                                + QByteArray::number(nowMs() - receivedMs) + " ms"));
}

} // namespace backend::request_log
