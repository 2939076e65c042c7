/*
 * Makes a storyboard for a product ad from nothing but the product link and a few choices in the
 * body. The link gives a product, the ad style gives a set of beats, and each beat becomes a timed
 * scene with its own picture order. productAd returns the text part as a Draft, and
 * answerWhenPainted has the picture links filled in later. Both sides rely on one order: the
 * product photo first, then the scenes. Nothing is fetched from the shop, so price and rating are
 * computed from a hash of the link.
 */
#include "routes/routes.h"

#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/creative_families.h"
#include "routes/painted_answer.h"
#include "server_context.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The first entry of this list and of adStyles is the default that `required` falls back to, so
// the order matters.
const QStringList platforms = {u"tiktok"_s, u"reels"_s, u"shorts"_s, u"meta_ads"_s};
const QStringList adStyles = {u"problem_solution"_s, u"ugc_testimonial"_s, u"feature_showcase"_s, u"unboxing"_s};
const QList<int> durations = {15, 30, 60};
// Has to match the number of beats beatsFor gives: four for the style and one closing call. With
// another count the scene times would no longer end at the ad's duration.
constexpr int sceneCount = 5;
constexpr int productImageWidth = 480;
constexpr int sceneImageWidth = 540;

// What the link tells of the product: the shop from the host, the name from the path.
struct Product {
    QString title;
    QString brand;
    QString price;
    double rating = 0;
};

// Takes the first four bytes of the digest, highest first: bytes 01 02 03 04 give 0x01020304.
// SHA-1 gives the same number for the same link on each run, which keeps price and rating steady.
// The quint8 casts stop a negative char from spreading its sign into the upper bits.
quint32 hashOf(const QString &text)
{
    const auto digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    return quint32(quint8(digest[0])) << 24 | quint32(quint8(digest[1])) << 16 | quint32(quint8(digest[2])) << 8
           | quint32(quint8(digest[3]));
}

// Raises the first letter of each word and leaves the rest alone: "steel water bottle" becomes
// "Steel Water Bottle". Repeated spaces fall away.
QString titleCase(const QString &words)
{
    QStringList parts = words.split(u' ', Qt::SkipEmptyParts);
    for (auto &part : parts)
        part = part.left(1).toUpper() + part.mid(1);
    return parts.join(u' ');
}

Product productOf(const QUrl &url)
{
    static const QStringList shops = {u"amazon"_s, u"shopify"_s, u"myshopify"_s, u"etsy"_s, u"ebay"_s, u"walmart"_s};
    auto hostParts = url.host().toLower().split(u'.', Qt::SkipEmptyParts);
    // With www gone, the first label of the host is the shop: www, mugs and com give "Mugs". The
    // names in `shops` are marketplaces or shop hosts rather than sellers, so they give no brand.
    hostParts.removeAll(u"www"_s);
    const QString shop = hostParts.isEmpty() ? QString() : hostParts.first();
    static const QRegularExpression wordy(u"[A-Za-z]{3,}"_s);
    static const QRegularExpression separators(u"[-_+]+"_s);
    QString slug;
    const auto segments = url.path().split(u'/', Qt::SkipEmptyParts);
    // The longest segment with words names the product; ids and short codes do not.
    for (const auto &segment : segments) {
        // Decoding comes first, then everything from the first dot is cut, so "steel-bottle.html"
        // counts as "steel-bottle".
        const auto candidate = QUrl::fromPercentEncoding(segment.toUtf8()).section(u'.', 0, 0);
        // A candidate needs three letters in a row and a separator, so "products" and "12345" drop
        // out. Size is compared strictly, so the earlier of two equally long segments stays.
        if (wordy.match(candidate).hasMatch() && candidate.size() > slug.size() && candidate.contains(separators))
            slug = candidate;
    }
    Product product;
    product.title = slug.isEmpty() ? u"Featured Product"_s : titleCase(QString(slug).replace(separators, u" "_s));
    product.brand = shops.contains(shop) || shop.isEmpty() ? QString() : titleCase(shop);
    // A seed of 1234567 gives 19 + 127, so $146.99, and a rating of 4.7. Prices run from $19.99 to
    // $198.99 and ratings from 4.0 to 4.9.
    const quint32 seed = hashOf(url.toString());
    product.price = u"$%1.99"_s.arg(19 + seed % 180);
    product.rating = 4.0 + double(seed % 10) / 10.0;
    return product;
}

struct Beat {
    QString name;
    QString voiceover;
    QString visual;
    QString caption;
};

// Gives four beats for the style, then a closing one shared by all styles; a style that isn't
// matched by name, problem_solution here, takes the last branch.
QList<Beat> beatsFor(const QString &style, const Product &p)
{
    const QString item = p.title == u"Featured Product"_s ? u"this"_s : p.title;
    QList<Beat> beats;
    if (style == u"ugc_testimonial"_s) {
        beats = {{u"Honest Hook"_s, u"Okay, I did not expect %1 to change my mornings."_s.arg(item),
                  u"Selfie-style handheld shot, creator talking straight to camera in natural light."_s,
                  u"I DIDN'T EXPECT THIS"_s},
                 {u"The Before"_s, u"Before, everything I tried was fiddly and I kept giving up."_s,
                  u"Quick cuts of the old, frustrating routine, slightly desaturated."_s, u"THE OLD WAY"_s},
                 {u"First Try"_s, u"Then I tried %1 and it just worked the first time."_s.arg(item),
                  u"Close-up of hands unboxing and using the product for the first time."_s, u"FIRST TRY"_s},
                 {u"Real Results"_s, u"Two weeks in, I use it every single day."_s,
                  u"Day-in-the-life montage with the product in frame in each shot."_s, u"2 WEEKS LATER"_s}};
    } else if (style == u"feature_showcase"_s) {
        beats = {{u"Hero Reveal"_s, u"Meet %1."_s.arg(item),
                  u"Slow 360° product turn on a clean gradient backdrop with a rim light."_s, u"MEET %1"_s},
                 {u"Feature One"_s, u"Built for the way you actually use it, every day."_s,
                  u"Macro shot sweeping across the product's key detail."_s, u"BUILT FOR DAILY USE"_s},
                 {u"Feature Two"_s, u"Set up in seconds, with nothing to learn."_s,
                  u"Split screen: setup timer counting seconds beside the product."_s, u"SET UP IN SECONDS"_s},
                 {u"Feature Three"_s, u"Made to last, and designed to look good doing it."_s,
                  u"Lifestyle shot in a styled room, product centred."_s, u"MADE TO LAST"_s}};
    } else if (style == u"unboxing"_s) {
        beats = {{u"Box Tease"_s, u"You will want to see what is inside this box."_s,
                  u"Top-down shot of the sealed box, hands tapping the lid."_s, u"WAIT FOR IT"_s},
                 {u"The Reveal"_s, u"This is %1."_s.arg(item), u"Lid lifts in slow motion, product revealed."_s,
                  u"THE REVEAL"_s},
                 {u"First Look"_s, u"Look at the finish on this. It feels premium."_s,
                  u"Close-up pass over textures and details."_s, u"FIRST LOOK"_s},
                 {u"In Action"_s, u"And here it is doing its job, straight out of the box."_s,
                  u"The product in use right after unboxing."_s, u"STRAIGHT OUT OF THE BOX"_s}};
    } else {
        beats = {{u"Scroll-Stopping Hook"_s, u"Still putting up with this every single day?"_s,
                  u"Fast push-in on a frustrated face, bold colour contrast."_s, u"STOP SCROLLING"_s},
                 {u"The Problem"_s, u"The usual fix is slow, messy and never quite works."_s,
                  u"Handheld shots of the everyday problem, quick cuts."_s, u"SOUND FAMILIAR?"_s},
                 {u"The Solution"_s, u"%1 fixes it in seconds."_s.arg(item),
                  u"Hero product shot, smooth dolly in, bright clean light."_s, u"THE FIX"_s},
                 {u"Proof"_s, u"Rated %1 out of 5 by people who use it daily."_s.arg(p.rating, 0, 'f', 1),
                  u"Star rating and review snippets animating over product b-roll."_s,
                  u"★ %1 / 5"_s.arg(p.rating, 0, 'f', 1)}};
    }
    const QString brand = p.brand.isEmpty() ? QString() : u" from %1"_s.arg(p.brand);
    // One arg call fills both places, so a percent sign in the product name isn't read as a marker
    // for the brand.
    beats.append({u"Call to Action"_s, u"Get %1%2 today — tap the link before it sells out."_s.arg(item, brand),
                  u"Product with price tag, snap zoom out to end card with the shop link."_s,
                  p.price.isEmpty() ? u"SHOP NOW"_s : u"SHOP NOW · %1"_s.arg(p.price)});
    return beats;
}

// Seconds are padded to two digits: 65 gives "1:05" and 6 gives "0:06".
QString clockOf(int seconds)
{
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

// A missing value, or one that isn't text, becomes the first allowed entry; only text outside the
// list is refused with 422.
QString required(const QJsonObject &body, const QString &key, const QStringList &allowed)
{
    const auto value = body.value(key).toString(allowed.first());
    if (!allowed.contains(value))
        throw HttpError::unprocessable(u"%1 must be one of %2."_s.arg(key, allowed.join(u", "_s)));
    return value;
}

Draft productAd(ServerContext &context, RequestContext &request)
{
    const auto body = request.jsonObject();
    const auto address = creative_input::text(body, u"url"_s, 2048, true).trimmed();
    // Only read, never fetched: the stand-in works from the link's own words.
    if (!isWebLink(address))
        throw HttpError::unprocessable(u"url must be a product page link that starts with https://."_s);
    const QUrl url(address, QUrl::StrictMode);
    const auto platform = required(body, u"target_platform"_s, platforms);
    const auto style = required(body, u"ad_style"_s, adStyles);
    const auto durationValue = body.value(u"duration_seconds"_s);
    // A missing duration means 30. A fraction such as 15.5 turns into -1 and is refused by the
    // list check, and null is refused because it is neither a number nor missing.
    const int duration = durationValue.isUndefined() ? 30 : durationValue.toInt(-1);
    if (!durationValue.isDouble() && !durationValue.isUndefined())
        throw HttpError::unprocessable(u"duration_seconds must be 15, 30 or 60."_s);
    if (!durations.contains(duration))
        throw HttpError::unprocessable(u"duration_seconds must be 15, 30 or 60."_s);
    // The seller named in the ad is the linked shop's, never the user's own brand; the workspace
    // right is checked where the route is registered.

    const auto product = productOf(url);
    const auto beats = beatsFor(style, product);
    QList<picture::Order> pictures;
    // The product photo has to be the first order: the callback below reads link 0 as the
    // product's and link i + 1 as the one for scene i.
    pictures.append({u"product photo of "_s + product.title, picture::frameFor(u"1:1"_s, productImageWidth)});
    const QString aspect = platform == u"meta_ads"_s ? u"1:1"_s : u"9:16"_s;
    QJsonArray scenes;
    QStringList script;
    for (int i = 0; i < beats.size(); ++i) {
        // Multiplying before dividing puts the last end on the full duration: for 30 seconds the
        // scenes start at 0, 6, 12, 18 and 24, and the fifth ends at 30.
        const int from = duration * i / sceneCount;
        const int to = duration * (i + 1) / sceneCount;
        const auto &beat = beats[i];
        pictures.append({beat.visual + u" "_s + product.title, picture::frameFor(aspect, sceneImageWidth)});
        scenes.append(QJsonObject{{u"scene_number"_s, i + 1},
                                  {u"scene_name"_s, beat.name},
                                  {u"time_range"_s, u"%1 - %2"_s.arg(clockOf(from), clockOf(to))},
                                  {u"duration_seconds"_s, to - from},
                                  {u"voiceover"_s, beat.voiceover},
                                  {u"visual_direction"_s, beat.visual},
                                  {u"caption_overlay"_s, beat.caption}});
        script.append(beat.voiceover);
    }
    QJsonObject answer{
        {u"status"_s, u"success"_s},
        {u"source_url"_s, url.toString()},
        {u"target_platform"_s, platform},
        {u"ad_style"_s, style},
        {u"duration_seconds"_s, duration},
        {u"ad_title"_s, u"%1: The %2s Ad"_s.arg(product.title).arg(duration)},
        {u"music_recommendation"_s, style == u"ugc_testimonial"_s ? u"Warm Lo-Fi Acoustic"_s
                                                                   : u"Energetic Commercial Pop"_s},
        {u"full_script"_s, script.join(u"\n\n"_s)},
        {u"scenes"_s, scenes},
    };
    QJsonObject productJson{{u"title"_s, product.title}, {u"price"_s, product.price},
                            {u"rating"_s, product.rating}};
    if (!product.brand.isEmpty())
        productJson.insert(u"brand"_s, product.brand);
    // Runs once the pictures are stored. The lambda holds its own copies of the answer, because
    // the locals here are gone by then; a missing link becomes an empty string through `value`,
    // not an out-of-range read.
    return {pictures, [answer, productJson](const QStringList &links) mutable {
                auto productWithImage = productJson;
                productWithImage.insert(u"image_url"_s, links.value(0));
                answer.insert(u"product"_s, productWithImage);
                QJsonArray scenes = answer.value(u"scenes"_s).toArray();
                for (qsizetype i = 0; i < scenes.size(); ++i) {
                    auto scene = scenes.at(i).toObject();
                    scene.insert(u"visual_url"_s, links.value(i + 1));
                    scenes.replace(i, scene);
                }
                answer.insert(u"scenes"_s, scenes);
                return answer;
            }};
}

} // namespace

void registerProductVideoRoutes(Router &router, ServerContext &context)
{
    const BodyFields fields{field::name(u"workspace_id"_s), field::url(u"url"_s), field::name(u"target_platform"_s),
                            field::name(u"ad_style"_s), field::number(u"duration_seconds"_s)};
    router.post(u"/product-video/generate"_s, fields, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        // productAd runs to its end before the connection is taken over, so its 422 refusals are
        // thrown straight from this handler.
        return answerWhenPainted(context, request, productAd(context, request));
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));
}

} // namespace backend
