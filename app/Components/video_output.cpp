/*
 * Stops playback and then unhooks the sink, provided that sink is the player's current output.
 */
#include "Components/video_output.h"

#include "Platform/media_backend.h"

namespace media_video {

void releaseVideoOutput(media::Player *player, media::VideoSink *sink)
{
    if (!player || !sink || player->videoOutput() != sink)
        return;
    player->stop();
    player->setVideoOutput(nullptr);
}

} // namespace media_video
