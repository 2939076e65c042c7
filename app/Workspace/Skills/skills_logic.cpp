/*
 * Works out what the skills screens show, search and name, from the arguments alone; the tables
 * are constants built on first use and no other state is kept. Search runs each skill through
 * matches, and both export names pass through filePart. An import first takes its kind from
 * importExtension and, for text, its content from decodeImportText. Presets and a workspace's
 * skills meet through installedKey, so both sides of that comparison have to use it.
 */
#include "Workspace/Skills/skills_logic.h"

#include "Models/workspace.h"

#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace skills_logic {

namespace {

const QColor kDefaultAccent(0x7C, 0x5C, 0xFC);

} // namespace

// A missing colour and one that cannot be parsed end the same way, in the default, so callers need
// no check of their own.
QColor accentFor(const std::optional<QString> &brandColor)
{
    return workspace_model::parseHexColor(brandColor).value_or(kDefaultAccent);
}

bool matches(const WorkspaceSkill &skill, const QString &query)
{
    if (query.isEmpty())
        return true;
    // One field is enough: "hook" finds a skill in the category "Hooks & Openers" even when its
    // name and texts lack the word. The query is not split, so "hook viral" matches only where
    // those words stand together in that order.
    for (const QString *field : {&skill.name, &skill.description, &skill.instructions, &skill.category}) {
        if (field->toLower().contains(query.toLower()))
            return true;
    }
    return false;
}

QList<WorkspaceSkill> visible(const QList<WorkspaceSkill> &skills, const QString &query)
{
    // The skills keep the order they came in; filtering does not sort.
    QList<WorkspaceSkill> shown;
    for (const WorkspaceSkill &skill : skills) {
        if (matches(skill, query))
            shown.append(skill);
    }
    return shown;
}

QString filePart(const QString &name)
{
    // The length stays the same, since each unit is replaced one for one. "A/B 🔥" becomes
    // "a_b___": one "_" for the slash, one for the blank and two for the emoji, which takes two
    // UTF-16 units. An empty name stays empty.
    QString part = name;
    for (QChar &unit : part) {
        const char16_t u = unit.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
                          || u == u'-';
        if (!kept)
            unit = u'_';
    }
    return part.toLower();
}

QString allSkillsFileName(const QString &workspaceName, qint64 epochMs, const QString &extension)
{
    // "My Brand" with 5000 and "zip" gives "my_brand_skills_5000.zip". The milliseconds keep the
    // names of repeated exports apart.
    return filePart(workspaceName) + u"_skills_"_s + QString::number(epochMs) + u'.' + extension;
}

QString oneSkillFileName(const QString &skillName)
{
    // There is no time in this name, so "A/B" and "A B" both propose "a_b.json".
    return filePart(skillName) + u".json"_s;
}

QString importExtension(const QString &fileName)
{
    // "skills.backup.JSON" gives "json" and "skills." gives an empty string. A file simply named
    // "json" has no dot and counts as JSON.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

QString decodeImportText(const QByteArray &bytes)
{
    // decode converts only when its result is turned into a QString, so the text has to be stored
    // as one before hasError can tell anything. The bytes E9 21 are not valid UTF-8, because 21
    // cannot continue the sequence that E9 opens; they come back as "é!" through Latin-1, which
    // has a character for every byte and so cannot fail.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

Inserted insertPromptTag(const QString &text, int start, int end, const QString &tag)
{
    // Positions count UTF-16 units, as QString does. Both ends are brought into the text before
    // use: in a text of 8 units a start of 20 becomes 8, and a start and end of -1 append the tag.
    const int length = int(text.size());
    int from = start < 0 ? length : std::min(start, length);
    int to = end < 0 ? length : std::min(end, length);
    // A selection may be given backwards, with its start behind its end. Without the swap the
    // length passed to replace would be negative.
    if (from > to)
        std::swap(from, to);
    QString result = text;
    // In "Be brief" with the selection 3 to 8, the tag "X: " replaces "brief" and gives "Be X: "
    // with the caret at 3 + 3 = 6. With start and end equal nothing is removed.
    result.replace(from, to - from, tag);
    return {result, from + int(tag.size())};
}

const QList<PromptTag> &promptTags()
{
    // Each text ends in a blank so that typing can go on right behind it. The "Constraint" text
    // has the very shape that markdownForDisplay has to escape, so a change to either should be
    // checked against the other.
    static const QList<PromptTag> tags = {
        {u"Constraint"_s, u"- [Rule]: MUST "_s},
        {u"Opening Hook"_s, u"The first sentence must "_s},
        {u"Output Format"_s, u"Format output strictly as: "_s},
        {u"Tone Rule"_s, u"Tone: Conversational, bold, and authoritative. "_s},
    };
    return tags;
}

const QStringList &editorIcons()
{
    // The presets also use 📖 and 🧵, which are not in this list, so a skill's icon need not be one
    // of these.
    static const QStringList icons = {
        u"⚡"_s, u"🔥"_s, u"🎯"_s, u"✍️"_s, u"📊"_s, u"🧠"_s, u"💡"_s, u"🚀"_s, u"💎"_s, u"🎨"_s,
        u"🛠️"_s, u"📣"_s, u"🎬"_s, u"📈"_s, u"💬"_s, u"🤖"_s, u"🌟"_s, u"🏷️"_s, u"🔍"_s, u"📝"_s,
    };
    return icons;
}

const QStringList &categories()
{
    // "Custom" is compared literally in showsCategoryBadge, and the presets below repeat other
    // entries word for word. A renamed category has to be changed in those places too.
    static const QStringList list = {
        u"Custom"_s, u"Hooks & Openers"_s, u"Storytelling"_s, u"Thought Leadership"_s,
        u"Analysis & Frameworks"_s, u"Conversion & Sales"_s, u"Format & Structure"_s, u"Repurposing"_s,
    };
    return list;
}

const QList<SkillPreset> &curatedPresets()
{
    // The name is also what a preset is recognised by: after a rename, skills installed under the
    // old name no longer match it. The instructions are raw strings, so their line breaks and
    // leading blanks are part of the Markdown; indenting them to fit the code would change what is
    // stored.
    static const QList<SkillPreset> presets = {
        {.name = u"Viral Hook Architect"_s,
         .description = u"Generates provocative 1-2 sentence pattern-interrupt hooks designed for high CTR and dwell time."_s,
         .instructions = uR"md(# Objective
Write opening hooks that stop the scroll and maximise dwell time across every social platform you publish on, every week.

# Constraints & Directives
1. **First 8 words matter most**: open with immediate tension, a curiosity gap or a high-stakes statement.
2. **Never start with generic fluff**: avoid "In today's fast-paced world" and "Have you ever wondered", and skip rhetorical questions.
3. **Use proven frameworks**:
   - *The Counter-Intuitive Truth*: "Working fewer hours doubled our output."
   - *The Direct Stakes*: "This one mistake cost us $40k in a month."
   - *The Relatable Tension*: "I almost quit the week we hit our goal."
4. **Output format**: give three hook variations (bold, story-led and data-backed), then write the actual post body below them.)md"_s,
         .icon = u"🔥"_s,
         .category = u"Hooks & Openers"_s},
        {.name = u"Storytelling & Narrative Arc"_s,
         .description = u"Transforms raw ideas into cinematic founder stories with Hook, Conflict, Turning Point, and Takeaway."_s,
         .instructions = uR"md(# Objective
Shape narrative and founder content along a human narrative arc that readers follow from the first line to the last.

# Framework (The 4-Act Beat)
1. **The Status Quo & Incident**: where things stood, and the single moment that broke them.
2. **The Escalation / Struggle**: what was tried, what failed and what it really cost.
3. **The Pivot / Epiphany**: the one realisation that changed the direction of the story.
4. **The Actionable Resolution**: the lesson, written as a step the reader can take today.

# Tone & Style
- Write in the first person ("I / We").
- Keep every paragraph short: 1-3 sentences each.
- No corporate jargon, filler or buzzwords.)md"_s,
         .icon = u"📖"_s,
         .category = u"Storytelling"_s},
        {.name = u"Data-Driven Breakdown"_s,
         .description = u"Organizes complex case studies, metrics, or research into clear, digestible numbered breakdowns."_s,
         .instructions = uR"md(# Objective
Turn complex insights, case studies or workflows into clear, high-signal takeaways that a busy reader can act on.

# Structure & Guidelines
1. **Executive Summary**: state the main metric or outcome in the very first sentence, e.g. "We grew signups 212% in 90 days."
2. **Structured Steps**: numbered points, each one clearly led by a bold takeaway.
3. **Show the Math / Proof**: back every claim with metrics, percentages, timeline benchmarks or the tools used.
4. **Key Takeaway Box**: close with a one-sentence bottom line the reader remembers.)md"_s,
         .icon = u"📊"_s,
         .category = u"Analysis & Frameworks"_s},
        {.name = u"Contrarian Take & Perspective"_s,
         .description = u"Challenges popular industry dogmas with grounded arguments and a constructive alternative."_s,
         .instructions = uR"md(# Objective
Challenge mainstream industry advice in order to build a distinct thought leadership of your own, with arguments people can respect.

# Guardrails & Rules
1. **Pick a specific dogma**: name the exact advice you disagree with, e.g. "Post every single day, no matter what."
2. **Defend with reason, not toxicity**: argue from evidence and your own experience; never mock the people who follow it.
3. **Provide the Better Alternative**: every critique ends with a concrete approach that works better in practice, today
4. **Invite nuance**: close by asking where the audience draws the line.)md"_s,
         .icon = u"💡"_s,
         .category = u"Thought Leadership"_s},
        {.name = u"High-Converting CTA Master"_s,
         .description = u"Engineers frictionless calls-to-action for newsletter signups, lead magnets, comments, or DMs."_s,
         .instructions = uR"md(# Objective
Write endings that turn passive readers into subscribers, qualified leads and active commenters.

# Directives
1. **Match CTA to intent**:
   - *For reach/engagement*: ask a one-word or yes-or-no question, e.g. "Agree, or not quite?"
   - *For lead capture*: name the specific tangible asset you offer, e.g. "Comment GUIDE and I will send the checklist."
2. **Eliminate friction**: keep the call to action under 2 sentences, with one single, clear step to take.
3. **Give before asking**: deliver 95% of the value before the call to action ever appears on screen.)md"_s,
         .icon = u"🎯"_s,
         .category = u"Conversion & Sales"_s},
        {.name = u"Thread & Carousel Pacing"_s,
         .description = u"Formats multi-slide carousels or multi-tweet threads with tight pacing and visual slide dividers."_s,
         .instructions = uR"md(# Objective
Pace threads and PDF carousels for slide-by-slide retention, so readers swipe through to the very last slide.

# Pacing Rules
- **Slide 1**: a bold hook and a subtitle on what the reader gains by swiping.
- **Slides 2-8**: one concept per slide, with a bold headline and 2-3 short, plain bullets.
- **Slide 9**: a summary cheat sheet of every point made so far.
- **Slide 10**: a call to follow, plus a source link or lead magnet.
- Separate all the slides with "---" or "[SLIDE X]".)md"_s,
         .icon = u"🧵"_s,
         .category = u"Format & Structure"_s},
    };
    return presets;
}

QString installedKey(const QString &name)
{
    // " Viral Hook Architect " and "viral hook architect" give the same key. Blanks inside the
    // name still count.
    return name.trimmed().toLower();
}

QSet<QString> installedNames(const QList<WorkspaceSkill> &skills)
{
    // Skills whose names differ only in letter case or outer blanks share one entry, so the set
    // can be smaller than the list.
    QSet<QString> names;
    for (const WorkspaceSkill &skill : skills)
        names.insert(installedKey(skill.name));
    return names;
}

bool showsCategoryBadge(const QString &category)
{
    return !category.isEmpty() && category != u"Custom"_s;
}

QString cardIcon(const QString &icon)
{
    return icon.isEmpty() ? u"⚡"_s : icon;
}

QString markdownForDisplay(const QString &instructions)
{
    // Up to three spaces, an optional list marker, then "[label]:" — the shape of a link definition.
    static const QRegularExpression definition(u"^( {0,3}(?:(?:[-*+]|\\d{1,9}[.)])[ \\t]+)*)\\[([^\\]]*)\\]:"_s);
    QStringList lines = instructions.split(u'\n');
    // Whether a line is code depends on the fences before it, so the lines have to be walked in
    // order. A fence that is never closed leaves everything after it as written.
    bool inFence = false;
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u"```"_s) || trimmed.startsWith(u"~~~"_s)) {
            inFence = !inFence;
            continue;
        }
        if (inFence)
            continue;
        // In "- [Rule]: MUST" the first group is "- ", 2 units long, so the backslash goes in at 2
        // and the line becomes "- \[Rule]: MUST". The group starts at the line's beginning, which
        // is why its length is also the bracket's position. It repeats, so "1. - [Rule]:" is
        // caught as well.
        const auto match = definition.match(line);
        if (match.hasMatch())
            line.insert(match.capturedLength(1), u'\\');
    }
    return lines.join(u'\n');
}

} // namespace skills_logic
