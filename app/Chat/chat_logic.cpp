/*
 * Turns plain values into the texts, tables and request bodies of the workspace chat, keeping no
 * state except constant tables built on first use. On the way out, the input's text passes through
 * trigger and command detection, and attached skills are joined to the prompt. On the way back, a
 * reply's text and JSON are parsed into proposals, chips, result sentences and canvas items, which
 * become CSV or posts. Missing or mistyped JSON fields mostly lead to a default text or a skipped
 * entry instead of an error.
 */
#include "Chat/chat_logic.h"

#include "Models/workspace.h"
#include "Utils/csv_cell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace chat_logic {

namespace {

// Gives a JSON value as display text. Whole numbers lose the decimal point, so 3.0 gives "3",
// while 2.5 stays "2.5". Other fractions are cut to six significant digits, the default of
// QString::number.
QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d == std::trunc(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    // Arrays and objects end here as compact JSON. A null or undefined value makes an empty
    // document and so an empty text.
    return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
}

// A key holding null counts as absent, but one holding an empty string counts as present. Callers
// that must not show blanks test the text themselves.
bool present(const QJsonObject &json, const QString &key)
{
    return json.contains(key) && !json.value(key).isNull();
}

// Anything but an array is read as an empty array and gives an empty text.
QString joinedList(const QJsonValue &value)
{
    QStringList parts;
    for (const QJsonValue &item : value.toArray())
        parts << valueText(item);
    return parts.join(u", "_s);
}

} // namespace

QColor accentOf(const Workspace &workspace)
{
    return workspace_model::parseHexColor(workspace.brandColor).value_or(QColor(0x7C, 0x5C, 0xFC));
}

// An empty brand name is treated like a missing one, but a name of blanks only is kept, since
// nothing is trimmed here.
QString displayNameOf(const Workspace &workspace)
{
    const QString brand = workspace.brandName.value_or(QString());
    return brand.isEmpty() ? workspace.name : brand;
}

// Each limit is exclusive and the number is rounded, so the steps join up: 89 seconds is "a
// minute", while 90 gives 1.5, rounded to "2 minutes". Months count as 30 days and years as 365,
// so 364 days gives "12 months" and 730 days "2 years".
QString relativeTime(const QDateTime &then, const QDateTime &now)
{
    // A time ahead of `now`, as when two clocks differ, is raised to zero and reads "a moment ago"
    // instead of giving a negative count.
    const double s = std::max<qint64>(0, then.secsTo(now));
    const auto n = [](double value) { return QString::number(qRound64(value)); };
    QString phrase;
    if (s < 45)
        phrase = u"a moment"_s;
    else if (s < 90)
        phrase = u"a minute"_s;
    else if (s < 45 * 60)
        phrase = n(s / 60) + u" minutes"_s;
    else if (s < 90 * 60)
        phrase = u"about an hour"_s;
    else if (s < 24 * 3600)
        phrase = n(s / 3600) + u" hours"_s;
    else if (s < 48 * 3600)
        phrase = u"a day"_s;
    else if (s < 30 * 86400)
        phrase = n(s / 86400) + u" days"_s;
    else if (s < 60 * 86400)
        phrase = u"about a month"_s;
    else if (s < 365 * 86400)
        phrase = n(s / (30 * 86400)) + u" months"_s;
    else if (s < 2 * 365 * 86400)
        phrase = u"about a year"_s;
    else
        phrase = n(s / (365 * 86400)) + u" years"_s;
    return phrase + u" ago"_s;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The same holds for the other tables below.
const QList<PromptCard> &quickStartPrompts()
{
    static const QList<PromptCard> cards = {
        {u"📊"_s, u"How is my content performing?"_s, u"Give me a summary of how my content is performing this month."_s},
        {u"🗓️"_s, u"What should I post next?"_s, u"Based on my schedule and past performance, what should I post next?"_s},
        {u"🎯"_s, u"Describe my brand voice"_s,
         u"Describe my brand voice and audience based on everything you know about this workspace."_s},
    };
    return cards;
}

const QList<PromptCard> &emptyStateSuggestions()
{
    static const QList<PromptCard> cards = {
        {u"📊"_s, u"How am I doing?"_s, u"Give me a summary of how my content is performing this month."_s},
        {u"🗓️"_s, u"What's scheduled?"_s, u"What do I have scheduled next, and are there any gaps I should fill?"_s},
        {u"🔥"_s, u"Best post"_s, u"Which of my published posts performed best and why do you think it worked?"_s},
        {u"🎯"_s, u"My brand voice"_s,
         u"Describe my brand voice and audience based on everything you know about this workspace."_s},
        {u"✍️"_s, u"Draft a post"_s, u"Write a LinkedIn post in my voice about something my audience cares about."_s},
        {u"🧭"_s, u"What next?"_s, u"Based on my workspace, what are the three most valuable things I should do next?"_s},
    };
    return cards;
}

// The value is what a regeneration can add to the prompt as its instruction.
// ChatPage::_regenerateResponse gives "retry" no special treatment and appends whatever non-empty
// text it gets, so a plain retry has to reach it without an instruction.
const QList<RegenerateChoice> &regenerateChoices()
{
    static const QList<RegenerateChoice> choices = {
        {u"retry"_s, u"🔄 Standard retry"_s, u"Generate another variation"_s},
        {u"Make it punchier, bolder, and more engaging with high-converting hooks."_s, u"⚡ Make punchier"_s,
         u"More energetic & hook-driven"_s},
        {u"Make it much more concise, direct, and under 120 words."_s, u"✂️ More concise"_s, u"Shorter & to the point"_s},
        {u"Format the response into an actionable step-by-step numbered checklist."_s, u"📋 Add checklist"_s,
         u"Structured actionable steps"_s},
        {u"Rewrite in an authoritative, polished executive tone."_s, u"💼 Professional tone"_s, u"Refined & business-ready"_s},
    };
    return choices;
}

const QList<SlashCommand> &slashCommands()
{
    static const QList<SlashCommand> commands = {
        {u"audit"_s, u"/audit"_s, u"Brand voice & guideline consistency audit"_s},
        {u"hook"_s, u"/hook"_s, u"Generate 5+ viral video & post hooks"_s},
        {u"script"_s, u"/script"_s, u"Full 60s video script with visual cues"_s},
        {u"repurpose"_s, u"/repurpose"_s, u"Omnichannel Matrix (LinkedIn, X, IG)"_s},
        {u"summary"_s, u"/summary"_s, u"Executive brief of workspace knowledge"_s},
        {u"faq"_s, u"/faq"_s, u"Generate top 5 customer Q&As"_s},
    };
    return commands;
}

// The query must already be in lower case, as inputTriggerAt delivers it, because it is compared
// as it stands. An empty query gives the whole table; "vi" gives "hook" and "script", both through
// "video" in their descriptions.
QList<SlashCommand> filterSlashCommands(const QString &query)
{
    QList<SlashCommand> out;
    for (const SlashCommand &c : slashCommands()) {
        if (query.isEmpty() || c.command.contains(query) || c.title.contains(query) || c.desc.toLower().contains(query))
            out << c;
    }
    return out;
}

QString contentTypeForFileName(const QString &name)
{
    // Only the part after the last dot counts, so "plan.v2.PDF" is a PDF. A name without a dot
    // gets an empty extension and falls through to the general type.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (ext == u"jpg"_s || ext == u"jpeg"_s)
        return u"image/jpeg"_s;
    if (ext == u"png"_s)
        return u"image/png"_s;
    if (ext == u"webp"_s)
        return u"image/webp"_s;
    if (ext == u"pdf"_s)
        return u"application/pdf"_s;
    if (ext == u"txt"_s || ext == u"md"_s)
        return u"text/plain"_s;
    return u"application/octet-stream"_s;
}

// Looks only at the text left of the cursor, and tries the mention before the command. With the
// cursor at the end of "/audit @br" the result is a mention with query "br" and start 7, although
// the text also begins with a slash.
InputTrigger inputTriggerAt(const QString &text, qsizetype cursor)
{
    if (cursor < 0 || cursor > text.size())
        return {};
    const QString before = text.left(cursor);
    const qsizetype at = before.lastIndexOf(u'@');
    // The "@" must open the text or follow a space or line break, so an address such as "me@host"
    // triggers nothing.
    if (at >= 0 && (at == 0 || before[at - 1] == u' ' || before[at - 1] == u'\n')) {
        const QString query = before.mid(at + 1);
        // A space or line break after the "@" ends the mention. The slash branch below uses the
        // same rule, so "/hook " with its trailing space is no longer a trigger.
        if (!query.contains(u' ') && !query.contains(u'\n'))
            return {InputTrigger::mention, query.toLower(), at};
    }
    if (before.startsWith(u'/')) {
        const QString query = before.mid(1);
        if (!query.contains(u' ') && !query.contains(u'\n'))
            return {InputTrigger::slash, query.toLower(), 0};
    }
    return {};
}

// Finds the span with inputTriggerAt, so both agree on what a mention is. For "hi @bra there" with
// the cursor at 7, the start is 3 and the result is "hi " plus " there" with the cursor at 3.
std::pair<QString, qsizetype> removeMentionSpan(const QString &text, qsizetype cursor)
{
    const InputTrigger trigger = inputTriggerAt(text, cursor);
    // Without a mention the text comes back unchanged and the cursor is forced into the text's
    // range, so the caller can set it without a check.
    if (trigger.kind != InputTrigger::mention)
        return {text, std::clamp<qsizetype>(cursor, 0, text.size())};
    return {text.left(trigger.start) + text.mid(cursor), trigger.start};
}

// Skills follow the prompt in list order, between a heading and a closing reminder. The result is
// for sending only: storing it as a message's prompt would add the skills a second time on
// regeneration.
QString injectSkillsIntoPrompt(const QString &prompt, const QList<WorkspaceSkill> &skills)
{
    if (skills.isEmpty())
        return prompt;
    QString out = prompt + u"\n"_s + u"\n\n---\n"_s + u"# Active Skills & Authoritative Instructions\n"_s
        + u"Treat each of the following attached skills as strict constraints and rules:\n"_s;
    for (const WorkspaceSkill &skill : skills)
        out += u"\n## Skill: "_s + skill.name + u"\n"_s + skill.instructions + u"\n"_s;
    out += u"\n- Adhere to all rules defined in the attached skills above.\n"_s;
    return out;
}

// Only a space ends the word: "/Hook my idea" has its space at 5, so four characters from position
// 1 give "hook". The word is not compared with slashCommands(), so an unknown command is returned
// too.
std::optional<QString> commandOf(const QString &text)
{
    if (!text.startsWith(u'/'))
        return std::nullopt;
    const qsizetype space = text.indexOf(u' ');
    const QString word = (space < 0 ? text.mid(1) : text.mid(1, space - 1)).toLower();
    // Covers a lone "/" and a slash followed directly by a space.
    if (word.isEmpty())
        return std::nullopt;
    return word;
}

// Succeeds only when the block is closed and holds a valid JSON object. Otherwise it returns
// nothing, and the caller keeps the text with the block still in it.
std::optional<std::pair<QJsonObject, QString>> extractBrandProposal(const QString &content)
{
    if (!content.contains(u"```brand_proposal"_s))
        return std::nullopt;
    // The lazy match stops at the first closing brace that is followed by the closing fence, so
    // braces of nested objects do not end it early. The option lets the dot cross line breaks,
    // which formatted JSON contains.
    static const QRegularExpression block(u"```brand_proposal\\s*(\\{.*?\\})\\s*```"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto match = block.match(content);
    if (!match.hasMatch())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(match.captured(1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QString cleaned = content;
    // Replaces the matched text wherever it occurs, so a block repeated word for word disappears
    // as well, while a second block with different content stays.
    cleaned.replace(match.captured(0), QString());
    return std::pair{document.object(), cleaned.trimmed()};
}

// Builds the chips in table order with the banned words last. Missing, null and blank fields give
// no chip.
QList<Chip> brandProposalChips(const QJsonObject &proposal)
{
    struct Row {
        const char16_t *key;
        const char16_t *prefix;
        int maxWidth;
    };
    static constexpr Row rows[] = {
        {u"brand_name", u"Name: ", 0},           {u"tone", u"Tone: ", 0},
        {u"target_audience", u"Audience: ", 240}, {u"brand_description", u"Description: ", 240},
        {u"brand_color", u"Color: ", 0},
    };
    QList<Chip> chips;
    for (const Row &row : rows) {
        const QString key = QString::fromUtf16(row.key);
        // The blank test runs on the display text, so a number passes and is shown, although
        // brandFieldsToApply takes text values only.
        if (!present(proposal, key) || valueText(proposal.value(key)).trimmed().isEmpty())
            continue;
        chips << Chip{QString::fromUtf16(row.prefix) + valueText(proposal.value(key)), row.maxWidth};
    }
    const QJsonValue banned = proposal.value(u"banned_words"_s);
    if (banned.isArray() && !banned.toArray().isEmpty())
        chips << Chip{u"Banned: "_s + joinedList(banned), 240};
    return chips;
}

QJsonObject brandFieldsToApply(const QJsonObject &proposal)
{
    // Banned words are shown but a workspace has nowhere to keep them.
    static const QStringList keys = {u"brand_name"_s, u"tone"_s, u"target_audience"_s, u"brand_description"_s,
                                     u"brand_color"_s};
    QJsonObject fields;
    // Copies just the listed keys, so whatever else the assistant put in the proposal stays out of
    // the workspace update. Blank texts are dropped too and cannot wipe an existing setting, but
    // accepted ones are copied untrimmed.
    for (const QString &key : keys) {
        if (present(proposal, key) && proposal.value(key).isString() && !proposal.value(key).toString().trimmed().isEmpty())
            fields.insert(key, proposal.value(key).toString());
    }
    return fields;
}

// Maps an action to its card texts. The type is handed back as received, or as "action" when it is
// not text, and a type without its own case gets the draft texts, matching the last case of
// actionResultText.
ActionKind actionKindOf(const QJsonObject &action)
{
    const QString type = action.value(u"action_type"_s).isString() ? action.value(u"action_type"_s).toString() : u"action"_s;
    if (type == u"update_brand_profile"_s)
        return {type, QColor(0x9D, 0x4E, 0xDD), u"Apply to Workspace"_s, u"Applied to Workspace brand settings"_s};
    if (type == u"schedule_social_post"_s)
        return {type, QColor(0x00, 0xB4, 0xD8), u"Schedule Social Post"_s, u"Post scheduled"_s};
    if (type == u"query_workspace_analytics"_s)
        return {type, QColor(0x2E, 0xC4, 0xB6), u"Workspace Analytics"_s, u"Analytics retrieved"_s};
    return {type, QColor(), u"Draft Social Content"_s, u"Drafts created — check your content dashboard"_s};
}

QList<Chip> actionChips(const QJsonObject &action)
{
    const QJsonObject params = action.value(u"params"_s).toObject();
    QList<Chip> chips;
    // Tests only for presence, so a parameter holding an empty string still gets a chip with just
    // its prefix.
    const auto add = [&](const QString &key, const QString &prefix, int maxWidth) {
        if (present(params, key))
            chips << Chip{prefix + valueText(params.value(key)), maxWidth};
    };
    if (present(params, u"platform"_s))
        chips << Chip{valueText(params.value(u"platform"_s)).toUpper(), 0};
    // A quantity of one is left out whether it came as a number or as text, because both become
    // "1"; 3 gives "3 posts".
    if (present(params, u"quantity"_s) && valueText(params.value(u"quantity"_s)) != u"1"_s)
        chips << Chip{valueText(params.value(u"quantity"_s)) + u" posts"_s, 0};
    add(u"topic"_s, QString(), 180);
    add(u"tone"_s, u"Tone: "_s, 160);
    add(u"target_audience"_s, u"Audience: "_s, 160);
    add(u"brand_description"_s, u"Desc: "_s, 180);
    add(u"brand_name"_s, u"Brand: "_s, 160);
    add(u"brand_color"_s, u"Color: "_s, 140);
    if (present(params, u"banned_words"_s)) {
        const QJsonValue banned = params.value(u"banned_words"_s);
        chips << Chip{u"Banned: "_s + (banned.isArray() ? joinedList(banned) : valueText(banned)), 240};
    }
    add(u"scheduled_time"_s, u"Time: "_s, 160);
    return chips;
}

// Reads the answer's "result" object. When it is missing, every lookup gives an empty value, so
// the sentence still forms, with "settings", "social" or a count of 0.
QString actionResultText(const QString &type, const QJsonObject &answer)
{
    const QJsonObject result = answer.value(u"result"_s).toObject();
    if (type == u"update_brand_profile"_s) {
        QStringList fields;
        for (const QJsonValue &f : result.value(u"updated_fields"_s).toArray())
            fields << valueText(f);
        return u"Done — successfully updated your workspace brand guidelines ("_s
            + (fields.isEmpty() ? u"settings"_s : fields.join(u", "_s)) + u")."_s;
    }
    if (type == u"schedule_social_post"_s) {
        const QString platform = present(result, u"platform"_s) ? valueText(result.value(u"platform"_s)) : u"social"_s;
        return u"Done — scheduled your "_s + platform + u" post. You can view and manage it on your Content Calendar."_s;
    }
    if (type == u"query_workspace_analytics"_s)
        return u"Done — retrieved top "_s + QString::number(result.value(u"top_posts"_s).toArray().size())
            + u" performing posts for this workspace."_s;
    return u"Done — created "_s + QString::number(result.value(u"posts"_s).toArray().size())
        + u" post(s) and saved as drafts. You can review and publish them from your content dashboard."_s;
}

// A title that is present but empty is still returned, and only a missing or null one moves on to
// the next choice.
QString citationTitle(const QJsonObject &citation, const QString &fallback)
{
    if (present(citation, u"title"_s))
        return valueText(citation.value(u"title"_s));
    if (present(citation, u"document_title"_s))
        return valueText(citation.value(u"document_title"_s));
    return fallback;
}

std::optional<int> similarityPercent(const QJsonObject &citation)
{
    if (!citation.value(u"similarity"_s).isDouble())
        return std::nullopt;
    // The tiny addition makes up for binary fractions: 0.29 times 100 comes out just under 29 and
    // would be cut to 28. Real fractions are still cut, so 0.876 gives 87.
    return int(std::trunc(citation.value(u"similarity"_s).toDouble() * 100 + 1e-9));
}

// The fallback derives its id from the message, so the same message gets the same id each time.
// Its items are parsed with the same type and title that the artifact carries.
ArtifactData artifactForCanvas(const QString &messageId, const QString &content)
{
    if (auto found = artifact_canvas_panel::detectArtifactFromMessage(messageId, content))
        return *found;
    return ArtifactData{u"art_"_s + messageId, u"Deliverable Output"_s, u"document"_s, content,
                        artifact_canvas_panel::parseItemsFromContent(content, u"document"_s, u"Deliverable Output"_s)};
}

namespace {

QString itemPlatform(const ArtifactItem &item, const QString &previewPlatform)
{
    return item.platform.isEmpty() ? previewPlatform : item.platform;
}

// An item without text is posted with its title, so a heading-only item does not go out empty.
QString itemText(const ArtifactItem &item)
{
    return item.text.isEmpty() ? item.title : item.text;
}

} // namespace

QString itemsCsv(const QList<ArtifactItem> &items)
{
    const auto cell = [](const QString &value) { return csv_cell::write(value, csv_cell::Quoting::Always); };
    QStringList lines{u"Index,Platform,Title,Content,Status"_s};
    for (qsizetype k = 0; k < items.size(); ++k) {
        QString text = items[k].text;
        // The "\r\n" pair has to go first. Replacing the single characters first would turn one
        // such line break into two spaces.
        text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
        // Rows are numbered from 1 and use the item's own fields, without the platform and title
        // fallbacks that the posts below get. An empty list gives the header line alone.
        lines << QString::number(k + 1) + u',' + cell(items[k].platform) + u',' + cell(items[k].title) + u','
                + cell(text) + u",draft"_s;
    }
    return lines.join(u'\n');
}

QList<QJsonObject> draftPosts(const QList<ArtifactItem> &items, const QString &previewPlatform)
{
    QList<QJsonObject> posts;
    for (const ArtifactItem &item : items)
        posts << QJsonObject{{u"platform"_s, itemPlatform(item, previewPlatform)}, {u"text"_s, itemText(item)},
                             {u"status"_s, u"draft"_s}};
    return posts;
}

// Spreads the items over the coming days, one a day, starting tomorrow whatever the present hour
// is.
QList<QJsonObject> scheduledPosts(const QList<ArtifactItem> &items, const QString &previewPlatform, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    QList<QJsonObject> posts;
    for (qsizetype k = 0; k < items.size(); ++k) {
        // Days are added to the calendar date and the time is set afterwards, so each post stays
        // at 10:00 local time across a clock change. The conversion to UTC is then made per post:
        // at UTC+2 it is sent as 08:00.
        const QDateTime at(local.date().addDays(k + 1), QTime(10, 0), local.timeZone());
        posts << QJsonObject{{u"platform"_s, itemPlatform(items[k], previewPlatform)}, {u"text"_s, itemText(items[k])},
                             {u"status"_s, u"scheduled"_s},
                             {u"scheduled_at"_s, QString(at.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"Z"_s)}};
    }
    return posts;
}

// Words are runs between blanks, and empty parts at the ends are dropped. Characters are UTF-16
// units, so "Hi 📊" counts as 2 words and 5 characters.
QString canvasStats(const QString &content, qsizetype items)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const qsizetype words = content.split(blanks, Qt::SkipEmptyParts).size();
    return u"%1 words • %2 chars • %3 item(s)"_s.arg(words).arg(content.size()).arg(items);
}

} // namespace chat_logic
