/*
 * Looks a content-flow id up in a fixed table by exact, case-sensitive match and, failing that,
 * derives label and platform from the id's own parts, so an unknown id still gets a result.
 */
#include "Models/zodezer_ovud_type.h"

#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct Predefined {
    const char16_t *id;
    const char16_t *label;
    const char16_t *platform;
};

constexpr std::array<Predefined, 6> kPredefined{{
    {u"linkedin_post", u"LinkedIn Post", u"linkedin"},
    {u"instagram_reel", u"Instagram Reel", u"instagram"},
    {u"instagram_carousel", u"Instagram Carousel", u"instagram"},
    {u"youtube_short", u"YouTube Short", u"youtube"},
    {u"youtube_video", u"YouTube Video", u"youtube"},
    {u"faceless_video_long", u"Faceless Video", u"youtube"},
}};

} // namespace

ZodezerOvudType ZodezerOvudType::fromId(const QString &id)
{
    for (const Predefined &kind : kPredefined) {
        if (id == QStringView(kind.id))
            return {id, QString::fromUtf16(kind.label), QString::fromUtf16(kind.platform)};
    }
    // The split keeps empty parts, so even an empty id leaves one entry for first(). For
    // "podcast_long__clip" the platform is "podcast" and the label "Long Clip".
    const QStringList parts = id.split(u'_');
    QStringList words;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (!part.isEmpty())
            words << part.left(1).toUpper() + part.mid(1);
    }
    return {id, words.isEmpty() ? id : words.join(u' '), parts.first()};
}
