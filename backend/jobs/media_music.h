#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Background music suggestions from a small catalogue of clips this server makes itself.
namespace backend::media_music {

struct Track {
    QString id{};
    QString title{};
    QString genre{};
    QString mood{};
    int bpm = 0;
    double energy = 0;   // 0 calm … 1 intense
    QStringList tags{};
};

const QList<Track> &catalogue();
const Track *findTrack(const QString &id);

// A 16-bit mono WAV of the track: chords and a beat at its tempo, the same bytes every time.
QByteArray renderClip(const Track &track);

// What the footage feels like, measured with ffmpeg.
struct Footage {
    double durationSeconds = 0;
    double cutsPerMinute = 0;
    double meanVolumeDb = -91;   // -91 for silence or no sound
    bool hasAudio = false;
};

Footage measure(const QString &videoPath, std::chrono::milliseconds timeLimit, const std::function<bool()> &stop = {});

// 0 calm … 1 intense, from the cut rate and the loudness.
double energyOf(const Footage &footage);
// "Fast-paced & energetic" and the like.
QString vibeOf(double energy);

// The three best tracks for the footage, as answer objects with a link to each clip.
QJsonArray suggest(const Footage &footage, const QString &baseUrl);

} // namespace backend::media_music
