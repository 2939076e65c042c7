/*
 * Stops a player and detaches its video output, but only while the given sink is the attached one.
 */
#include "Media/video_output.h"

#include <QMediaPlayer>
#include <QVideoSink>

namespace media_video {

void releaseVideoOutput(QMediaPlayer *player, QVideoSink *sink)
{
    if (!player || !sink || player->videoSink() != sink)
        return;
    player->stop();
    player->setVideoOutput(static_cast<QObject *>(nullptr));
}

} // namespace media_video
