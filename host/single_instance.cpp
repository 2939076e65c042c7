#include "single_instance.h"

#include "engine/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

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

std::optional<sockaddr_un> addressOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), name.size());
    return address;
}

// A socket that closes with its owner. Plain sockets: the local socket classes are Qt Network's,
// which the studio does not load at start.
struct SingleInstanceFd {
    explicit SingleInstanceFd(int fd = -1) : fd(fd) {}
    SingleInstanceFd(const SingleInstanceFd &) = delete;
    SingleInstanceFd &operator=(const SingleInstanceFd &) = delete;
    ~SingleInstanceFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// A blocking connection whose connect and writes give up after the time-out.
int connectTo(const QString &path, int timeoutMs)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return -1;
    SingleInstanceFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd < 0)
        return -1;
    const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0)
        return -1;
    return std::exchange(socket.fd, -1);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

} // namespace

// One later start's connection: its bytes until the line ends.
class SingleInstance::Peer final : public QObject {
public:
    Peer(int fd, SingleInstance *owner)
        : QObject(owner)
        , _socket(fd)
        , _notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&_notifier, &QSocketNotifier::activated, this, [this, owner] { read(owner); });
    }

private:
    void read(SingleInstance *owner)
    {
        char chunk[4096];
        while (true) {
            const ssize_t got = ::recv(_socket.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got <= 0)
                break; // closed without a whole line
            _message.append(chunk, got);
            const qsizetype end = _message.indexOf('\n');
            if (end >= 0 && end < kMaxMessageBytes) {
                const QStringList arguments = decode(_message.left(end));
                finish();
                Q_EMIT owner->argumentsReceived(arguments);
                return;
            }
            if (_message.size() >= kMaxMessageBytes)
                break;
        }
        finish();
    }

    // Closed at once, so the later start sees its hand-off taken.
    void finish()
    {
        _notifier.setEnabled(false);
        ::close(std::exchange(_socket.fd, -1));
        deleteLater();
    }

    SingleInstanceFd _socket;
    QSocketNotifier _notifier;
    QByteArray _message;
};

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    if (_listening < 0)
        return;
    delete _notifier;
    ::close(_listening);
    ::unlink(QFile::encodeName(_path).constData());
}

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
    SingleInstanceFd socket(connectTo(socketPath(), timeoutMs));
    return socket.fd >= 0 && writeAll(socket.fd, encode(arguments));
}

bool SingleInstance::listen()
{
    if (_listening >= 0)
        return true;
    const QString path = socketPath();
    // Listening replaces whatever is at the path, so a studio that answers there is asked first;
    // a socket nobody answers on is what a studio that crashed leaves.
    if (SingleInstanceFd probe(connectTo(path, kProbeTimeoutMs)); probe.fd >= 0)
        return false;
    const std::optional<sockaddr_un> address = addressOf(path);
    SingleInstanceFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    // Only this user may connect: the socket file takes the mode the socket has when it is bound.
    const bool listening = address && socket.fd >= 0 && ::fchmod(socket.fd, S_IRWXU) == 0
                           && ::bind(socket.fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0
                           && ::chmod(name.constData(), S_IRWXU) == 0 && ::listen(socket.fd, SOMAXCONN) == 0;
    if (!listening) {
        qCWarning(lcApp).noquote() << "Cannot listen for later starts on" << path << ':'
                                   << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    _listening = std::exchange(socket.fd, -1);
    _path = path;
    _notifier = new QSocketNotifier(_listening, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &SingleInstance::receive);
    return true;
}

void SingleInstance::receive()
{
    while (true) {
        const int peer = ::accept4(_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        new Peer(peer, this);
    }
}
