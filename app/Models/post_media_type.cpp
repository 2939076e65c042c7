/*
 * Gives a media type its name behind a fixed prefix; text leaves the switch and shares the final
 * return with out-of-range values.
 */
#include "Models/post_media_type.h"

using namespace Qt::StringLiterals;

QString postMediaTypeName(PostMediaType type)
{
    switch (type) {
    case PostMediaType::image:
        return u"PostMediaType.image"_s;
    case PostMediaType::video:
        return u"PostMediaType.video"_s;
    case PostMediaType::audio:
        return u"PostMediaType.audio"_s;
    case PostMediaType::text:
        break;
    }
    return u"PostMediaType.text"_s;
}
