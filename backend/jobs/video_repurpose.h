#pragma once

#include "jobs/media_captions.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// A long video cut into a short: the stretch where the speech is strongest, cropped to the
// chosen ratio, with its captions burned in.
namespace backend::video_repurpose {

// The ratios a short can take, as the client names them.
const QStringList &ratios();

struct Window {
    double start = 0;
    double length = 0;
};

// From the loudness of each second: the whole video when it lasts a minute or less; otherwise a
// stretch of 30 to 60 seconds: the loudest 30, grown at either end while the speech goes on.
Window loudestWindow(const QList<double> &energyPerSecond, double durationSeconds);

// The centred part of the source with the ratio, at even sizes.
QRect cropFor(QSize source, const QString &ratio);

// The loudness (root mean square) of each second of 16 kHz mono signed 16-bit samples.
QList<double> energyPerSecond(const QByteArray &samples);
// The same for windows of any number of samples.
QList<double> energyPerWindow(const QByteArray &samples, qsizetype windowSamples);

struct Result {
    media_captions::Result captions{};
    Window window{};
};

// Cuts and captions the short. Raises std::runtime_error with a message for the user.
Result cut(const QString &videoPath, const QString &ratio, const media_captions::Style &style,
           const media_captions::Settings &settings);

} // namespace backend::video_repurpose
