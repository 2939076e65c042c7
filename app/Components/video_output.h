#pragma once

namespace media {
class Player;
class VideoSink;
} // namespace media

namespace media_video {

// Stops the player and detaches it from the sink, when the sink is its output. Letting go of a
// sink stops the pipeline's renderer, which hands the sink a last frame there and then: a widget
// that paints its sink's frames calls this, and deletes the sink, in its own destructor, while
// the members that frame is written into still live.
void releaseVideoOutput(media::Player *player, media::VideoSink *sink);

} // namespace media_video
