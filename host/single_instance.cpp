#include "single_instance.h"

#include "engine/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A hand-off is a few links: anything larger is not from a studio.
constexpr qint64 kMaxMessageBytes = 64 * 1024;
// A running studio accepts at once: the kernel queues the connection for it.
constexpr int kProbeTimeoutMs = 200;

QByteArray encode(const QStringList &arguments)
{
    return QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
}

QStringList decode(const QByteArray &message)
{
    QStringList arguments;
    const QJsonArray list = QJsonDocument::fromJson(message.trimmed()).array();
    for (const QJsonValue &value : list) {
        if (value.isString())
            arguments.append(value.toString());
    }
    return arguments;
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    // The runtime folder is the user's own (mode 0700); Qt falls back to one under the temporary
    // folder, also private, when the session names none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray home = QDir::homePath().toUtf8();
    const QByteArray tag = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(u"vantrelai-studio-"_s + QString::fromLatin1(tag));
}

bool SingleInstance::handOff(const QStringList &arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    if (_server)
        return _server->isListening();
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath();
    // Listening replaces whatever is at the path, so a studio that answers there is asked first;
    // a socket nobody answers on is what a studio that crashed leaves.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kProbeTimeoutMs))
        return false;
    QLocalServer::removeServer(path);
    if (!_server->listen(path)) {
        qCWarning(lcApp).noquote() << "Cannot listen for later starts on" << path << ':' << _server->errorString();
        return false;
    }
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
    return true;
}

void SingleInstance::receive()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QStringList arguments = decode(socket->readLine(kMaxMessageBytes));
            socket->disconnectFromServer();
            Q_EMIT argumentsReceived(arguments);
        });
    }
}
