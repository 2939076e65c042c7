/*
 * Turns a brief into packages for each platform, and a package into one text or a draft post.
 * Packages come by two routes: packagesFromAnswer reads the engine's JSON through packageFromJson,
 * while fallbackForPlatform builds fixed templates around the brief through templatePackage. Both
 * give the same FormatPackage, so buildFullText and draftPost work alike on either. No state is
 * kept between calls apart from the constant catalogue. JSON of an unexpected type raises
 * AppError, which callers of packagesFromAnswer have to handle.
 */
#include "Workspace/Brief/brief_packages.h"

#include "Utils/app_error.h"

#include <QJsonArray>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace brief {

namespace {

constexpr int kRootLength = 12;

// The text of a key that must be a text when present; none when absent or null.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Numbers and booleans are refused as well: a title of 5 throws with "title" in the message.
    // An empty string passes and counts as present.
    if (!value.isString())
        throw AppError(u"The brief engine answered %1 in a form the studio cannot read."_s.arg(key));
    return value.toString();
}

// Slides are read more leniently than the named fields. Numbers and booleans become text, and
// null, objects and arrays become an empty string, so the slide keeps its place in the list
// instead of raising an error.
QString itemText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through qint64 because the double overload keeps six significant
        // digits: 1234567 would read "1.23457e+06". A value such as 2.5 takes the line below and
        // stays "2.5".
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

// A default replaces only an absent or null field; an empty string from the engine is kept. An
// object holding just the format "reel" becomes a package titled "Generated Hook" with empty
// caption and hashtags and no script. A wrong type throws before anything is returned, so no
// half-read package gets out.
FormatPackage packageFromJson(const QJsonObject &object)
{
    FormatPackage package;
    package.formatId = optionalText(object, u"format"_s).value_or(u"post"_s);
    package.formatLabel = formatLabel(package.formatId);
    package.title = optionalText(object, u"title"_s).value_or(u"Generated Hook"_s);
    // Read before the caption is decided, so a description of the wrong type throws even when a
    // caption is there. It serves only as the caption's substitute and is not stored by itself.
    const auto description = optionalText(object, u"description"_s);
    package.caption = optionalText(object, u"caption"_s).value_or(description.value_or(QString()));
    package.hashtags = optionalText(object, u"hashtags"_s).value_or(QString());
    package.script = optionalText(object, u"script"_s);
    const QJsonValue slides = object.value(u"slides"_s);
    // Absent and null both mean no slides; any other value that is not an array is an error.
    if (!slides.isUndefined() && !slides.isNull()) {
        if (!slides.isArray())
            throw AppError(u"The brief engine answered slides in a form the studio cannot read."_s);
        for (const QJsonValue &slide : slides.toArray())
            package.slides << itemText(slide);
    }
    package.imagePrompt = optionalText(object, u"image_prompt"_s);
    return package;
}

// Takes the label from its caller instead of formatLabel, so a template can name its platform, as
// in "LinkedIn PDF Slide Deck". Script, slides and image prompt stay unset; the caller adds those
// its format needs.
FormatPackage templatePackage(QString formatId, QString label, QString title, QString caption, QString hashtags)
{
    FormatPackage package;
    package.formatId = std::move(formatId);
    package.formatLabel = std::move(label);
    package.title = std::move(title);
    package.caption = std::move(caption);
    package.hashtags = std::move(hashtags);
    package.offlineTemplate = true;
    return package;
}

} // namespace

const QList<CataloguePlatform> &platformCatalogue()
{
    // Built once, on the first call, and shared from then on, so the returned reference stays
    // valid between calls.
    static const QList<CataloguePlatform> list = {
        {u"instagram"_s, u"Instagram"_s, AppIcon::camera},
        {u"linkedin"_s, u"LinkedIn"_s, AppIcon::briefcase},
        {u"tiktok"_s, u"TikTok"_s, AppIcon::musicNote},
        {u"youtube"_s, u"YouTube"_s, AppIcon::playScreen},
        {u"x"_s, u"X (Twitter)"_s, AppIcon::hashTag},
        {u"facebook"_s, u"Facebook"_s, AppIcon::thumbUp},
        {u"threads"_s, u"Threads"_s, AppIcon::forum},
        {u"pinterest"_s, u"Pinterest"_s, AppIcon::image},
    };
    return list;
}

// Keys match exactly, including case: "x" is found, "X" gives none. The entry is returned as a
// copy.
std::optional<CataloguePlatform> cataloguePlatform(const QString &key)
{
    for (const CataloguePlatform &platform : platformCatalogue())
        if (platform.key == key)
            return platform;
    return std::nullopt;
}

// Parts are trimmed first and blank ones leave no gap. Title "A", caption "B" and hashtags "#c"
// give A, an empty line, B, an empty line, #c. The image prompt is not part of this text;
// draftPost sends it separately.
QString FormatPackage::buildFullText() const
{
    const QString t = title.trimmed();
    const QString c = caption.trimmed();
    const QString h = hashtags.trimmed();
    QString text;
    if (!t.isEmpty())
        text += t + u'\n';
    // The empty line belongs between title and caption, so it is added only when both exist.
    if (!t.isEmpty() && !c.isEmpty())
        text += u'\n';
    if (!c.isEmpty())
        text += c + u'\n';
    if (!h.isEmpty())
        text += u'\n' + h + u'\n';
    // A script wins over slides, and only one of the two is ever written. A script of nothing but
    // spaces counts as none, which lets the slides through.
    const QString s = script.value_or(QString()).trimmed();
    if (!s.isEmpty()) {
        text += u"\n--- SCRIPT ---\n"_s + s + u'\n';
    } else if (!slides.isEmpty()) {
        text += u"\n--- CAROUSEL SLIDES ---\n"_s;
        // The number is filled in before the slide text, so a "%1" typed inside a slide is not
        // taken for a placeholder.
        for (int k = 0; k < slides.size(); ++k)
            text += u"Slide %1: %2\n"_s.arg(k + 1).arg(slides[k].trimmed());
    }
    // Removes the outer line breaks, such as the leading one when only hashtags are present.
    return text.trimmed();
}

QString formatLabel(const QString &formatId)
{
    // Only the comparison ignores case; the package keeps its format id as the engine spelled it.
    // Ids not listed here, including an empty one, get the standard label.
    const QString id = formatId.toLower();
    if (id == u"reel"_s || id == u"short_video"_s || id == u"short"_s)
        return u"Short-form Video (Reels/Shorts)"_s;
    if (id == u"carousel"_s)
        return u"Multi-Slide Carousel"_s;
    if (id == u"single_image_post"_s)
        return u"Visual Image Post"_s;
    return u"Standard Post & Copy"_s;
}

// The selected platforms drive the reading: each gets an entry, possibly an empty list, and
// platforms the engine adds unasked are ignored. One malformed field throws and discards the whole
// answer, including platforms already read.
Packages packagesFromAnswer(const QJsonObject &answer, const QStringList &platforms)
{
    Packages packages;
    const QJsonValue byPlatform = answer.value(u"platforms"_s);
    if (!byPlatform.isUndefined() && !byPlatform.isNull() && !byPlatform.isObject())
        throw AppError(u"The brief engine answered platforms in a form the studio cannot read."_s);
    // An absent or null value becomes an empty object here, so every selected platform ends up
    // with an empty list.
    const QJsonObject map = byPlatform.toObject();
    for (const QString &platform : platforms) {
        const QJsonValue entry = map.value(platform);
        if (!entry.isUndefined() && !entry.isNull() && !entry.isArray())
            throw AppError(u"The brief engine answered %1 in a form the studio cannot read."_s.arg(platform));
        QList<FormatPackage> list;
        for (const QJsonValue &item : entry.toArray()) {
            // Items that are not objects are skipped without an error, unlike a wrong type inside
            // an item.
            if (item.isObject())
                list << packageFromJson(item.toObject());
        }
        packages.insert(platform, list);
    }
    return packages;
}

// Checking whether the map itself is empty would not do, because packagesFromAnswer inserts empty
// lists too.
bool hasAnyPackage(const Packages &packages)
{
    for (const auto &list : packages)
        if (!list.isEmpty())
            return true;
    return false;
}

// "AI Tools for Founders" becomes "aitoolsforfounders" and is cut to "aitoolsforfo". A brief
// without ASCII letters or digits gives an empty root.
QString hashtagRoot(const QString &brief)
{
    QString root;
    for (const QChar ch : brief) {
        // Explicit ranges instead of QChar::isLetter, which would accept accented and non-Latin
        // letters: "Café 24" gives "caf24".
        const char16_t u = ch.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            root += QChar(u).toLower();
    }
    return root.left(kRootLength);
}

// Each branch adds at least one package, so the list is never empty: three for instagram, two for
// linkedin, one for the others. The brief is inserted as given, untrimmed and at full length; only
// the hashtag is shortened.
QList<FormatPackage> fallbackForPlatform(const QString &platform, const QString &brief, const std::optional<QString> &tone)
{
    const QString &b = brief;
    const QString h = u"#"_s + hashtagRoot(b) + u" #vantrelai #growth #contentstrategy #socialmedia"_s;
    // Only the YouTube script uses the tone. A missing and an empty tone both fall back to the
    // default.
    const QString t = tone && !tone->isEmpty() ? *tone : u"High-Energy, Direct"_s;
    QList<FormatPackage> list;
    if (platform == u"instagram"_s) {
        FormatPackage reel = templatePackage(
            u"reel"_s, u"Instagram Reel (9:16 Vertical)"_s, u"Stop making this mistake with "_s + b,
            u"Here is what 99% of creators get wrong about "_s + b
                + u" — and how to fix it in 3 steps.\n\nSave this reel for your next sprint! 👇"_s,
            h + u" #reelsviral #creatorgrowth"_s);
        reel.script = u"[HOOK (0:00 - 0:03)]\nStop scrolling if you want to master "_s + b
                      + u".\n\n[SCENE 1: B-Roll Direction (0:03 - 0:15)]\n[Quick-cut b-roll showing workflow frustrations]\n"
                        "Most people overcomplicate the foundation. When you focus on the wrong metrics, burnout is guaranteed.\n\n"
                        "[CORE VALUE (0:15 - 0:35)]\n[Screen recording of the 3-step synthesis system]\n"
                        "Step 1: Anchor on one high-intent hook.\nStep 2: Automate your outline.\nStep 3: Repurpose across platforms.\n\n"
                        "[CTA (0:35 - 0:45)]\nComment \"BLUEPRINT\" below and I’ll send you the breakdown."_s;
        FormatPackage carousel = templatePackage(
            u"carousel"_s, u"Instagram Carousel (1080x1350)"_s, u"The 5-Step Playbook for "_s + b,
            u"Swipe through for the complete breakdown on "_s + b
                + u". Which slide resonated most with you? Let me know below!"_s,
            h + u" #carousels #infographic #learnmarketing"_s);
        carousel.slides = {
            u"Slide 1: Why "_s + b + u" is changing the game in 2026 (and why you need to adapt now)"_s,
            u"Slide 2: Mistake #1: Overthinking initial drafts instead of iterating rapidly"_s,
            u"Slide 3: The Framework: Anchor brief → Multi-platform synthesis → Automated scheduling"_s,
            u"Slide 4: Real results: 3x content output with zero creative burnout"_s,
            u"Slide 5: Summary checklist + Follow for more actionable creator frameworks"_s,
        };
        FormatPackage image = templatePackage(
            u"single_image_post"_s, u"Single Image Post"_s, u"The Real Truth About "_s + b,
            u"Success with "_s + b
                + u" comes down to consistency and leverage. Build systems, not one-off assets.\n\nDrop a ❤️ if you agree."_s,
            h);
        image.imagePrompt = u"A minimalist, modern aesthetic workspace with neon purple and cyan lighting, sleek laptop "
                            "showing creative analytics dashboard, cinematic depth of field, 8k resolution"_s;
        list << reel << carousel << image;
    } else if (platform == u"linkedin"_s) {
        list << templatePackage(
            u"post"_s, u"Thought Leadership Post"_s, u"Contrarian Take: The silent trap in "_s + b,
            u"Most teams approach "_s + b
                + u" backwards.\n\nThey spend 80% of their energy on distribution and 20% on the core synthesis.\n\n"
                  "Flip that ratio:\n→ Clarify the single high-leverage premise\n→ Systematize multi-format repurposing\n"
                  "→ Empower your team to review, not write from scratch\n\nHow is your team tackling this this quarter?"_s,
            h + u" #leadership #b2bmarketing #productivity"_s);
        FormatPackage deck = templatePackage(
            u"carousel"_s, u"LinkedIn PDF Slide Deck"_s, u"The Executive Guide to "_s + b,
            u"Download and swipe this PDF guide covering the modern playbook for "_s + b + u"."_s,
            h + u" #businessgrowth #strategy"_s);
        deck.slides = {
            u"Cover: The New Rules of "_s + b + u" for 2026 Teams"_s,
            u"Slide 2: The Core Problem: Fragmented Tools & Disconnected Workflows"_s,
            u"Slide 3: The Solution: High-Velocity Assembly Line Synthesis"_s,
            u"Slide 4: Key Metrics That Actually Matter"_s,
            u"Slide 5: Implementation Roadmap for Next Week"_s,
        };
        list << deck;
    } else if (platform == u"tiktok"_s) {
        FormatPackage video = templatePackage(
            u"short_video"_s, u"TikTok Video (Fast-Paced)"_s,
            u"Nobody in your niche will tell you this about "_s + b + u"..."_s,
            u"Watch until the end for the exact trick! #fyp #learnontiktok "_s + h, u"#fyp #viral #learnontiktok "_s + h);
        video.script = u"[0:00-0:02 HOOK]\nIf you care about "_s + b
                       + u", you cannot ignore this.\n\n[0:02-0:12 PROBLEM]\nEveryone is doing this the slow, painful way. "
                         "You sit at a blank screen for hours wondering what to say.\n\n[0:12-0:28 THE FIX]\n"
                         "Here is the hack: take your one raw brief, feed it into your brand workflow, and extract 4 distinct "
                         "content packages instantly.\n\n[0:28-0:35 CTA]\nHit the plus button for daily growth tactics!"_s;
        list << video;
    } else if (platform == u"youtube"_s) {
        FormatPackage video = templatePackage(
            u"short"_s, u"YouTube Short"_s, u"How to Master "_s + b + u" (In 45 Seconds)"_s,
            u"A rapid breakdown of "_s + b + u" for modern creators. Subscribe for more deep dives!"_s,
            u"#shorts "_s + h + u" #youtubegrowth"_s);
        video.script = u"[HOOK]\nHere is how to get 10x leverage from "_s + b
                       + u".\n\n[BODY]\n1. Stop creating single one-off posts.\n2. Turn every insight into a multi-platform "
                         "package.\n3. Keep your brand voice consistent with preset tone: "_s
                       + t + u".\n\n[CTA]\nSubscribe for more creator systems!"_s;
        list << video;
    } else {
        // Reached by x, facebook, threads and pinterest, and by any key outside the catalogue.
        list << templatePackage(
            u"post"_s, u"Platform Post & Caption"_s, u"Strategic Angle on "_s + b,
            u"Exploring "_s + b + u" through the lens of modern creator workflows. What are your biggest bottlenecks here?\n\n"_s + h,
            h);
    }
    return list;
}

// Sends the content twice: joined in "text", and as separate trimmed fields in "platform_data",
// from which the parts can be told apart again. No post id is included, so updating an earlier
// draft through savedPostId is up to the caller.
QJsonObject draftPost(const QString &workspaceId, const QString &platform, const FormatPackage &package)
{
    QJsonObject data{{u"pipeline"_s, u"brief"_s},
                     {u"format"_s, package.formatId},
                     {u"title"_s, package.title.trimmed()},
                     {u"caption"_s, package.caption.trimmed()},
                     {u"hashtags"_s, package.hashtags.trimmed()}};
    // Optional parts are left out when unset rather than sent empty. A script that is set but
    // blank is still sent as an empty string, though buildFullText passes over it.
    if (package.script)
        data.insert(u"script"_s, package.script->trimmed());
    if (!package.slides.isEmpty()) {
        QJsonArray slides;
        for (const QString &slide : package.slides)
            slides.append(slide.trimmed());
        data.insert(u"slides"_s, slides);
    }
    if (package.imagePrompt)
        data.insert(u"image_prompt"_s, package.imagePrompt->trimmed());
    return QJsonObject{{u"workspace_id"_s, workspaceId},
                       {u"platform"_s, platform},
                       {u"text"_s, package.buildFullText()},
                       {u"status"_s, u"draft"_s},
                       {u"platform_data"_s, data}};
}

} // namespace brief
