#include "Components/media_length.h"

#include "Platform/media_backend.h"

#include <QByteArray>
#include <QCoroSignal>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtEndian>

#include <chrono>
#include <memory>

namespace media_length {

namespace {

// Long enough for a player to read a file's header on a loaded machine.
constexpr std::chrono::milliseconds kProbeLimit{5000};

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

std::optional<qint64> wavMs(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    // Chunks follow one another: "fmt " gives the bytes per second, "data" the size of the sound.
    quint32 byteRate = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = le32(bytes, at + 4);
        if (id == "fmt " && at + 16 <= bytes.size())
            byteRate = at + 20 <= bytes.size() ? le32(bytes, at + 16) : 0;
        if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            // A recorder that was cut off leaves a size larger than what follows.
            const qint64 present = qMin<qint64>(size, bytes.size() - at - 8);
            return present * 1000 / byteRate;
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<qint64>> ofFile(QString path, QByteArray bytes)
{
    if (const auto wave = wavMs(bytes))
        co_return wave;
    std::unique_ptr<media::Player> player;
    try {
        player.reset(media::createPlayer());
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!player)
        co_return std::nullopt;
    QPointer<media::Player> guard = player.get();
    player->setSource(QUrl::fromLocalFile(path));
    // Waits for the player to have read the file, or to give up on it.
    for (;;) {
        const media::MediaStatus status = guard ? guard->mediaStatus() : media::MediaStatus::Invalid;
        if (status == media::MediaStatus::Invalid || (status == media::MediaStatus::NoMedia && guard->hasError()))
            co_return std::nullopt;
        if (status == media::MediaStatus::Loaded || status == media::MediaStatus::Buffered)
            break;
        const auto changed = co_await qCoro(guard.data(), &media::Player::mediaStatusChanged, kProbeLimit);
        if (!changed || !guard)
            co_return std::nullopt;
    }
    const qint64 duration = guard->duration();
    co_return duration > 0 ? std::optional<qint64>(duration) : std::nullopt;
}

} // namespace media_length
