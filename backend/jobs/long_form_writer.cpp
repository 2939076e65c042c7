/*
 * Turns a topic and a set of answers into a scene plan, and later reworks or splits its text, by
 * fixed templates and word matching. The question ids and wordings handed out first are what the
 * plan writer looks for in the answers, so the two have to change together. Sentences are kept as
 * lists of forms from narrow to general, and the way the topic reads decides which one fits.
 * Reworking and caption splitting take plain strings and keep nothing between calls.
 */
#include "jobs/long_form_writer.h"

#include "generate/post_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace backend::long_form {

namespace {

constexpr int defaultSceneCount = 6;
constexpr int minScenes = 3;
constexpr int maxScenes = 12;
constexpr double defaultSceneSeconds = 6;
// About two lines of a wide frame.
constexpr int captionLength = 84;
constexpr int planHashtags = 4;

QJsonObject question(const QString &id, const QString &label, const QString &type, int page,
                     const QJsonValue &defaultValue, const QJsonObject &extra = {})
{
    QJsonObject q{{u"id"_s, id}, {u"label"_s, label}, {u"type"_s, type}, {u"page"_s, page}, {u"default"_s, defaultValue}};
    // Keys in `extra` go in last and replace a base key of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        q.insert(it.key(), it.value());
    return q;
}

// The topic whole, and how it reads; "this topic" for a description that holds no words.
topic_phrase::Topic topicOf(const QString &description)
{
    const auto topic = post_text::topicOf(description);
    return topic.words.isEmpty() ? topic_phrase::topicOf(u"this topic"_s) : topic;
}

QString titleCase(const QString &text)
{
    // Raises the first letter of a word and leaves the rest, so "how DNA works" becomes "How DNA
    // Works"; runs of spaces shrink to one.
    auto words = text.split(u' ', Qt::SkipEmptyParts);
    for (auto &word : words) {
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(u' ');
}

// Accepts a number or a text, because the slider's default is a number while choice options are
// texts such as "8". 5.6 rounds to 6; "8 scenes" does not parse as a whole and gives the fallback,
// as does a missing key.
int integerAnswer(const QJsonObject &answers, const QString &key, int fallback)
{
    const auto value = answers.value(key);
    if (value.isDouble())
        return static_cast<int>(std::lround(value.toDouble()));
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok);
        if (ok)
            return number;
    }
    return fallback;
}

QString textAnswer(const QJsonObject &answers, const QString &key, const QString &fallback)
{
    const auto value = answers.value(key);
    return value.isString() && !value.toString().trimmed().isEmpty() ? value.toString().trimmed() : fallback;
}

// A scene between the opening and the end: each takes an angle of its own, so no two read alike.
// A clause ("why hydration matters …") reads only after "about" or "of", so the angles that set the
// topic elsewhere have a form for clauses too.
QString middleLine(const topic_phrase::Topic &topic, int index)
{
    using topic_phrase::Fit;
    using topic_phrase::Form;
    // The order inside an angle matters: narrower forms stand before the `Fit::Any` one, which has
    // no `{t}` and so can close the list for a topic that fits nothing else.
    static const QList<QList<Form>> angles{
        {{Fit::Thing, u"First, the basics: what {t} really is."_s},
         {Fit::About, u"First, the basics: what to know about {t}."_s},
         {Fit::Any, u"First, the basics, and why they matter."_s}},
        {{Fit::Thing, u"The mistake most people make with {t}."_s},
         {Fit::About, u"The mistake most people make when they think about {t}."_s},
         {Fit::Any, u"The mistake most people make here."_s}},
        {{Fit::Thing, u"Step by step: how {t} works."_s}, {Fit::Any, u"Step by step: how it works."_s}},
        {{Fit::About, u"A real example of {t} in practice."_s}, {Fit::Any, u"A real example, in practice."_s}},
        {{Fit::About, u"The small detail about {t} that matters most."_s},
         {Fit::Any, u"The small detail that matters most."_s}},
        {{Fit::Thing, u"What changes once you get {t} right."_s}, {Fit::Any, u"What changes once you get it right."_s}},
        {{Fit::About, u"The question everyone asks about {t}."_s}, {Fit::Any, u"The question everyone asks."_s}},
        {{Fit::About, u"One number that says a lot about {t}."_s}, {Fit::Any, u"One number that says a lot."_s}},
    };
    // The index wraps round the eight angles: in a plan of twelve scenes, scene 10 has index 8 and
    // takes the first angle again.
    return topic_phrase::firstFitting(topic, angles.at(index % angles.size()));
}

} // namespace

// writePlan reads answers such as "scene_count" and "call_to_action" under these same ids. Its
// fallbacks repeat the defaults given here, so an unanswered question acts like an untouched one.
QJsonObject questionsFor(const QString &description)
{
    const auto topic = topicOf(description);
    const QJsonArray fixed{
        question(u"scene_count"_s, u"How many scenes?"_s, u"slider"_s, 2, defaultSceneCount,
                 {{u"min"_s, minScenes}, {u"max"_s, maxScenes}}),
        question(u"scene_length"_s, u"Seconds per scene"_s, u"choice"_s, 2, 6,
                 {{u"options"_s, QJsonArray{u"4"_s, u"6"_s, u"8"_s}}}),
        question(u"voice_style"_s, u"Narration style"_s, u"choice"_s, 3, u"Documentary"_s,
                 {{u"options"_s, QJsonArray{u"Documentary"_s, u"Calm"_s, u"Energetic"_s}}}),
        question(u"captions"_s, u"Burn in captions"_s, u"toggle"_s, 3, true),
        question(u"visual_style"_s, u"Visual style"_s, u"choice"_s, 4, u"Cinematic"_s,
                 {{u"options"_s, QJsonArray{u"Cinematic"_s, u"Illustrated"_s, u"Minimal"_s}}}),
        question(u"use_avatar"_s, u"Add a presenter avatar"_s, u"toggle"_s, 4, false),
        question(u"avatar_id"_s, u"Avatar"_s, u"avatar_picker"_s, 4, QJsonValue(),
                 {{u"depends_on"_s, u"use_avatar"_s}}),
        question(u"call_to_action"_s, u"End with a call to action"_s, u"toggle"_s, 5, true),
    };
    // The first question has to begin with "Who": writePlan expects the answers keyed by question
    // text and takes that prefix as the sign of the audience.
    const QJsonArray ai{
        u"Who is this video for?"_s,
        topic_phrase::firstFitting(topic, {{topic_phrase::Fit::About, u"What should viewers remember about {t}?"_s},
                                           {topic_phrase::Fit::Any, u"What should viewers remember from this video?"_s}}),
    };
    return {{u"fixed_questions"_s, fixed}, {u"ai_questions"_s, ai}};
}

QJsonObject writePlan(const QString &description, const QJsonObject &answers, const QJsonObject &aiAnswers)
{
    const auto topic = topicOf(description);
    // The floor of 3 leaves room for an opening, a middle and an end; an answer of 40 becomes 12.
    // The fallback is applied before the clamp, so a text that is no number gives 6 scenes.
    const int count = std::clamp(integerAnswer(answers, u"scene_count"_s, defaultSceneCount), minScenes, maxScenes);
    const double seconds = std::clamp(double(integerAnswer(answers, u"scene_length"_s, int(defaultSceneSeconds))), 2.0, 20.0);
    const auto style = textAnswer(answers, u"visual_style"_s, u"Cinematic"_s);
    const bool avatar = answers.value(u"use_avatar"_s).toBool() && answers.value(u"avatar_id"_s).isString()
                        && !answers.value(u"avatar_id"_s).toString().isEmpty();
    // On unless the answer is an explicit false: a missing key or a value that is not a boolean
    // counts as yes.
    const bool callToAction = !answers.contains(u"call_to_action"_s) || answers.value(u"call_to_action"_s).toBool(true);

    QString audience;
    QString takeaway;
    // QJsonObject iterates in key order, not in the order asked. Of several "Who" questions the
    // last filled one wins; of the others the first filled one becomes the takeaway.
    for (auto it = aiAnswers.begin(); it != aiAnswers.end(); ++it) {
        const auto text = it.value().toString().trimmed();
        if (text.isEmpty())
            continue;
        if (it.key().startsWith(u"Who"_s))
            audience = text;
        else if (takeaway.isEmpty())
            takeaway = text;
    }

    using topic_phrase::Fit;
    const auto line = [&topic](Fit fit, const QString &narrow, const QString &any) {
        return topic_phrase::firstFitting(topic, {{fit, narrow}, {Fit::Any, any}});
    };
    const QString subscribe = callToAction ? u" Subscribe for more stories like this."_s : QString();
    QJsonArray scenes;
    // The tests below run in order of priority. With three scenes and a takeaway, scene 1 opens,
    // scene 2 carries the takeaway and scene 3 ends, so no middle line is used; without a
    // takeaway, scene 2 asks middleLine for index 0.
    for (int i = 1; i <= count; ++i) {
        QString narration;
        if (i == 1)
            narration = audience.isEmpty()
                            ? line(Fit::About, u"Here is the story of {t}."_s, u"{lead} Here is the story."_s)
                            : topic_phrase::closed(line(Fit::About, u"%1, here is the story of {t}"_s.arg(audience),
                                                        u"%1, here is the story behind this: {tail}"_s.arg(audience)));
        else if (i == count)
            narration = line(Fit::Thing, u"That is {t} in a nutshell."_s, u"That is the story in a nutshell."_s) + subscribe;
        else if (i == count - 1 && !takeaway.isEmpty())
            narration = topic_phrase::closed(u"Remember this: %1"_s.arg(takeaway));
        else
            narration = middleLine(topic, i - 2);
        // With an avatar both the first and the last scene show it, and the opening is then not a
        // "hero".
        const auto type = (avatar && (i == 1 || i == count)) ? u"avatar"_s : (i == 1 ? u"hero"_s : u"still"_s);
        scenes.append(QJsonObject{
            {u"scene_num"_s, i},
            {u"narration"_s, narration},
            {u"visual_prompt"_s, line(Fit::About, u"%1 shot %2 of {t}"_s.arg(style).arg(i),
                                      u"%1 shot %2 for \"{tail}\""_s.arg(style).arg(i))},
            {u"visual_type"_s, type},
            {u"duration_sec"_s, seconds},
            {u"status"_s, u"pending"_s},
        });
    }
    const QString summary = topic_phrase::closed(
        line(Fit::About, u"A %1-scene video about {t}"_s.arg(count), u"A %1-scene video: {tail}"_s.arg(count)));
    return {
        {u"title"_s, titleCase(topic.title())},
        {u"platform_description"_s,
         takeaway.isEmpty() ? summary : summary + u' ' + topic_phrase::closed(takeaway)},
        {u"hashtags"_s, post_text::hashtags(description, {}, planHashtags).join(u' ')},
        {u"thumbnail_prompt"_s, line(Fit::About, u"%1 thumbnail of {t}"_s.arg(style), u"%1 thumbnail for \"{tail}\""_s.arg(style))},
        {u"scenes"_s, scenes},
    };
}

// For a six-scene plan "scenes 2, 4 and 9" gives 2 and 4. Phrases such as "last scene" add to the
// numbers already found, while "all scenes" counts only when nothing narrower was named.
QList<int> scenesNamedIn(const QString &instruction, const QList<int> &planScenes)
{
    QList<int> named;
    const auto add = [&](int number) {
        if (planScenes.contains(number) && !named.contains(number))
            named.append(number);
    };
    const auto text = instruction.toLower();
    // "scene 3", "scenes 2, 4 and 5", "scene #2"
    static const QRegularExpression group(u"scenes?\\s*#?\\s*(\\d+(?:\\s*(?:,|and|&)\\s*#?\\d+)*)"_s);
    static const QRegularExpression number(u"\\d+"_s);
    // Two passes: the outer pattern captures a whole list such as "2, 4 and 5", and the inner one
    // takes its numbers apart. Digits too long for an int read as 0, which a plan numbered from 1
    // does not contain.
    for (auto match = group.globalMatch(text); match.hasNext();) {
        const auto numbers = match.next().captured(1);
        for (auto n = number.globalMatch(numbers); n.hasNext();)
            add(n.next().captured(0).toInt());
    }
    if (!planScenes.isEmpty()) {
        if (text.contains(u"first scene"_s) || text.contains(u"opening"_s))
            add(planScenes.first());
        if (text.contains(u"last scene"_s) || text.contains(u"ending"_s))
            add(planScenes.last());
        if (named.isEmpty() && (text.contains(u"every scene"_s) || text.contains(u"all scenes"_s)))
            named = planScenes;
    }
    return named;
}

// The wishes are tried in a fixed order and the first that matches returns, so "shorter and more
// dramatic" just shortens. Matching is on parts of words: "energ" covers both "energy" and
// "energetic".
QString reworkedNarration(const QString &narration, const QString &instruction)
{
    static const QString dramaticLead = u"Picture this."_s;
    const auto wish = instruction.toLower();
    const auto wants = [&wish](std::initializer_list<const char16_t *> words) {
        return std::any_of(words.begin(), words.end(), [&wish](const char16_t *w) { return wish.contains(QStringView(w)); });
    };
    QString text = narration.simplified();
    if (text.isEmpty())
        return narration;
    if (wants({u"short", u"concise", u"brief", u"tight"})) {
        static const QRegularExpression boundary(u"(?<=[.!?])\\s+"_s);
        const auto sentences = text.split(boundary, Qt::SkipEmptyParts);
        // The sentence that says most; a lead-in of the dramatic kind is not it.
        QString kept = sentences.first();
        if (kept == dramaticLead && sentences.size() > 1)
            kept = sentences.at(1);
        // "Picture this. Water matters. Drink more." keeps "Water matters." A lone sentence is cut
        // at its first comma instead, so "Drink water, then rest." leaves "Drink water" to be
        // closed.
        text = sentences.size() > 1 ? kept : kept.section(u", "_s, 0, 0);
        return topic_phrase::closed(text);
    }
    if (wants({u"dramatic", u"intense", u"exciting", u"epic", u"bold", u"punch", u"energ", u"suspense"})) {
        // The lead is added once, so repeating the wish does not stack it.
        if (!text.startsWith(dramaticLead))
            text = dramaticLead + u' ' + text;
        if (text.endsWith(u'.'))
            text.back() = u'!';
        return text;
    }
    if (wants({u"calm", u"soft", u"gentle", u"quiet", u"relax"})) {
        // Undoes the dramatic version: "Picture this. It works!" becomes "It works."
        if (text.startsWith(dramaticLead))
            text = text.mid(dramaticLead.size()).trimmed();
        return text.replace(u'!', u'.');
    }
    if (wants({u"funn", u"humor", u"humour", u"playful", u"joke"})) {
        static const QString wink = u"Yes, really."_s;
        return text.endsWith(wink) ? text : text + u' ' + wink;
    }
    return narration;
}

QStringList captionsOf(const QString &narration)
{
    // Runs of words, not lines: the render wraps each to its frame at word boundaries, and lines
    // broken here as well were broken again there, leaving a short line after each.
    QStringList captions;
    QString caption;
    qsizetype sentenceEnd = -1;   // where the caption's last full sentence ends
    for (const QString &word : narration.simplified().split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = caption.isEmpty() ? word : caption + u' ' + word;
        // A single word longer than the limit still becomes a caption, whole, since an empty
        // caption takes whatever comes.
        if (candidate.size() > captionLength && !caption.isEmpty()) {
            // A caption of 80 letters whose last sentence ends at 60 is cut there, and the 19
            // letters after the space start the next one. Had the sentence ended at 20, below half
            // of 84, all 80 would stay together and the new word would start afresh.
            if (sentenceEnd >= captionLength / 2) {
                captions.append(caption.left(sentenceEnd));
                const QString rest = caption.mid(sentenceEnd).trimmed();
                caption = rest.isEmpty() ? word : rest + u' ' + word;
            } else {
                captions.append(caption);
                caption = word;
            }
            // The position belonged to the caption just cut. A remainder carried over holds no
            // sentence end, as the cut was made at the last one.
            sentenceEnd = -1;
        } else {
            caption = candidate;
        }
        if (QStringView(u".!?").contains(caption.back()))
            sentenceEnd = caption.size();
    }
    if (!caption.isEmpty())
        captions.append(caption);
    return captions;
}

} // namespace backend::long_form
