/*
 * Stores one decoded pass of a clip in a cache file and reads it back. The decoding mode plays the
 * clip once, keeps its pictures scaled to the shown size, closes the clip and saves it. The
 * writing and the reading process each work out the file name themselves, so they must agree on
 * clip path, shown size and cache folder.
 */
#include "Onboarding/intro_frames.h"

#include "Onboarding/looped_clip.h"
#include "Platform/media_backend.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace intro_frames {

namespace {

// Far beyond any frame the hero shows; a larger size is not the app's.
constexpr int kIntroFramesMaxSide = 4096;

// Accepts exactly two numbers from 1 to 4096 around one "x": "552x300" gives 552 by 300, while
// "552", "0x300" and "5000x300" give an invalid size.
QSize parsedIntroSize(const QString &text)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return {};
    bool wide = false;
    bool high = false;
    const QSize size(parts.at(0).toInt(&wide), parts.at(1).toInt(&high));
    if (!wide || !high || size.width() < 1 || size.height() < 1 || size.width() > kIntroFramesMaxSide
        || size.height() > kIntroFramesMaxSide)
        return {};
    return size;
}

} // namespace

QString keptFramesFile(const QString &clipPath, QSize shown)
{
    const QFileInfo video(clipPath);
    if (clipPath.isEmpty() || !video.isFile())
        return {};
    // The canonical path lets different spellings of one file share an entry. Size and
    // modification time give a replaced clip a new name, so stale frames are not picked up.
    const QByteArray key = QStringLiteral("%1|%2|%3|%4x%5")
                               .arg(video.canonicalFilePath()).arg(video.size())
                               .arg(video.lastModified().toMSecsSinceEpoch()).arg(shown.width()).arg(shown.height())
                               .toUtf8();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(folder).filePath(QString(u"intro/"_s + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex())
                                         + u".frames"_s));
}

bool load(const QString &file, QSize shown, LoopedClip &clip, QSize &nativeSize)
{
    if (file.isEmpty())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_6_4);
    QSize native;
    stream >> native;
    // Read into a local clip first: the caller's clip and native size change only when the whole
    // file proved good.
    LoopedClip read;
    // QDataStream does not read ahead, so the clip goes on from the device right behind the size.
    // The stream version and this order must match save().
    if (stream.status() != QDataStream::Ok || native.isEmpty() || !read.load(in) || read.frameSize() != shown) {
        in.remove();
        return false;
    }
    clip = std::move(read);
    nativeSize = native;
    return true;
}

// QSaveFile writes beside the target and replaces it on commit, so a failed save leaves an earlier
// file as it was.
bool save(const QString &file, QSize nativeSize, const LoopedClip &clip)
{
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).path()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << nativeSize;
    if (stream.status() == QDataStream::Ok && clip.save(out))
        return out.commit();
    out.cancelWriting();
    return false;
}

// Looks at the raw first argument only, so it can be asked before an application object exists.
bool isDecodeCall(int argc, char **argv)
{
    return argc > 1 && std::strcmp(argv[1], decodeArgument) == 0;
}

QStringList decodeArguments(const QString &clipPath, QSize shown)
{
    return {QString::fromLatin1(decodeArgument), clipPath, QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())};
}

// Returns 2 for unusable arguments, 1 when playing or saving fails and 0 once the file is written.
int runDecode(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QLatin1StringView(decodeArgument));
    if (at < 0 || at + 2 >= arguments.size())
        return 2;
    const QString clipPath = arguments.at(at + 1);
    const QSize shown = parsedIntroSize(arguments.at(at + 2));
    const QString file = keptFramesFile(clipPath, shown);
    if (!shown.isValid() || file.isEmpty())
        return 2;

    std::unique_ptr<media::Player> player(media::createPlayer());
    std::unique_ptr<media::VideoSink> sink(media::createVideoSink());
    player->setVideoOutput(sink.get());
    LoopedClip clip;
    QEventLoop loop;
    // Converted after the sink's signal: the pipeline waits while its slots run.
    bool fresh = false;
    // Runs from a zero timer. The flag folds several arrivals into one conversion, and a timer
    // that fires after the clip was closed does nothing.
    auto keepLatest = [&] {
        if (!fresh || clip.isClosed())
            return;
        fresh = false;
        const QImage picture = sink->picture(media::VideoSink::Conversion::Cpu420);
        if (!picture.isNull())
            clip.keep(player->position(), picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    };
    QObject::connect(sink.get(), &media::VideoSink::frameChanged, &loop, [&] {
        if (fresh)
            return;
        fresh = true;
        QTimer::singleShot(0, &loop, keepLatest);
    });
    QObject::connect(player.get(), &media::Player::errorOccurred, &loop, [&] { loop.exit(1); });
    QObject::connect(player.get(), &media::Player::mediaStatusChanged, &loop, [&](media::MediaStatus status) {
        switch (status) {
        case media::MediaStatus::Invalid:
            loop.exit(1);
            break;
        case media::MediaStatus::Loaded:
        case media::MediaStatus::Buffered:
            if (player->playbackState() != media::PlaybackState::Playing)
                player->play();
            break;
        case media::MediaStatus::EndOfMedia:
            // The last frame's timer may still be waiting, so that frame is taken now, before the
            // clip closes.
            keepLatest();
            if (clip.frameCount() < 2) {
                loop.exit(1);
                break;
            }
            clip.close(player->duration());
            loop.exit(save(file, player->videoResolution(), clip) ? 0 : 1);
            break;
        default:
            break;
        }
    });
    player->setSource(QUrl::fromLocalFile(clipPath));
    const int result = loop.exec();
    // The player lets go of the sink before either goes: its pipeline still delivers frames
    // while it stops.
    player->stop();
    player->setVideoOutput(nullptr);
    player.reset();
    return result;
}

} // namespace intro_frames
