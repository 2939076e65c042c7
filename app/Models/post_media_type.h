#pragma once

#include <QString>

// The kind of a generated result handed on for posting.
enum class PostMediaType { image, video, audio, text };

// "PostMediaType." followed by the value's name.
QString postMediaTypeName(PostMediaType type);
