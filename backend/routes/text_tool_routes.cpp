#include "routes/routes.h"

#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/workspace_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using std::chrono::milliseconds;

constexpr qsizetype maxInputLength = 20'000;
constexpr int maxVariants = 5;
constexpr int minHashtags = 5;
constexpr int maxHashtags = 100;
constexpr double maxDurationMinutes = 600;

// What a text is written for: the brand of the request's workspace, with the fields the
// request itself carries taking precedence.
struct Context {
    QString brandName;
    QString niche;
    QString tone;
    QString audience;
    QString description;
    QString links;
};

QString firstNonEmpty(const QString &a, const QString &b)
{
    return a.trimmed().isEmpty() ? b.trimmed() : a.trimmed();
}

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

QString orElse(const QString &text, const QString &fallback)
{
    return text.trimmed().isEmpty() ? fallback : text.trimmed();
}

// A short form of the user's words for headings and lines.
QString gist(const QString &text, int words = 8)
{
    const auto parts = text.simplified().split(u' ', Qt::SkipEmptyParts);
    QString joined = parts.mid(0, words).join(u' ');
    if (parts.size() > words)
        joined += u"…"_s;
    return joined;
}

QString audienceLine(const Context &c)
{
    return c.audience.isEmpty() ? u"your audience"_s : c.audience;
}

QString nicheLine(const Context &c)
{
    return c.niche.isEmpty() ? u"your niche"_s : c.niche;
}

// ---- the texts of each tool

QString scriptText(const QJsonObject &in)
{
    const auto c = contextOf(in);
    const auto topic = in.value(u"prompt"_s).toString().trimmed();
    const auto platform = orElse(in.value(u"platform"_s).toString(), u"any platform"_s);
    const auto kind = orElse(in.value(u"content_type"_s).toString(), u"video"_s);
    const int minutes = qMax(1, int(std::lround(in.value(u"duration"_s).toDouble(10))));
    // What the script is about, not the request that asked for it.
    const auto subject = post_text::subjectOf(topic);
    QStringList out;
    out << u"## Hook (0-5 sec):"_s
        << u"Stop scrolling if %1 matters to you — here is what nobody tells %2."_s.arg(subject, audienceLine(c))
        << QString()
        << u"## Intro:"_s
        << u"In the next %1 minute%2 of this %3 for %4, we cover %5."_s.arg(minutes).arg(minutes == 1 ? u""_s : u"s"_s,
                                                                           kind.toLower(), platform, subject)
        << QString() << u"## Main Points:"_s
        << u"1. Why %1 is changing in %2 right now"_s.arg(subject, nicheLine(c))
        << u"2. The one mistake most creators make with it"_s
        << u"3. A simple routine you can start today"_s << QString() << u"## Call to Action:"_s
        << u"- Follow for more on %1"_s.arg(nicheLine(c)) << u"- Comment your biggest question below"_s;
    if (!c.brandName.isEmpty())
        out << QString() << u"Brought to you by %1."_s.arg(c.brandName);
    if (!c.links.isEmpty())
        out << u"Links: %1"_s.arg(c.links);
    return out.join(u'\n');
}

QStringList ideaList(const QJsonObject &in)
{
    const auto c = contextOf(in);
    const auto topic = orElse(in.value(u"prompt"_s).toString(), nicheLine(c));
    const auto kind = in.value(u"content_type"_s).toString();
    return {u"1. %1 myths %2 still believe about %3"_s.arg(u"5"_s, audienceLine(c), gist(topic, 6)),
            u"2. I tried %1 for 30 days — here is what happened"_s.arg(gist(topic, 6)),
            u"3. The beginner's %1 guide to %2"_s.arg(kind.toLower(), gist(topic, 6)),
            u"4. What nobody tells you about %1 in %2"_s.arg(gist(topic, 6), nicheLine(c)),
            u"5. %1 tools that changed how I work"_s.arg(u"3"_s)};
}

QString ideasText(const QJsonObject &in)
{
    return u"## %1 Ideas:\n"_s.arg(in.value(u"content_type"_s).toString()) + ideaList(in).join(u'\n');
}

QString descriptionText(const QJsonObject &in)
{
    const auto c = contextOf(in);
    const auto post = in.value(u"prompt"_s).toString().trimmed();
    const auto tags = post_text::hashtags(post, {c.brandName, c.niche, c.tone, c.audience}, 4);
    QStringList out{u"%1 — everything you need to know."_s.arg(gist(post, 10)), QString(),
                    u"In this %1 we walk through %2 step by step, so you can put it to work today."_s.arg(
                        orElse(in.value(u"content_type"_s).toString(), u"post"_s).toLower(), gist(post, 12)),
                    QString(), u"👉 Save this for later and share it with someone who needs it."_s};
    if (!tags.isEmpty())
        out << QString() << tags.join(u' ');
    return out.join(u'\n');
}

QString hashtagText(const QJsonObject &in)
{
    const auto c = contextOf(in);
    const int count = in.value(u"count"_s).toInt(20);
    auto tags = post_text::hashtags(in.value(u"prompt"_s).toString(), {c.brandName, c.niche, c.tone, c.audience}, count);
    static const QStringList general = {u"#contentcreator"_s, u"#creators"_s, u"#growth"_s,   u"#tips"_s,
                                        u"#howto"_s,          u"#trending"_s, u"#viral"_s,    u"#community"_s,
                                        u"#learn"_s,          u"#daily"_s,    u"#inspiration"_s, u"#explore"_s};
    for (int i = 0; tags.size() < count && i < general.size(); ++i) {
        if (!tags.contains(general.at(i), Qt::CaseInsensitive))
            tags << general.at(i);
    }
    for (int n = 1; tags.size() < count; ++n)
        tags << u"#creator%1"_s.arg(n);
    return tags.mid(0, count).join(u' ');
}

QStringList hookLines(const QJsonObject &in)
{
    const auto c = contextOf(in);
    // The subject, not the user's whole request pasted into every line.
    const auto idea = post_text::subjectOf(in.value(u"idea"_s).toString());
    return {u"Nobody is talking about %1 — and that is a mistake."_s.arg(idea),
            u"What if everything you knew about %1 was wrong?"_s.arg(idea),
            u"Last year I almost quit. Then %1 changed everything."_s.arg(idea),
            u"9 out of 10 %1 get %2 wrong."_s.arg(audienceLine(c), idea),
            u"If you have ever struggled with %1, this is for you."_s.arg(idea)};
}

QString hooksText(const QJsonObject &in)
{
    QStringList out{u"## Hooks:"_s};
    int n = 1;
    for (const auto &line : hookLines(in))
        out << u"%1. %2"_s.arg(n++).arg(line);
    return out.join(u'\n');
}

QStringList titleLines(const QJsonObject &in)
{
    const auto topic = gist(in.value(u"topic"_s).toString(), 7);
    const auto keywords = in.value(u"keywords"_s).toString().trimmed();
    const auto tail = keywords.isEmpty() ? QString() : u" | "_s + gist(keywords, 4);
    return {u"I Tried %1 So You Don't Have To%2"_s.arg(topic, tail), u"7 Things About %1 Nobody Tells You"_s.arg(topic),
            u"How to Master %1 in 10 Minutes"_s.arg(topic), u"Stop Doing %1 Like This"_s.arg(topic),
            u"%1: The Complete Guide%2"_s.arg(topic, tail)};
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
    const auto lines = script.split(QRegularExpression(u"[\\r\\n]+"_s), Qt::SkipEmptyParts);
    QStringList out{u"## Editing Roadmap (%1):"_s.arg(style), QString(), u"## Cut List:"_s};
    int n = 1;
    for (const auto &line : lines.mid(0, 6))
        out << u"%1. Cut on \"%2\" — keep it under 4 seconds"_s.arg(n++).arg(gist(line, 6));
    out << QString() << u"## B-Roll:"_s << u"- Close-ups that show %1"_s.arg(gist(script, 5))
        << u"- Cutaways every 6 to 8 seconds to hold attention"_s << QString() << u"## Music:"_s
        << (style.contains(u"Cinematic"_s) ? u"- A slow orchestral build under the narration"_s
                                           : u"- An upbeat, low-key track ducked under the voice"_s)
        << QString() << u"## Transitions:"_s << u"- Hard cuts on the beat; one whip pan into the final section"_s;
    return out.join(u'\n');
}

QString repurposeText(const QJsonObject &in)
{
    const auto script = in.value(u"script"_s).toString();
    const auto platform = in.value(u"platform"_s).toString();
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
    QJsonArray variants;
    for (int i = 0; i < count && i < lines.size(); ++i)
        variants.append(QJsonObject{{u"text"_s, lines.at(i)}, {u"style"_s, styles.value(i % styles.size())}});
    return variants;
}

int variantCount(const QJsonObject &in)
{
    return in.value(u"variant_count"_s).toInt(0);
}

using Builder = QString (*)(const QJsonObject &);
using VariantBuilder = QJsonArray (*)(const QJsonObject &);

struct Tool {
    const char16_t *path;
    const char16_t *feature;
    const char16_t *mainKey;     // the input that must not be blank
    const char16_t *stageName;
    Builder text;
    VariantBuilder variants;     // none: the text alone
};

QJsonArray ideaVariants(const QJsonObject &in)
{
    return variantsOf(ideaList(in), variantCount(in), {u"Educational"_s, u"Story"_s, u"Trend"_s});
}

QJsonArray descriptionVariants(const QJsonObject &in)
{
    const auto text = descriptionText(in);
    const auto first = text.section(u'\n', 0, 0);
    return variantsOf({text, first + u"\n\nFull breakdown inside. 👇"_s, u"Quick read: "_s + first}, variantCount(in),
                      {u"SEO"_s, u"Short"_s, u"Casual"_s});
}

QJsonArray hashtagVariants(const QJsonObject &in)
{
    const auto all = hashtagText(in).split(u' ');
    return variantsOf({all.join(u' '), all.mid(0, qMax(3, int(all.size()) / 2)).join(u' '), all.mid(0, 5).join(u' ')},
                      variantCount(in), {u"Broad"_s, u"Focused"_s, u"Niche"_s});
}

QJsonArray hookVariants(const QJsonObject &in)
{
    return variantsOf(hookLines(in), variantCount(in), {u"Bold"_s, u"Question"_s, u"Story"_s});
}

QJsonArray titleVariants(const QJsonObject &in)
{
    return variantsOf(titleLines(in), variantCount(in), {u"Curiosity"_s, u"Listicle"_s, u"How-To"_s});
}

const Tool kTools[] = {
    {u"/generate/script", u"generate_script", u"prompt", u"Drafting the script", scriptText, nullptr},
    {u"/generate/ideas", u"content_ideas", u"content_type", u"Brainstorming ideas", ideasText, ideaVariants},
    {u"/generate/description", u"generate_description", u"prompt", u"Writing the description", descriptionText,
     descriptionVariants},
    {u"/generate/hashtags", u"generate_hashtags", u"prompt", u"Ranking hashtags", hashtagText, hashtagVariants},
    {u"/generate/hooks", u"hook_gen", u"idea", u"Writing hooks", hooksText, hookVariants},
    {u"/generate/title", u"generate_title", u"topic", u"Writing titles", titlesText, titleVariants},
    {u"/generate/editing", u"edit_guide", u"script", u"Planning the edit", editingText, nullptr},
};

QList<jobs::Stage> textStages(const QString &working)
{
    return {{u"queued"_s, u"Queued"_s, milliseconds{300}},
            {u"writing"_s, working, milliseconds{2500}},
            {u"polishing"_s, u"Polishing"_s, milliseconds{1500}}};
}

// Every key a text tool may send; each stays within its size.
BodyFields textToolBody()
{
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

// The request as the job's input: its own keys, checked, and the workspace it names.
QJsonObject inputOf(ServerContext &context, RequestContext &request, const QString &mainKey)
{
    auto input = request.jsonObject();
    if (input.value(mainKey).toString().trimmed().isEmpty())
        throw HttpError::unprocessable(u"%1 must not be empty."_s.arg(mainKey));
    const auto whole = [&input](const QString &key, double low, double high) {
        if (!input.contains(key) || input.value(key).isNull())
            return;
        const double value = input.value(key).toDouble(std::nan(""));
        if (!(value >= low && value <= high))
            throw HttpError::unprocessable(u"%1 must be a number from %2 to %3."_s.arg(key).arg(low).arg(high));
    };
    whole(u"variant_count"_s, 0, maxVariants);
    whole(u"count"_s, minHashtags, maxHashtags);
    whole(u"duration"_s, 0, maxDurationMinutes);
    const auto workspaceId = input.value(u"workspace_id"_s).toString();
    if (!workspaceId.isEmpty()) {
        requireWorkspaceAccess(context.database, workspaceId, request.user().uid, Need::Read);
        input.insert(u"workspace"_s, WorkspaceStore(context.database).getFor(workspaceId, request.user().uid));
    }
    return input;
}

} // namespace

void registerTextToolRoutes(Router &router, ServerContext &context)
{
    const BodyFields body = textToolBody();
    for (const Tool &tool : kTools) {
        const QString feature = QString::fromUtf16(tool.feature);
        const QString mainKey = QString::fromUtf16(tool.mainKey);
        const Builder text = tool.text;
        const VariantBuilder variants = tool.variants;
        jobs::JobEngine::registerKind(
            feature, jobs::Kind{.stages = textStages(QString::fromUtf16(tool.stageName)),
                                .finish = [text, variants](ServerContext &, const QJsonObject &job, const QJsonValue &) {
                                    const auto input = job.value(u"input"_s).toObject();
                                    jobs::Outcome outcome{.result = text(input)};
                                    // What the job was asked, so that a later reader records it.
                                    auto request = input;
                                    request.remove(u"workspace"_s);
                                    outcome.meta.insert(u"request"_s, request);
                                    if (variants && variantCount(input) > 0)
                                        outcome.meta.insert(u"variants"_s, variants(input));
                                    return outcome;
                                }});
        router.post(QString::fromUtf16(tool.path), body, [&context, feature, mainKey](RequestContext &request) {
            const auto input = inputOf(context, request, mainKey);
            const auto title = gist(input.value(mainKey).toString(), 12).left(120);
            const auto job = context.jobs.start(request.user().uid, input.value(u"workspace_id"_s).toString(), feature,
                                                title, input);
            return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
        });
    }

    // One platform per request, answered at once.
    router.post(u"/generate/repurpose"_s, body, [&context](RequestContext &request) {
        const auto input = inputOf(context, request, u"script"_s);
        if (input.value(u"platform"_s).toString().trimmed().isEmpty())
            throw HttpError::unprocessable(u"platform must not be empty."_s);
        return Response::json(QJsonObject{{u"result"_s, repurposeText(input)}, {u"platform"_s, input.value(u"platform"_s)}});
    });
}

} // namespace backend
