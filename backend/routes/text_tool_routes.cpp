/*
 * Writes scripts, ideas, descriptions, hashtags, hooks, titles and editing plans from fixed
 * patterns filled with the user's topic and the workspace's brand. Each row of kTools becomes a
 * job kind and a POST route. The route checks the body, adds the workspace to it and starts a job
 * with the result as input; when the job finishes, the row's builders turn that input into the
 * text and its variants. Repurposing uses the same body and checks but answers at once, without a
 * job. The input object is the one thing passed between these steps, so its keys must agree
 * everywhere.
 */
#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/project_store.h"
#include "store/workspace_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using std::chrono::milliseconds;

// Bounds the long fields of the request body: prompt, idea, topic, script and keywords.
constexpr qsizetype maxInputLength = 20'000;
// An upper bound on what may be asked for; a tool with fewer lines or texts gives fewer variants.
constexpr int maxVariants = 5;
constexpr int minHashtags = 5;
constexpr int maxHashtags = 100;
// Ten hours, the longest duration inputOf accepts.
constexpr double maxDurationMinutes = 600;

// What a text is written for: the brand of the request's workspace, with the fields the
// request itself carries taking precedence.
struct Context {
    // The name and the tone come from the workspace alone; the four other fields can be overridden
    // by the request.
    QString brandName;
    QString niche;
    QString tone;
    QString audience;
    QString description;
    QString links;
};

// Blanks count as empty, so a field of spaces does not hide the brand's value. Whichever is chosen
// comes back trimmed.
QString firstNonEmpty(const QString &a, const QString &b)
{
    return a.trimmed().isEmpty() ? b.trimmed() : a.trimmed();
}

// Reads the "workspace" object that inputOf placed in the input, not the store, so a finished job
// uses the brand as it was when the request came in. Without a workspace the lookups work on an
// empty object and the request's own fields stand alone.
Context contextOf(const QJsonObject &input)
{
    const auto workspace = input.value(u"workspace"_s).toObject();
    const auto brand = post_text::Brand::fromWorkspace(workspace);
    return {brand.name,
            firstNonEmpty(input.value(u"niche"_s).toString(), brand.niche),
            brand.tone,
            firstNonEmpty(input.value(u"audience"_s).toString(), brand.audience),
            firstNonEmpty(input.value(u"description"_s).toString(), workspace.value(u"brand_description"_s).toString()),
            firstNonEmpty(input.value(u"links"_s).toString(), workspace.value(u"links"_s).toString())};
}

// Unlike firstNonEmpty, this gives the fallback back exactly as it was passed.
QString orElse(const QString &text, const QString &fallback)
{
    return text.trimmed().isEmpty() ? fallback : text.trimmed();
}

// A short form of the user's words for headings and lines.
QString gist(const QString &text, int words = 8)
{
    // Line breaks and runs of blanks become single spaces first, so the result is one line. With
    // words = 2, "one two three" gives "one two…", while "one two" stays without the ellipsis.
    const auto parts = text.simplified().split(u' ', Qt::SkipEmptyParts);
    QString joined = parts.mid(0, words).join(u' ');
    if (parts.size() > words)
        joined += u"…"_s;
    return joined;
}

// Keeps the sentences readable when no audience is known: "what nobody tells your audience".
QString audienceLine(const Context &c)
{
    return c.audience.isEmpty() ? u"your audience"_s : c.audience;
}

QString nicheLine(const Context &c)
{
    return c.niche.isEmpty() ? u"your niche"_s : c.niche;
}

// ---- the texts of each tool

using topic_phrase::Fit;

// The lines that mention the topic offer two patterns: one with {t} in the middle of a sentence,
// and a Fit::Any one that avoids {t} for topics that would not read well there. The %1 parts are
// filled in before topic_phrase receives the pattern.
QString scriptText(const QJsonObject &in)
{
    const auto c = contextOf(in);
    const auto platform = orElse(in.value(u"platform"_s).toString(), u"any platform"_s);
    const auto kind = orElse(in.value(u"content_type"_s).toString(), u"video"_s);
    // An absent duration counts as 10. inputOf allows 0, so the result is raised to at least 1:
    // 0.4 rounds to 0 and becomes 1, 2.5 rounds to 3.
    const int minutes = qMax(1, int(std::lround(in.value(u"duration"_s).toDouble(10))));
    // What the script is about, not the request that asked for it.
    const auto topic = post_text::topicOf(in.value(u"prompt"_s).toString());
    // Ends in a comma and a space because the topic part is appended to it, as in "In the next 1
    // minute of this video for any platform, ". The minutes go in first; the second call then
    // fills %2 to %4 in one pass, so user text is not searched for markers.
    const auto intro = u"In the next %1 minute%2 of this %3 for %4, "_s.arg(minutes)
                           .arg(minutes == 1 ? u""_s : u"s"_s, kind.toLower(), platform);
    QStringList out;
    out << u"## Hook (0-5 sec):"_s
        << topic_phrase::firstFitting(
               topic, {{Fit::About, u"Stop scrolling if you care about {t} — here is what nobody tells %1."_s.arg(audienceLine(c))},
                       {Fit::Any, u"{lead} Here is what nobody tells %1."_s.arg(audienceLine(c))}})
        << QString()
        << u"## Intro:"_s
        << topic_phrase::closed(topic_phrase::firstFitting(
               topic, {{Fit::About, intro + u"we cover {t}"_s}, {Fit::Any, intro + u"we dig into this: {tail}"_s}}))
        << QString() << u"## Main Points:"_s
        << u"1. Why this matters in %1 right now"_s.arg(nicheLine(c))
        << u"2. The one mistake most creators make with it"_s
        << u"3. A simple routine you can start today"_s << QString() << u"## Call to Action:"_s
        << u"- Follow for more on %1"_s.arg(nicheLine(c)) << u"- Comment your biggest question below"_s;
    if (!c.brandName.isEmpty())
        out << QString() << u"Brought to you by %1."_s.arg(c.brandName);
    if (!c.links.isEmpty())
        out << u"Links: %1"_s.arg(c.links);
    return out.join(u'\n');
}

// The lines carry their own numbers, unlike those of hookLines and titleLines, so ideasText only
// joins them and the variants show the number too.
QStringList ideaList(const QJsonObject &in)
{
    const auto c = contextOf(in);
    // The prompt may be blank here, because this tool's required key is content_type. The topic
    // then comes from the niche, or from "your niche" if there is none.
    const auto topic = post_text::topicOf(orElse(in.value(u"prompt"_s).toString(), nicheLine(c)));
    const auto kind = in.value(u"content_type"_s).toString().toLower();
    // For the ideas that use Fit::About; the second one needs the narrower Fit::Thing and calls
    // firstFitting itself.
    const auto idea = [&topic](const QString &about, const QString &any) {
        return topic_phrase::firstFitting(topic, {{Fit::About, about}, {Fit::Any, any}});
    };
    return {u"1. "_s + idea(u"5 myths %1 still believe about {t}"_s.arg(audienceLine(c)),
                           u"5 myths %1 still believe: {tail}"_s.arg(audienceLine(c))),
            u"2. "_s + topic_phrase::firstFitting(topic, {{Fit::Thing, u"I tried {t} for 30 days — here is what happened"_s},
                                                          {Fit::Any, u"30 days, one experiment: {tail}"_s}}),
            u"3. "_s + idea(u"The beginner's %1 guide to {t}"_s.arg(kind), u"The beginner's %1 guide: {tail}"_s.arg(kind)),
            u"4. "_s + idea(u"What nobody tells you about {t} in %1"_s.arg(nicheLine(c)),
                           u"What nobody tells you in %1: {tail}"_s.arg(nicheLine(c))),
            u"5. %1 tools that changed how I work"_s.arg(u"3"_s)};
}

QString ideasText(const QJsonObject &in)
{
    return u"## %1 Ideas:\n"_s.arg(in.value(u"content_type"_s).toString()) + ideaList(in).join(u'\n');
}

// The heading has to stay the first line of the result, since descriptionVariants cuts it off at
// the first line break and reuses it.
QString descriptionText(const QJsonObject &in)
{
    const auto c = contextOf(in);
    const auto post = in.value(u"prompt"_s).toString().trimmed();
    const auto topic = post_text::topicOf(post);
    // Tags are drawn from the whole post and the brand's fields, not from the shortened topic,
    // with 4 as the limit.
    const auto tags = post_text::hashtags(post, {c.brandName, c.niche, c.tone, c.audience}, 4);
    const auto kind = orElse(in.value(u"content_type"_s).toString(), u"post"_s).toLower();
    QStringList out{topic_phrase::closed(topic_phrase::titled(topic, u"everything you need to know"_s)), QString(),
                    topic_phrase::firstFitting(
                        topic, {{Fit::About, u"In this %1 we walk through {t} step by step, so you can put it to work today."_s.arg(kind)},
                                {Fit::Any, u"In this %1 we walk through it step by step, so you can put it to work today."_s.arg(kind)}}),
                    QString(), u"👉 Save this for later and share it with someone who needs it."_s};
    if (!tags.isEmpty())
        out << QString() << tags.join(u' ');
    return out.join(u'\n');
}

// As many tags as the words have nouns for, up to the count: no filler to make up the number.
QString hashtagText(const QJsonObject &in)
{
    const auto c = contextOf(in);
    // Twenty is the limit when the request gives no count; inputOf has already refused numbers
    // outside 5 to 100.
    const int count = in.value(u"count"_s).toInt(20);
    return post_text::hashtags(in.value(u"prompt"_s).toString(), {c.brandName, c.niche, c.tone, c.audience}, count)
        .join(u' ');
}

QStringList hookLines(const QJsonObject &in)
{
    const auto c = contextOf(in);
    // The topic, not the user's whole request pasted into every line.
    const auto topic = post_text::topicOf(in.value(u"idea"_s).toString());
    // Both patterns go through closed, so a hook ends in the same manner whichever one was chosen.
    const auto hook = [&topic](Fit fit, const QString &narrow, const QString &any) {
        return topic_phrase::closed(topic_phrase::firstFitting(topic, {{fit, narrow}, {Fit::Any, any}}));
    };
    return {hook(Fit::About, u"Nobody is talking about {t} — and that is a mistake."_s,
                 u"Nobody is talking about this, and that is a mistake: {tail}"_s),
            hook(Fit::Thing, u"What if everything you knew about {t} was wrong?"_s,
                 u"What if everything you knew was wrong? {lead}"_s),
            hook(Fit::Thing, u"Last year I almost quit. Then {t} changed everything."_s,
                 u"Last year I almost quit. Then this changed everything: {tail}"_s),
            hook(Fit::Thing, u"9 out of 10 %1 get {t} wrong."_s.arg(audienceLine(c)),
                 u"9 out of 10 %1 get this wrong: {tail}"_s.arg(audienceLine(c))),
            hook(Fit::Thing, u"If you have ever struggled with {t}, this is for you."_s,
                 u"This one is for anyone who has ever struggled: {tail}"_s)};
}

// Numbers are added here and not in hookLines, which hookVariants also uses, so the variants stay
// free of them.
QString hooksText(const QJsonObject &in)
{
    QStringList out{u"## Hooks:"_s};
    int n = 1;
    for (const auto &line : hookLines(in))
        out << u"%1. %2"_s.arg(n++).arg(line);
    return out.join(u'\n');
}

// Five titles, in an order that titleVariants relies on when it pairs them with style names.
// Keywords are added to the first and the last only: "tips, tricks" gives the ending " | tips,
// tricks", and blank keywords add nothing.
QStringList titleLines(const QJsonObject &in)
{
    const auto topic = post_text::topicOf(in.value(u"topic"_s).toString());
    const auto keywords = in.value(u"keywords"_s).toString().simplified();
    const auto tail = keywords.isEmpty() ? QString() : u" | "_s + keywords;
    // Differs from the hooks' helper: when the topic does not fit the pattern, the shorter wording
    // is handed to titled together with the topic, so it contains no placeholder of its own.
    const auto title = [&topic](Fit fit, const QString &narrow, const QString &rest) {
        return topic_phrase::fits(topic, fit) ? topic_phrase::filled(topic, narrow) : topic_phrase::titled(topic, rest);
    };
    return {title(Fit::Thing, u"I Tried {t} So You Don't Have To"_s, u"I Tried It So You Don't Have To"_s) + tail,
            title(Fit::Thing, u"7 Things About {t} Nobody Tells You"_s, u"7 Things Nobody Tells You"_s),
            title(Fit::Thing, u"How to Master {t} in 10 Minutes"_s, u"Master It in 10 Minutes"_s),
            title(Fit::Thing, u"Stop Doing {t} Like This"_s, u"Stop Doing It Like This"_s),
            topic_phrase::titled(topic, u"The Complete Guide"_s) + tail};
}

QString titlesText(const QJsonObject &in)
{
    QStringList out{u"## Titles:"_s};
    int n = 1;
    for (const auto &line : titleLines(in))
        out << u"%1. %2"_s.arg(n++).arg(line);
    return out.join(u'\n');
}

QString editingText(const QJsonObject &in)
{
    const auto script = in.value(u"script"_s).toString();
    const auto style = orElse(in.value(u"style"_s).toString(), u"General"_s);
    // A run of line breaks counts as one, so Windows line ends and empty lines do not produce
    // extra cuts.
    const auto lines = script.split(QRegularExpression(u"[\\r\\n]+"_s), Qt::SkipEmptyParts);
    QStringList out{u"## Editing Roadmap (%1):"_s.arg(style), QString(), u"## Cut List:"_s};
    int n = 1;
    // At most six lines of the script become cuts, each quoted by its first six words, so a long
    // script does not make an endless list.
    for (const auto &line : lines.mid(0, 6))
        out << u"%1. Cut on \"%2\" — keep it under 4 seconds"_s.arg(n++).arg(gist(line, 6));
    out << QString() << u"## B-Roll:"_s << u"- Close-ups that show %1"_s.arg(gist(script, 5))
        << u"- Cutaways every 6 to 8 seconds to hold attention"_s << QString() << u"## Music:"_s
        << (style.contains(u"Cinematic"_s) ? u"- A slow orchestral build under the narration"_s
                                           : u"- An upbeat, low-key track ducked under the voice"_s)
        << QString() << u"## Transitions:"_s << u"- Hard cuts on the beat; one whip pan into the final section"_s;
    return out.join(u'\n');
}

// The platform is compared in lower case, so "TikTok" and "tiktok" are the same. Any other name
// falls through to the general text at the end instead of being refused.
QString repurposeText(const QJsonObject &in)
{
    const auto script = in.value(u"script"_s).toString();
    const auto platform = in.value(u"platform"_s).toString();
    // Fourteen words of the script stand for it in each text but TikTok's, whose line has room
    // made by taking eight.
    const auto gistText = gist(script, 14);
    const auto lower = platform.toLower();
    if (lower == u"twitter")
        return u"1/ %1\n\n2/ Here is the short version, in three steps.\n\n3/ Follow for more threads like this."_s.arg(gistText);
    if (lower == u"linkedin")
        return u"%1\n\nThree lessons I keep coming back to:\n\n- Start small\n- Stay consistent\n- Share what you learn\n\nWhat would you add?"_s.arg(gistText);
    if (lower == u"instagram")
        return u"%1 ✨\n\nSwipe through for the full breakdown 👉\n\n#creators #tips"_s.arg(gistText);
    if (lower == u"tiktok")
        return u"POV: you finally understand %1\n\n#fyp #learnontiktok"_s.arg(gist(script, 8));
    if (lower == u"youtube")
        return u"%1\n\nIn this video we break it down step by step. Subscribe for more."_s.arg(gistText);
    return u"%1\n\nTell us what you think in the comments."_s.arg(gistText);
}

// The variants of a list of lines, in the styles the tools name.
QJsonArray variantsOf(const QStringList &lines, int count, const QStringList &styles)
{
    // Gives the smaller of count and the number of lines, and an empty array for a count of 0.
    // Styles start over when they run out: with three styles, the fourth line gets the first
    // again. The styles list must not be empty if there are lines, as its size is the divisor.
    QJsonArray variants;
    for (int i = 0; i < count && i < lines.size(); ++i)
        variants.append(QJsonObject{{u"text"_s, lines.at(i)}, {u"style"_s, styles.value(i % styles.size())}});
    return variants;
}

// Zero when the request has none, which means the text alone; inputOf has limited it to 5.
int variantCount(const QJsonObject &in)
{
    return in.value(u"variant_count"_s).toInt(0);
}

using Builder = QString (*)(const QJsonObject &);
using VariantBuilder = QJsonArray (*)(const QJsonObject &);

// One text tool as a row of literals. The registration loop turns the names into strings and
// copies the function pointers into the job's finish step.
struct Tool {
    const char16_t *path;
    // Names both the job kind and the jobs started for it, so the two cannot drift apart.
    const char16_t *feature;
    const char16_t *mainKey;     // the input that must not be blank
    const char16_t *stageName;
    Builder text;
    VariantBuilder variants;     // none: the text alone
    const char16_t *historyType; // the kind the History lists it under
};

QJsonArray ideaVariants(const QJsonObject &in)
{
    return variantsOf(ideaList(in), variantCount(in), {u"Educational"_s, u"Story"_s, u"Trend"_s});
}

// The first variant is the full text itself; the other two are built around its heading. Three is
// therefore the most this tool gives, even if five are asked for.
QJsonArray descriptionVariants(const QJsonObject &in)
{
    const auto text = descriptionText(in);
    const auto first = text.section(u'\n', 0, 0);
    return variantsOf({text, first + u"\n\nFull breakdown inside. 👇"_s, u"Quick read: "_s + first}, variantCount(in),
                      {u"SEO"_s, u"Short"_s, u"Casual"_s});
}

// Splits the finished tag line back into tags and offers it whole, halved and cut to five.
QJsonArray hashtagVariants(const QJsonObject &in)
{
    const auto all = hashtagText(in).split(u' ');
    // A topic of few nouns gives one set, not the same tags three times over.
    QStringList sets;
    QStringList styles;
    const QStringList kinds = {u"Broad"_s, u"Focused"_s, u"Niche"_s};
    // Twenty tags give cuts of 20, 10 and 5. Ten give 10, 5 and 5, so the last repeats and is
    // dropped below. With three tags all cuts are the same and one set remains.
    const QStringList cuts = {all.join(u' '), all.mid(0, qMax(3, int(all.size()) / 2)).join(u' '), all.mid(0, 5).join(u' ')};
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        if (!sets.contains(cuts.at(i))) {
            sets.append(cuts.at(i));
            // Grows in step with sets, so a dropped cut takes its style name with it and the rest
            // still match by position.
            styles.append(kinds.at(i));
        }
    }
    return variantsOf(sets, variantCount(in), styles);
}

QJsonArray hookVariants(const QJsonObject &in)
{
    return variantsOf(hookLines(in), variantCount(in), {u"Bold"_s, u"Question"_s, u"Story"_s});
}

QJsonArray titleVariants(const QJsonObject &in)
{
    return variantsOf(titleLines(in), variantCount(in), {u"Curiosity"_s, u"Listicle"_s, u"How-To"_s});
}

// A null variant builder means that variant_count has no effect for that tool, as with scripts and
// editing plans. The required key differs by row and must be one that textToolBody lists.
const Tool kTools[] = {
    {u"/generate/script", u"generate_script", u"prompt", u"Drafting the script", scriptText, nullptr, u"script"},
    {u"/generate/ideas", u"content_ideas", u"content_type", u"Brainstorming ideas", ideasText, ideaVariants, u"ideas"},
    {u"/generate/description", u"generate_description", u"prompt", u"Writing the description", descriptionText,
     descriptionVariants, u"description"},
    {u"/generate/hashtags", u"generate_hashtags", u"prompt", u"Ranking hashtags", hashtagText, hashtagVariants,
     u"hashtags"},
    {u"/generate/hooks", u"hook_gen", u"idea", u"Writing hooks", hooksText, hookVariants, u"hooks"},
    {u"/generate/title", u"generate_title", u"topic", u"Writing titles", titlesText, titleVariants, u"title"},
    {u"/generate/editing", u"edit_guide", u"script", u"Planning the edit", editingText, nullptr, u"editing"},
};

// The three durations add up to 4300 ms; only the wording of the middle stage differs between
// tools.
QList<jobs::Stage> textStages(const QString &working)
{
    return {{u"queued"_s, u"Queued"_s, milliseconds{300}},
            {u"writing"_s, working, milliseconds{2500}},
            {u"polishing"_s, u"Polishing"_s, milliseconds{1500}}};
}

// Every key a text tool may send; each stays within its size.
BodyFields textToolBody()
{
    // The same body serves every route here, so a tool may be sent keys it does not read. None is
    // marked as required, because which one is needed depends on the tool; inputOf checks that.
    return BodyFields{field::name(u"workspace_id"_s),   field::text(u"prompt"_s, maxInputLength),
                      field::text(u"idea"_s, maxInputLength), field::text(u"topic"_s, maxInputLength),
                      field::text(u"script"_s, maxInputLength), field::text(u"keywords"_s, maxInputLength),
                      field::name(u"language"_s),       field::name(u"platform"_s),
                      field::name(u"content_type"_s),   field::name(u"general_platform"_s),
                      field::name(u"style"_s),          field::name(u"model"_s),
                      field::name(u"country"_s),        field::text(u"niche"_s),
                      field::text(u"audience"_s),       field::text(u"description"_s),
                      field::text(u"links"_s),          field::number(u"duration"_s),
                      field::number(u"count"_s),        field::number(u"variant_count"_s)};
}

// The input key naming the user whose History the finished job goes to.
const QString historyUidKey = u"history_uid"_s;

// A History entry as the studio files one.
QJsonObject historyEntryOf(const QJsonObject &input, const QString &mainKey, const QJsonValue &result)
{
    // The prompt of an entry is whatever the tool's required key held, so for the ideas tool it is
    // the content type.
    QJsonObject entry{{u"prompt"_s, input.value(mainKey).toString()}, {u"result"_s, result.toString()}};
    // Absent and null keys are left out of the entry instead of being stored as null.
    for (const auto &key : {u"language"_s, u"platform"_s, u"content_type"_s, u"duration"_s}) {
        if (input.contains(key) && !input.value(key).isNull())
            entry.insert(key, input.value(key));
    }
    return entry;
}

// The request as the job's input: its own keys, checked, and the workspace it names.
QJsonObject inputOf(ServerContext &context, RequestContext &request, const QString &mainKey)
{
    // The cheap checks on the body come first, and the workspace is read from the database only
    // once they have passed.
    auto input = request.jsonObject();
    if (input.value(mainKey).toString().trimmed().isEmpty())
        throw HttpError::unprocessable(u"%1 must not be empty."_s.arg(mainKey));
    // Checks the range only, so a duration of 2.5 passes. Absent and null mean that the builder's
    // default applies.
    const auto whole = [&input](const QString &key, double low, double high) {
        if (!input.contains(key) || input.value(key).isNull())
            return;
        // A value that is not a number becomes NaN, which fails both comparisons and is therefore
        // refused. Written as "value < low || value > high", the test below would let NaN through.
        const double value = input.value(key).toDouble(std::nan(""));
        if (!(value >= low && value <= high))
            throw HttpError::unprocessable(u"%1 must be a number from %2 to %3."_s.arg(key).arg(low).arg(high));
    };
    whole(u"variant_count"_s, 0, maxVariants);
    whole(u"count"_s, minHashtags, maxHashtags);
    whole(u"duration"_s, 0, maxDurationMinutes);
    const auto workspaceId = input.value(u"workspace_id"_s).toString();
    if (!workspaceId.isEmpty())
        input.insert(u"workspace"_s, WorkspaceStore(context.database).getFor(workspaceId, request.user().uid));
    return input;
}

} // namespace

// For each tool the job kind is registered before the route that starts such jobs. The context is
// held by reference in the handlers and must outlive the router.
void registerTextToolRoutes(Router &router, ServerContext &context)
{
    const BodyFields body = textToolBody();
    for (const Tool &tool : kTools) {
        // The lambdas below run long after the loop has ended, so they capture these locals by
        // value.
        const QString feature = QString::fromUtf16(tool.feature);
        const QString mainKey = QString::fromUtf16(tool.mainKey);
        const Builder text = tool.text;
        const VariantBuilder variants = tool.variants;
        const QString historyType = QString::fromUtf16(tool.historyType);
        // The finish step is given a context of its own as a parameter, which hides the outer one;
        // it captures nothing by reference.
        jobs::JobEngine::registerKind(
            feature, jobs::Kind{.stages = textStages(QString::fromUtf16(tool.stageName)),
                                .finish = [text, variants, mainKey, historyType](ServerContext &context, const QJsonObject &job,
                                                                                 const QJsonValue &) {
                                    const auto input = job.value(u"input"_s).toObject();
                                    // The text is made here, at the end of the job, from the input
                                    // alone.
                                    jobs::Outcome outcome{.result = text(input)};
                                    // The studio files what it asked for in the History itself; an
                                    // agent's job is filed here.
                                    if (const auto uid = input.value(historyUidKey).toString(); !uid.isEmpty())
                                        GenerationStore(context.database)
                                            .save(uid, historyType, historyEntryOf(input, mainKey, outcome.result),
                                                  context.clock.now());
                                    // What the job was asked, so that a later reader records it.
                                    auto request = input;
                                    // The workspace and the History user were added by the server.
                                    // Taking both out leaves the fields the caller sent.
                                    request.remove(u"workspace"_s);
                                    request.remove(historyUidKey);
                                    outcome.meta.insert(u"request"_s, request);
                                    // Needs both a builder and a count above 0; otherwise the
                                    // "variants" key is absent, not an empty array.
                                    if (variants && variantCount(input) > 0)
                                        outcome.meta.insert(u"variants"_s, variants(input));
                                    return outcome;
                                }});
        router.post(QString::fromUtf16(tool.path), body, withWorkspaceRight(context.database, Need::Read, [&context, feature, mainKey](RequestContext &request) {
            auto input = inputOf(context, request, mainKey);
            // Twelve words can still be very long, so the title is also cut at 120 characters.
            const auto title = gist(input.value(mainKey).toString(), 12).left(120);
            const auto &user = request.user();
            const auto appId = user.claims.value(u"developer_app_id"_s).toString();
            // Incognito keeps it out of the History, as the studio does.
            if (!appId.isEmpty() && !request.privacy().incognito)
                input.insert(historyUidKey, user.uid);
            // The input must be complete by now, including the History user, because the finish
            // step finds that user nowhere else.
            const auto job = context.jobs.start(user.uid, input.value(u"workspace_id"_s).toString(), feature, title,
                                                input, appId);
            return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
        }, WorkspaceIn::Body, WorkspaceNamed::Optional));
    }

    // One platform per request, answered at once.
    router.post(u"/generate/repurpose"_s, body, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        // No job kind is involved, so the text is built inside the request. inputOf tests one
        // required key, the script here, and the platform is tested separately below.
        const auto input = inputOf(context, request, u"script"_s);
        if (input.value(u"platform"_s).toString().trimmed().isEmpty())
            throw HttpError::unprocessable(u"platform must not be empty."_s);
        // The platform goes back as it was sent, not in the lower case used for choosing the text.
        return Response::json(QJsonObject{{u"result"_s, repurposeText(input)}, {u"platform"_s, input.value(u"platform"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));
}

} // namespace backend
