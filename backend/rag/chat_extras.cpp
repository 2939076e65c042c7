/*
 * Composes the assistant's chat replies: a slash command, or failing that the words of the
 * message, selects a fixed template, a written piece or a plain answer. composeRichReply is the
 * router. It tests its cases in a set order and the first match returns, so moving a test changes
 * which reply a message gets. Structured parts travel inside the Markdown as fenced JSON blocks
 * tagged brand_proposal, artifact or analytics_card. The analytics figures are computed from the
 * posts passed in, and nothing is kept between calls.
 */
#include "rag/chat_extras.h"

#include "generate/post_text.h"
#include "rag/chat_answer.h"

#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

// Wraps the object in a Markdown code fence whose language tag tells a reader which kind of object
// it holds. JSON writes a line break inside a value as an escape, so no text from a post or brand
// can start a line with backticks and close the fence early.
QString fenced(const QString &tag, const QJsonObject &object)
{
    // Indented JSON ends with a newline; trimming it keeps a blank line from appearing before the
    // closing fence.
    return u"```"_s + tag + u"\n"_s + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed()
        + u"\n```"_s;
}

// Matches substrings, not whole words, so "perform" is also found in "performance". The text must
// already be in lower case and the words must be written in lower case, because the comparison is
// case-sensitive.
bool mentions(const QString &lower, const QStringList &words)
{
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return lower.contains(w); });
}

// Cuts the command and one more character, the slash, off the front by length alone: "/hook cold
// brew" with command "hook" loses five characters and gives "cold brew". A bare command leaves
// nothing, and the fallback phrase keeps the templates readable.
QString topicOf(const QString &message, const QString &command)
{
    QString topic = message;
    if (!command.isEmpty())
        topic = topic.mid(command.size() + 1);
    topic = topic.trimmed();
    return topic.isEmpty() ? u"your brand"_s : topic;
}

QString who(const BrandContext &brand)
{
    return brand.name.isEmpty() ? u"your brand"_s : brand.name;
}

// Reads a count from the post itself and falls back to its platform_data object only when the top
// level holds no number. A top-level 0 is a number and wins over platform_data. A count found in
// neither place is 0, so sums need no check.
qint64 figure(const QJsonObject &post, const QString &key)
{
    const auto value = post.value(key);
    if (value.isDouble())
        return qint64(value.toDouble());
    return post.value(u"platform_data"_s).toObject().value(key).toInteger();
}

QString postTitle(const QJsonObject &post)
{
    // The text field is used only when content is missing or not a string. Whitespace is collapsed
    // before measuring; a title over 60 characters keeps 57 and gains three dots, so the result
    // never exceeds 60.
    const auto text = post.value(u"content"_s).toString(post.value(u"text"_s).toString()).simplified();
    return text.isEmpty() ? u"Post"_s : (text.size() > 60 ? text.left(57) + u"..."_s : text);
}

// Fills each field of the proposal from the brand first and from a substitute when that is empty,
// so none is left blank. The audience falls back to the niche and then to a general phrase.
QString brandProposalReply(const QString &base, const BrandContext &brand, const QList<Hit> &hits)
{
    QJsonObject proposal;
    proposal.insert(u"tone"_s, brand.tone.isEmpty() ? u"Confident, warm and practical"_s : brand.tone);
    proposal.insert(u"target_audience"_s,
                    brand.audience.isEmpty()
                        ? (brand.niche.isEmpty() ? u"Busy professionals who want practical ideas"_s
                                                 : u"People who care about %1"_s.arg(brand.niche))
                        : brand.audience);
    QString description = brand.description;
    // The first passage stands in for a missing description, flattened to one line and cut at 220
    // characters; the stock sentence is used only when there are no passages.
    if (description.isEmpty())
        description = hits.isEmpty() ? u"%1 shares practical, honest ideas its audience can use the same day."_s.arg(who(brand))
                                     : hits.first().chunk.text.simplified().left(220);
    proposal.insert(u"brand_description"_s, description);
    return base + u"\n\nHere is a brand profile that matches what I see. Apply it to keep every reply and draft consistent."_s
        + u"\n\n"_s + fenced(u"brand_proposal"_s, proposal);
}

using topic_phrase::Fit;

// A line that names a noun phrase (or a clause, for `About`) inside it, any other topic after a
// colon or as a sentence of its own.
QString lineFor(const topic_phrase::Topic &topic, Fit fit, const QString &narrow, const QString &any)
{
    // The narrow wording is listed ahead of the general one, which is there for topics that do not
    // have the shape asked for by `fit`.
    return topic_phrase::firstFitting(topic, {{fit, narrow}, {Fit::Any, any}});
}

// Builds five numbered hooks, each from a pair of wordings so that the sentence stays grammatical
// whether the topic is a noun phrase, a clause or something else.
QString seriesReply(const QString &request, const BrandContext &brand)
{
    // The qualified call matters: this one returns a parsed Topic, while the topicOf above takes
    // two arguments and returns plain text that still has to be parsed.
    const auto topic = post_text::topicOf(request);
    const QStringList angles = {
        lineFor(topic, Fit::About, u"The mistake nobody admits about {t}"_s, u"The mistake nobody admits: {tail}"_s),
        lineFor(topic, Fit::About, u"3 numbers that changed how we think about {t}"_s,
                u"3 numbers that changed how we think: {tail}"_s),
        lineFor(topic, Fit::Thing, u"What I would tell myself before starting with {t}"_s,
                u"What I would tell myself before starting: {tail}"_s),
        topic_phrase::fits(topic, Fit::About) ? topic_phrase::filled(topic, u"{title}, explained in 30 seconds"_s)
                                              : topic_phrase::titled(topic, u"explained in 30 seconds"_s),
        lineFor(topic, Fit::Thing, u"Stop doing this with {t}"_s, u"Stop doing this: {tail}"_s)};
    // The brand name goes in through arg() before the topic replaces its braces, so a "%1" typed
    // in the topic is not taken for a placeholder.
    QStringList out{lineFor(topic, Fit::Thing, u"Five hooks for {t} in the voice of %1:"_s.arg(who(brand)),
                            u"Five hooks in the voice of %1 for this topic: {tail}"_s.arg(who(brand)))};
    // The header that already ends in a colon introduces the list as it is; the one that ends in
    // the topic is closed like a sentence.
    if (!out.first().endsWith(u':'))
        out.first() = topic_phrase::closed(out.first());
    // The number is filled in first, then the angle and the tone in one arg() call. Chaining those
    // two instead would let a "%3" inside the topic swallow the tone.
    for (qsizetype i = 0; i < angles.size(); ++i)
        out << u"\n### Post %1\n%2 %3"_s.arg(i + 1).arg(topic_phrase::closed(angles[i]),
                                                       brand.tone.isEmpty() ? u"Open with a question."_s
                                                                            : u"Keep it %1."_s.arg(brand.tone));
    return out.join(u'\n');
}

QString scriptReply(const QString &request)
{
    const auto topic = post_text::topicOf(request);
    // All three lines go into a single arg() call, so percent signs in the topic are not read as
    // placeholders by a later substitution.
    return u"%1\n\n### Scene 1\n[Hook] \"%2\"\n"
           "[Visual] Close-up, quick cut to the product.\n\n### Scene 2\n[Visual] Three on-screen points, one per beat.\n"
           "%3\n\n### Scene 3\n[Visual] Face to camera.\n"
           "Call to action: follow for the next part."_s
        .arg(topic_phrase::closed(lineFor(topic, Fit::About, u"A 60-second script about {t}"_s, u"A 60-second script: {tail}"_s)),
             lineFor(topic, Fit::Thing, u"Most people get {t} wrong. Here is why."_s,
                     u"{lead} Most people get this wrong. Here is why."_s),
             lineFor(topic, Fit::About, u"Say the single idea that matters most about {t}."_s,
                     u"Say the single idea that matters most here."_s));
}

QString calendarReply(const QString &request)
{
    const auto topic = post_text::topicOf(request);
    return u"%1\n\n| Day | Platform | Topic |\n|---|---|---|\n"
           "| Monday | LinkedIn | Why it matters now |\n| Wednesday | Instagram | %2 |\n"
           "| Friday | Twitter | %3 |"_s
        .arg(topic_phrase::closed(lineFor(topic, Fit::About, u"Here is a week of content about {t}"_s,
                                          u"Here is a week of content on this: {tail}"_s)),
             lineFor(topic, Fit::Thing, u"Behind the scenes of {t}"_s, u"Behind the scenes"_s),
             lineFor(topic, Fit::About, u"One quick tip on {t}"_s, u"One quick tip"_s));
}

QString repurposeReply(const QString &request, const BrandContext &brand)
{
    const auto topic = post_text::topicOf(request);
    // Each item carries a lower-case platform key beside its display title; the title says "X"
    // where the key says "twitter".
    QJsonArray items{
        QJsonObject{{u"title"_s, u"LinkedIn post"_s}, {u"platform"_s, u"linkedin"_s},
                    {u"content"_s, lineFor(topic, Fit::About,
                                           u"What we learned about {t} — and what %1 does differently. Three lessons inside."_s.arg(who(brand)),
                                           u"{lead} What we learned, and what %1 does differently. Three lessons inside."_s.arg(who(brand)))}},
        QJsonObject{{u"title"_s, u"X thread opener"_s}, {u"platform"_s, u"twitter"_s},
                    {u"content"_s, lineFor(topic, Fit::Thing, u"{title} in one thread. Save this for later."_s,
                                           u"{lead} The whole story in one thread. Save this for later."_s)}},
        QJsonObject{{u"title"_s, u"Instagram caption"_s}, {u"platform"_s, u"instagram"_s},
                    {u"content"_s, lineFor(topic, Fit::Thing, u"Swipe to see {t} from a new angle. Which slide is yours?"_s,
                                           u"{lead} Swipe to see it from a new angle. Which slide is yours?"_s)}},
    };
    const QJsonObject artifact{
        {u"title"_s, topic_phrase::filled(topic, u"Omnichannel Matrix: {title}"_s)}, {u"type"_s, u"social_posts"_s},
        {u"content"_s, topic_phrase::closed(lineFor(topic, Fit::About, u"One idea about {t}, shaped for three platforms"_s,
                                                    u"One idea, shaped for three platforms: {tail}"_s))},
        {u"items"_s, items}};
    return topic_phrase::closed(lineFor(topic, Fit::Thing, u"I turned {t} into posts for LinkedIn, X and Instagram"_s,
                                        u"I turned this into posts for LinkedIn, X and Instagram: {tail}"_s))
        + u"\n\n"_s + fenced(u"artifact"_s, artifact);
}

} // namespace

// Makes one pass over the posts to gather totals, then ranks the published ones. Scheduled posts
// are only counted, and any other status is ignored. With no posts it still returns a full card
// with zero figures.
QJsonObject analyticsCardOf(const QJsonArray &posts)
{
    qint64 published = 0, scheduled = 0, impressions = 0, engagement = 0;
    QMap<QString, std::pair<qint64, qint64>> byPlatform;   // impressions, posts
    QList<QJsonObject> done;
    for (const auto &value : posts) {
        const auto post = value.toObject();
        const auto status = post.value(u"status"_s).toString();
        if (status == u"scheduled"_s)
            ++scheduled;
        if (status != u"published"_s)
            continue;
        ++published;
        done << post;
        const qint64 seen = figure(post, u"impressions"_s);
        impressions += seen;
        engagement += figure(post, u"likes"_s) + figure(post, u"comments"_s) + figure(post, u"shares"_s);
        // The lower-cased key merges "LinkedIn" and "linkedin" into one row. A platform seen for
        // the first time starts at zero for both numbers, and the map's key order makes the
        // breakdown alphabetical.
        auto &entry = byPlatform[post.value(u"platform"_s).toString().toLower()];
        entry.first += seen;
        entry.second += 1;
    }
    // A stable sort keeps posts with equal impressions in the order they came in, so the top three
    // do not shift between calls.
    std::stable_sort(done.begin(), done.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return figure(a, u"impressions"_s) > figure(b, u"impressions"_s);
    });
    // 50 interactions on 2000 impressions give 2.5, shown as "2.5%" with trend "up". The threshold
    // below tests the unrounded rate, so 1.96 is displayed as "2.0%" but still counts as "flat".
    // Zero impressions give 0 rather than a division by zero.
    const double rate = impressions > 0 ? 100.0 * double(engagement) / double(impressions) : 0;
    QJsonArray metrics{
        QJsonObject{{u"label"_s, u"Published posts"_s}, {u"value"_s, published}},
        QJsonObject{{u"label"_s, u"Impressions"_s}, {u"value"_s, impressions}},
        QJsonObject{{u"label"_s, u"Engagement rate"_s}, {u"value"_s, u"%1%"_s.arg(rate, 0, 'f', 1)},
                    {u"trend"_s, rate >= 2 ? u"up"_s : u"flat"_s}, {u"change"_s, rate >= 2 ? u"healthy"_s : u"room to grow"_s}},
        QJsonObject{{u"label"_s, u"Scheduled"_s}, {u"value"_s, scheduled}},
    };
    QJsonArray breakdown;
    for (auto it = byPlatform.cbegin(); it != byPlatform.cend(); ++it)
        breakdown.append(QJsonObject{{u"platform"_s, it.key()}, {u"impressions"_s, it->first}, {u"posts"_s, it->second},
                                     {u"percentage"_s, impressions > 0 ? 100.0 * double(it->first) / double(impressions) : 0.0}});
    QJsonArray top;
    // The bound is the smaller of three and the number of published posts, so a short list is
    // never read past its end.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, done.size()); ++i) {
        const auto &post = done[i];
        const qint64 seen = figure(post, u"impressions"_s);
        const qint64 acts = figure(post, u"likes"_s) + figure(post, u"comments"_s) + figure(post, u"shares"_s);
        top.append(QJsonObject{{u"title"_s, postTitle(post)}, {u"platform"_s, post.value(u"platform"_s).toString()},
                               {u"impressions"_s, seen}, {u"likes"_s, figure(post, u"likes"_s)},
                               {u"comments"_s, figure(post, u"comments"_s)}, {u"shares"_s, figure(post, u"shares"_s)},
                               {u"engagement_rate"_s, u"%1%"_s.arg(seen > 0 ? 100.0 * double(acts) / double(seen) : 0.0, 0, 'f', 1)}});
    }
    return QJsonObject{
        {u"title"_s, u"Workspace Performance"_s},
        {u"timeframe"_s, u"All published posts"_s},
        {u"summary"_s, published == 0 ? u"Nothing is published yet, so there is nothing to measure. Schedule a first post."_s
                                      : u"%1 published posts reached %2 impressions."_s.arg(published).arg(impressions)},
        {u"metrics"_s, metrics},
        {u"platform_breakdown"_s, breakdown},
        {u"top_posts"_s, top},
        {u"follow_up_suggestions"_s, QJsonArray{u"What should I post next?"_s, u"Which post performed best and why?"_s}},
    };
}

// Commands are compared exactly, and wording is examined only when there is no command, so
// "/summary" on a text mentioning metrics stays a summary. An unrecognised command ends in the
// plain answer. Template replies pass through applyInstruction here, while composeWriting and
// composeAnswer receive the instruction themselves.
QString composeRichReply(const QString &message, const QString &command, const QList<Hit> &hits,
                         const BrandContext &brand, const QJsonArray &posts, const QString &instruction)
{
    const QString lower = message.toLower();
    const QString topic = topicOf(message, command);
    if (command == u"hook"_s)
        return applyInstruction(seriesReply(topic, brand), instruction);
    if (command == u"script"_s || (command.isEmpty() && mentions(lower, {u"video script"_s, u"reel script"_s})))
        return applyInstruction(scriptReply(topic), instruction);
    if (command == u"repurpose"_s)
        return applyInstruction(repurposeReply(topic, brand), instruction);
    // Scripts and calendars are tested before writingAskIn, so a message asking to write a video
    // script gets the scene template and not an article.
    if (command.isEmpty() && mentions(lower, {u"content calendar"_s, u"content plan"_s, u"plan my week"_s}))
        return applyInstruction(calendarReply(topic), instruction);
    // Articles, lists and rewrites return at once. A question about a brand fact goes on, since it
    // may still earn a brand proposal below.
    const auto ask = command.isEmpty() ? writingAskIn(message) : std::nullopt;
    if (ask && ask->kind != WritingAsk::Kind::BrandFact)
        return composeWriting(*ask, hits, brand, instruction);

    const QString base = ask ? composeWriting(*ask, hits, brand, instruction) : composeAnswer(message, hits, brand, instruction);
    if (command == u"audit"_s
        || (command.isEmpty() && mentions(lower, {u"brand voice"_s, u"brand profile"_s, u"my audience"_s, u"tone of voice"_s})))
        return brandProposalReply(base, brand, hits);
    // A brand fact that did not ask for the profile stops here, so a word such as "engagement" in
    // it does not add an analytics card.
    if (ask)
        return base;
    if (command.isEmpty()
        && mentions(lower, {u"perform"_s, u"analytics"_s, u"how am i doing"_s, u"engagement"_s, u"best post"_s, u"metrics"_s}))
        return base + u"\n\nHere are the figures of your published posts.\n\n"_s
            + fenced(u"analytics_card"_s, analyticsCardOf(posts));
    if (command == u"faq"_s) {
        // The empty second entry becomes a blank line between the answer and the first question
        // when the list is joined.
        QStringList out{base, QString()};
        for (int i = 1; i <= 5; ++i)
            out << u"**Q%1. What should I know about %2?**\nA short, honest answer in the voice of %3."_s.arg(i).arg(topic, who(brand));
        return applyInstruction(out.join(u"\n"_s), instruction);
    }
    if (command == u"summary"_s)
        return u"## Executive brief\n\n"_s + base;
    return base;
}

} // namespace backend::rag
