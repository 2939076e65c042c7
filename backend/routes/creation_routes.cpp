// The prompt tools of the creation console: prompt improvement and turning a stored result
// into a workspace skill.

#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/request_context.h"
#include "http/response.h"
#include "http/router.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/skill_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr qsizetype kMaxPromptLength = 20000;
constexpr qsizetype kMaxSourceChars = 20000;

// Absent and null both give an empty text, so callers test isEmpty() and need not tell the two
// apart. Another kind of value raises 422 naming the key.
QString optionalText(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw HttpError::unprocessable(u"%1 must be text or null."_s.arg(key));
    return value.toString();
}

const QString kSocialTail = u" that most creators overlook:\n\n• Key Insight 1 (The Core Problem)\n"
                            "• Key Insight 2 (The Unexpected Shift)\n• The Actionable Solution\n\nDrop your thoughts below 👇"_s;

// The improved prompt: fixed rules first, then a template by the kind of task.
QString enhance(const QString &raw, const QString &taskType, const QString &tone)
{
    // The tests run from special to general and the first match returns. The crypto and desk rules
    // give a finished text that holds neither the caller's words nor the tone; the templates
    // further down build around the trimmed prompt.
    const QString prompt = raw.trimmed();
    const QString lower = prompt.toLower();
    const bool crypto = lower.contains(u"crypto"_s);
    const bool motion = lower.contains(u"reel"_s) || lower.contains(u"video"_s) || lower.contains(u"short"_s);
    // Crypto alone is not enough: "crypto reel" matches under any task type, "crypto news" only as
    // video or script. As an image it goes on to the image template.
    if (crypto && (motion || taskType == u"video" || taskType == u"script"))
        return u"Hook (0-3s): High-energy glitch transition into a sharp ticker drop. Fast-paced cinematic breakdown of "
               "the upcoming crypto market cycle. Volumetric holographic charts, neon cyan & magenta accents, dynamic "
               "punch zooms, and a high-retention call to action: \"Save this before tomorrow's open.\""_s;
    if (lower.contains(u"minimal"_s) && lower.contains(u"desk"_s))
        return u"Ultra-clean minimalist desk setup with warm walnut wood grain, matte black mechanical peripherals, soft "
               "diffused natural morning rim lighting through sheer curtains, subtle ambient warm LED backlight, shallow "
               "depth of field, shot on 35mm f/1.8 cine lens, 8k photorealistic textures, trending on Unsplash."_s;
    // Has to stand before the templates, which would otherwise be built around nothing, such as an
    // image prompt that opens with a comma. The two rules above cannot match an empty prompt.
    if (prompt.isEmpty())
        return u"Cinematic scene with hyper-detailed textures, volumetric lighting, 8k resolution, shot on 35mm lens, photorealistic"_s;
    // Ready to append: "warm" becomes ", warm tone", and a blank tone adds nothing, so the
    // templates need no test of their own.
    const QString t = tone.trimmed().isEmpty() ? QString() : u", "_s + tone + u" tone"_s;
    if (taskType == u"image")
        return prompt + u", highly detailed, cinematic lighting, volumetric shadows, 8k resolution, shot on 35mm f/1.4 cine "
                        "lens, photorealistic textures"_s + t + u", trending on Artstation"_s;
    if (taskType == u"video")
        return u"Cinematic tracking shot of "_s + prompt
            + u", smooth dynamic camera pan, volumetric lighting, 4k 60fps, dramatic depth of field, high-retention pacing"_s + t;
    if (taskType == u"script")
        return u"Hook (0-3s): Stop scrolling. Here is what you need to know about "_s + prompt
            + u". Breakdown: 3 high-impact actionable points with punchy pacing and visual pattern interrupts. Ending CTA: "
              "What is your take on this?"_s + t;
    if (taskType == u"social_post")
        return u"Here is the brutal truth about "_s + prompt + kSocialTail + t;
    return prompt + u", meticulously crafted with cinematic lighting, deliberate camera angles, rich textures, and high "
                    "creative fidelity"_s + t;
}

// The record tables a skill may be learned from, and how the caller's right to read a row is
// decided. The table name comes from this list only, never from the request.
enum class RecordOwner { Workspace, OwnerOrWorkspace, User };
struct RecordTable {
    SkillStore::Source source;
    RecordOwner owner;
};

// Built on the first call and returned by reference, so the iterator the route takes with
// constFind stays valid and may be compared with the constEnd of a second call.
const QHash<QString, RecordTable> &recordTables()
{
    static const QHash<QString, RecordTable> tables = {
        {u"social_posts"_s, {SkillStore::Source::Post, RecordOwner::Workspace}},
        {u"projects"_s, {SkillStore::Source::Project, RecordOwner::OwnerOrWorkspace}},
        // The name the content flow gives the same table.
        {u"user_projects"_s, {SkillStore::Source::Project, RecordOwner::OwnerOrWorkspace}},
        {u"generations"_s, {SkillStore::Source::Generation, RecordOwner::User}},
    };
    return tables;
}

// Decides on the row's own workspace and owner, not on the workspace named in the request. A
// project made by A in workspace W is readable by A in any case, and by B when B has access to W.
bool canRead(ServerContext &context, const RecordTable &table, const QString &workspaceId, const QString &ownerUid,
             const QString &uid)
{
    // Run only when a rule asks for it: the User rule makes no workspace lookup, nor does an owner
    // match. A row without a workspace is readable by nobody through this path.
    const auto workspaceReadable = [&] {
        return !workspaceId.isEmpty() && !WorkspaceStore(context.database).accessOf(workspaceId, uid).isEmpty();
    };
    switch (table.owner) {
    case RecordOwner::Workspace: return workspaceReadable();
    case RecordOwner::OwnerOrWorkspace: return ownerUid == uid || workspaceReadable();
    case RecordOwner::User: return ownerUid == uid;
    }
    return false;
}

// Every text of the stored record that reads like content, in a fixed key order.
QString contentOf(const QJsonObject &data)
{
    // The order shapes the result: the first key with text opens the content, and learn quotes
    // that opening and takes a missing name from its first line.
    static const QStringList keys = {u"title"_s,  u"hook"_s,   u"content"_s, u"caption"_s,     u"text"_s,
                                     u"script"_s, u"result"_s, u"body"_s,    u"description"_s, u"prompt"_s};
    QStringList parts;
    for (const QString &key : keys) {
        const QJsonValue value = data.value(key);
        if (value.isString() && !value.toString().trimmed().isEmpty())
            parts << value.toString().trimmed();
    }
    // The blank line between members is what learn counts as a paragraph break, so a short title
    // and caption make at least two paragraphs. The cut bounds what learn has to scan.
    return parts.join(u"\n\n"_s).left(kMaxSourceChars);
}

struct LearnedSkill {
    QString name;
    QString instructions;
};

// Studies the content's tone, structure and patterns the same way every time.
LearnedSkill learn(const QString &content, const QString &title, const QString &requestedName)
{
    // The mark must be followed by white space, so "Stop. Try v2.5 now!" gives "Stop" and "Try
    // v2.5 now!": the point in 2.5 does not split and the last sentence keeps its mark.
    static const QRegularExpression sentenceEnd(u"[.!?]+\\s+"_s);
    static const QRegularExpression space(u"\\s+"_s);
    static const QRegularExpression hashtag(u"#\\w+"_s);
    static const QRegularExpression emoji(u"[\\x{1F300}-\\x{1FAFF}\\x{2600}-\\x{27BF}]"_s);
    // Multiline lets ^ match at the start of a line inside the text. The hyphen stands first in
    // the class and so means itself, not a range.
    static const QRegularExpression bullet(u"^\\s*([-•*→]|\\d+[.)])\\s+"_s, QRegularExpression::MultilineOption);
    const QStringList sentences = content.split(sentenceEnd, Qt::SkipEmptyParts);
    const int words = int(content.split(space, Qt::SkipEmptyParts).size());
    // Whole-number division: 25 words in 2 sentences give 12, which still counts as short below.
    // The test for no sentences keeps the divisor from being zero.
    const int averageWords = sentences.isEmpty() ? words : words / int(sentences.size());
    const int questions = int(content.count(u'?'));
    const int exclamations = int(content.count(u'!'));
    const int hashtags = int(content.count(hashtag));
    const int emojis = int(content.count(emoji));
    const int bullets = int(content.count(bullet));
    const int paragraphs = int(content.split(u"\n\n"_s, Qt::SkipEmptyParts).size());

    QStringList rules;
    rules << (averageWords <= 12 ? u"- Write short, punchy sentences (about %1 words each)."_s.arg(std::max(averageWords, 1))
                                 : u"- Write flowing sentences of about %1 words."_s.arg(averageWords));
    if (questions > 0)
        rules << u"- Engage the reader with direct questions (%1 in the original)."_s.arg(questions);
    if (exclamations > 0)
        rules << u"- Keep the energy high; exclamations are welcome."_s;
    else
        rules << u"- Keep a calm, confident tone without exclamation marks."_s;
    if (bullets > 0)
        rules << u"- Structure key points as a list of %1 items."_s.arg(bullets);
    if (paragraphs > 1)
        rules << u"- Break the text into %1 short paragraphs."_s.arg(paragraphs);
    if (emojis > 0)
        rules << u"- Use emojis sparingly to mark key beats."_s;
    if (hashtags > 0)
        rules << u"- End with %1 relevant hashtags."_s.arg(hashtags);
    if (!sentences.isEmpty())
        rules << u"- Open the way the original does: \"%1\"."_s.arg(sentences.first().trimmed().left(120));

    QString name = requestedName.trimmed().left(120);
    // Without a requested name the first four words of the title, or of the content's first line,
    // are used: "Five ways to save money" becomes "Five ways to save Style".
    if (name.isEmpty()) {
        const QString base = title.trimmed().isEmpty() ? content.section(u'\n', 0, 0) : title;
        const QStringList first = base.split(space, Qt::SkipEmptyParts).mid(0, 4);
        name = first.isEmpty() ? u"Learned Style"_s : first.join(u' ') + u" Style"_s;
    }
    return {name, u"Write in the voice of this reference content:\n"_s + rules.join(u'\n')};
}

} // namespace

// The handlers run after this returns and the skill route keeps a reference to the context, so the
// context has to outlive the router.
void registerCreationRoutes(Router &router, ServerContext &context)
{
    // Needs a signed-in caller like every bearer route; its answer is text only, nothing stored.
    const BodyFields enhanceBody{field::text(u"prompt"_s, kMaxPromptLength), field::name(u"task_type"_s),
                                 field::name(u"style"_s), field::name(u"brand_tone"_s), field::name(u"workspace_name"_s)};
    router.post(u"/prompt/enhance"_s, enhanceBody, [](RequestContext &request) {
        const QJsonObject body = request.jsonObject();
        const QString prompt = optionalText(body, u"prompt"_s);
        const QString taskType = optionalText(body, u"task_type"_s);
        const QString tone = optionalText(body, u"brand_tone"_s);
        // These two results are dropped: the fields do not shape the prompt, but the call still
        // refuses a value that is not text.
        optionalText(body, u"style"_s);
        optionalText(body, u"workspace_name"_s);
        return Response::json(QJsonObject{{u"enhanced_prompt"_s, enhance(prompt, taskType, tone)}});
    });

    const BodyFields skillBody{field::name(u"table"_s).required(), field::name(u"record_id"_s).required(),
                               field::text(u"skill_name"_s, 200), field::name(u"workspace_id"_s)};
    // The write right concerns the workspace that will hold the skill, which may be left unnamed.
    // The right to read the source record is a separate question, settled by canRead below.
    router.post(u"/content-flow/records/create-skill"_s, skillBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const QJsonObject body = request.jsonObject();
        const QString tableName = optionalText(body, u"table"_s);
        const QString recordId = optionalText(body, u"record_id"_s);
        const QString skillName = optionalText(body, u"skill_name"_s);
        const QString workspaceId = optionalText(body, u"workspace_id"_s);
        const auto table = recordTables().constFind(tableName);
        if (table == recordTables().constEnd())
            throw HttpError::unprocessable(u"Skills can only be learned from posts, projects or generations."_s);
        const QString uid = request.user().uid;
        const auto record = SkillStore(context.database).source(table->source, recordId);
        // A row the caller may not read answers like one that does not exist.
        if (!record || !canRead(context, *table, record->workspaceId, record->ownerUid, uid))
            throw HttpError::notFound(u"Record not found."_s);
        const QJsonObject &data = record->data;
        const QString content = contentOf(data);
        // The caller may read the row by now, so a plain reason can be given: 422 for a record
        // whose known keys hold no text.
        if (content.isEmpty())
            throw HttpError::unprocessable(u"The record has no text to learn from."_s);
        const LearnedSkill learned = learn(content, data.value(u"title"_s).toString(), skillName);
        QJsonObject answer{{u"name"_s, learned.name}, {u"instructions"_s, learned.instructions}};
        // Naming no workspace gives a preview: the name and instructions are answered and nothing
        // is stored. Otherwise the same two values are saved, and what create returns is added as
        // "skill".
        if (!workspaceId.isEmpty()) {
            const QJsonObject fields{{u"name"_s, learned.name},
                                     {u"description"_s, u"Learned from a generated result"_s},
                                     {u"instructions"_s, learned.instructions},
                                     {u"icon"_s, u"🧬"_s},
                                     {u"category"_s, u"Learned"_s}};
            answer.insert(u"skill"_s, SkillStore(context.database).create(workspaceId, fields,
                                                                          stored::isoText(context.clock.now())));
        }
        return Response::json(answer);
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));
}

} // namespace backend
