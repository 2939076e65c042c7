/*
 * Composes a social post from templates: a hook, a body, a call to action and hashtags, cut down
 * to the platform's length. The request is first stripped of text the studio appended, then its
 * topic drives the hook and the tags. Wording is chosen by hashing the inputs, so equal inputs
 * give an equal post. When facts are supplied they replace the stock body and follow their own
 * order of shortening. The brand must be built from the workspace first, as its phrases are set
 * inside sentences.
 */
#include "generate/post_text.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::post_text {

namespace {

QString textOf(const QJsonObject &object, const QString &key)
{
    // A missing key or a value that is not a string reads as empty, so callers need just one
    // emptiness test.
    return object.value(key).toString().trimmed();
}

// A stable choice among variants, seeded by the inputs.
int pick(const QString &seed, int count)
{
    // A digest stays the same between runs, which a seeded qHash would not promise. The first
    // byte, 0 to 255, is reduced modulo count, so count must be above zero.
    const auto hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    return static_cast<unsigned char>(hash.at(0)) % count;
}

// The length includes the "#", leaving 19 characters for the words.
constexpr int maxTagLength = 20;
constexpr int maxTagWords = 3;

// Where the studio's additions to a request begin.
const QStringList &scaffoldingMarks()
{
    // Matched exactly, capitals included. If the wording of such a heading changes where it is
    // written, it must change here too, or the added text leaks into the topic.
    static const QStringList marks = {u"--- Attached Reference Materials ---"_s, u"[Connected Tool:"_s,
                                      u"# Active Skills & Authoritative Instructions"_s};
    return marks;
}

QString hookFor(const topic_phrase::Topic &topic, const QString &tone, const QString &seed)
{
    using topic_phrase::Fit;
    // The tone is searched for fragments and the first group wins, so "bold and playful" takes the
    // playful forms. A tone that matches neither group, or an empty one, gets the plain forms.
    const QString lower = tone.toLower();
    QList<topic_phrase::Form> forms;
    if (lower.contains(u"playful") || lower.contains(u"fun") || lower.contains(u"casual")
        || lower.contains(u"friendly")) {
        forms = {{Fit::About, u"Okay, real talk about {t} \u2728"_s},
                 {Fit::About, u"Nobody warned us about {t}, and it is more fun than it sounds."_s},
                 {Fit::Thing, u"Plot twist: {t} can be easier than you think."_s},
                 {Fit::Any, u"Okay, real talk: {tail} \u2728"_s},
                 {Fit::Any, u"{lead} Plot twist: it is easier than you think."_s},
                 {Fit::Any, u"Nobody warned us this could be so much fun: {tail}"_s}};
    } else if (lower.contains(u"bold") || lower.contains(u"inspir") || lower.contains(u"energetic")) {
        forms = {{Fit::About, u"Stop scrolling: here's what nobody tells you about {t}."_s},
                 {Fit::Thing, u"Here's the truth about {t} most people miss."_s},
                 {Fit::Thing, u"Don't skip this if you care about {t}."_s},
                 {Fit::Any, u"Stop scrolling: {tail}"_s},
                 {Fit::Any, u"{lead} Here's the truth most people miss."_s},
                 {Fit::Any, u"You can't afford to skip this one: {tail}"_s}};
    } else {
        forms = {{Fit::About, u"What we've learned about {t}."_s},
                 {Fit::About, u"A closer look at {t}."_s},
                 {Fit::About, u"Three things worth knowing about {t}."_s},
                 {Fit::Any, u"{lead} Here's what we've learned."_s},
                 {Fit::Any, u"A closer look: {tail}"_s},
                 {Fit::Any, u"Worth knowing: {tail}"_s}};
    }
    const auto hooks = topic_phrase::narrowest(topic, forms);
    // The modulo in pick needs at least one hook. Each tone's list ends with three Fit::Any forms,
    // which are there for topics the other kinds do not suit; keep some when editing a list.
    QString hook = hooks.at(pick(seed, int(hooks.size())));
    // The sparkle already ends the line, so closing punctuation is not added after it.
    if (!hook.endsWith(u"\u2728"_s))
        hook = topic_phrase::closed(hook);
    return hook;
}

// A tag of words in their own case: "#SourdoughCrust", "#AIMarketing".
QString tagOf(const QStringList &words)
{
    QString tag;
    for (const auto &word : words) {
        // Only the first letter is raised; the rest keeps its case, so "AI" stays "AI" and
        // "e-mail" gives "#EMail". Words without letters or digits give an empty string, not a
        // lone "#".
        for (const auto &part : word.split(QRegularExpression(u"[^\\p{L}\\p{N}]+"_s), Qt::SkipEmptyParts))
            tag += part.left(1).toUpper() + part.mid(1);
    }
    return tag.isEmpty() ? QString() : QString(u'#' + tag);
}

// The tags of a text's nouns: the runs of nouns first, then each noun that says something alone.
QStringList nounTags(const QString &text)
{
    QStringList runs;
    QStringList singles;
    for (const auto &run : topic_phrase::nounRuns(text)) {
        QStringList words;
        for (const auto &noun : run)
            words.append(noun.word);
        // A long run gives its last two words, the head noun and the one that says which.
        if (words.size() > maxTagWords || tagOf(words).size() > maxTagLength)
            words = words.mid(words.size() - 2);
        if (words.size() > 1)
            runs.append(tagOf(words));
        for (const auto &noun : run) {
            // General nouns are left out just as single tags; they still count inside a run.
            if (!noun.general)
                singles.append(tagOf({noun.word}));
        }
    }
    return runs + singles;
}

} // namespace

QString fitted(const QString &text, int maxLength)
{
    if (text.size() <= maxLength)
        return text;
    // One place is kept for the ellipsis. "hello wide world" at 12 is cut to "hello wide " and
    // gives "hello wide…", 11 long. Without white space the cut falls inside the word. Lengths are
    // UTF-16 units, so many emoji count as two.
    const QString cut = text.left(maxLength - 1);
    const auto space = cut.lastIndexOf(QRegularExpression(u"\\s"_s));
    return (space > 0 ? cut.left(space) : cut).trimmed() + u"\u2026"_s;
}

topic_phrase::Topic topicOf(const QString &request)
{
    return topic_phrase::topicOf(requestOf(request));
}

QString phraseOf(const QJsonObject &workspace, const QString &key)
{
    auto text = textOf(workspace, key);
    // These phrases are placed mid-sentence: "Home bakers." would otherwise read "For Home
    // bakers., it means".
    while (!text.isEmpty() && (QStringView(u".,;:!?").contains(text.back()) || text.back().isSpace()))
        text.chop(1);
    return text;
}

QString requestOf(const QString &description)
{
    qsizetype end = description.size();
    for (const auto &mark : scaffoldingMarks()) {
        const auto at = description.indexOf(mark);
        // The earliest mark wins, whatever its place in the list.
        if (at >= 0)
            end = qMin(end, at);
    }
    QString request = description.left(end).trimmed();
    // Removes what is left of a rule or heading sign before the mark: "Write about bread", a line
    // of "---" and then a mark gives "Write about bread". Trimming after each character lets the
    // loop cross line breaks.
    while (request.endsWith(u'-') || request.endsWith(u'#'))
        request = request.chopped(1).trimmed();
    return request;
}

Brand Brand::fromWorkspace(const QJsonObject &workspace)
{
    Brand brand;
    // The name skips the punctuation trimming of the other fields, so a name ending in "!" keeps
    // it.
    brand.name = textOf(workspace, u"brand_name"_s);
    if (brand.name.isEmpty())
        brand.name = textOf(workspace, u"name"_s);
    brand.niche = phraseOf(workspace, u"niche"_s);
    brand.tone = phraseOf(workspace, u"tone"_s);
    brand.audience = phraseOf(workspace, u"target_audience"_s);
    return brand;
}

QString platformName(const QString &platform)
{
    static const QHash<QString, QString> names = {
        {u"linkedin"_s, u"LinkedIn"_s},   {u"twitter"_s, u"X (Twitter)"_s}, {u"instagram"_s, u"Instagram"_s},
        {u"facebook"_s, u"Facebook"_s},   {u"tiktok"_s, u"TikTok"_s},       {u"youtube"_s, u"YouTube"_s},
        {u"reddit"_s, u"Reddit"_s},       {u"threads"_s, u"Threads"_s},
    };
    // The lookup ignores case; an unknown platform comes back as it was given.
    return names.value(platform.toLower(), platform);
}

PlatformRules rulesFor(const QString &platform)
{
    // Each pair is the greatest post length, then the number of hashtags.
    const QString p = platform.toLower();
    if (p == u"x" || p == u"twitter")
        return {280, 2};
    if (p == u"bluesky")
        return {300, 2};
    if (p == u"threads")
        return {500, 3};
    if (p == u"pinterest")
        return {500, 4};
    if (p == u"linkedin")
        return {3000, 3};
    if (p == u"facebook")
        return {5000, 3};
    if (p == u"youtube")
        return {5000, 5};
    if (p == u"tiktok")
        return {2200, 4};
    return {2200, 6};  // instagram and the rest
}

QStringList hashtags(const QString &rawTopic, const Brand &brand, int count)
{
    QStringList tags;
    const auto add = [&tags](const QString &tag) {
        // Tags that differ only in case count as the same, and the first spelling stays.
        if (tag.size() > 1 && tag.size() <= maxTagLength && !tags.contains(tag, Qt::CaseInsensitive))
            tags.append(tag);
    };
    for (const auto &tag : nounTags(topicOf(rawTopic).words) + nounTags(brand.niche))
        add(tag);
    // One place is held back for the brand. With count 3 and tags A, B, C, D the result is A, B
    // and the brand's tag; if the brand has none that fits, the loop below fills the place with C.
    // The final cut covers a count of 0, where the brand's tag has still been added.
    QStringList chosen = tags.mid(0, qMax(0, count - 1));
    const auto brandTag = tagOf({brand.name});
    if (brandTag.size() > 1 && brandTag.size() <= maxTagLength && !chosen.contains(brandTag, Qt::CaseInsensitive))
        chosen.append(brandTag);
    for (const auto &tag : tags) {
        if (chosen.size() >= count)
            break;
        if (!chosen.contains(tag, Qt::CaseInsensitive))
            chosen.append(tag);
    }
    return chosen.mid(0, qMax(0, count));
}

namespace {

// The notes' facts are what the post is for: the tags beyond the first, then the call to
// action, then the last facts give way before the text is cut.
QString factualPost(const QString &hook, QStringList body, const QString &cta, const QString &tags, int maxLength)
{
    const QString firstTag = tags.section(u' ', 0, 0);
    const auto joined = [&](const QString &close, const QString &withTags) {
        // Empty parts are left out together with the blank line before them.
        QStringList lines = {hook, QString()};
        lines += body;
        if (!close.isEmpty())
            lines += {QString(), close};
        if (!withTags.isEmpty())
            lines += {QString(), withTags};
        return lines.join(u'\n');
    };
    while (true) {
        // Tried from fullest to barest for the current body. Once a body line is dropped, the call
        // to action and all the tags are tried again, so they can return in the space it freed.
        for (const auto &[close, withTags] : {std::pair{cta, tags}, std::pair{cta, firstTag}, std::pair{QString(), firstTag},
                                              std::pair{QString(), QString()}}) {
            if (const auto text = joined(close, withTags); text.size() <= maxLength)
                return text;
        }
        // The body must start with at least one line; it never shrinks below one, and a last line
        // that is still too long is cut by fitted().
        if (body.size() == 1)
            return fitted(joined({}, {}), maxLength);
        // A goal is appended after the facts, so here it is the first line to go.
        body.removeLast();
    }
}

} // namespace

QString generate(const QString &rawTopic, const QString &platform, const Brand &brand,
                 const QJsonObject &answers, const QStringList &facts)
{
    const QString request = requestOf(rawTopic);
    // A request made up of nothing but studio text still needs a subject for the hook.
    const auto topic = topic_phrase::topicOf(request.isEmpty() ? u"what we do"_s : request);
    const auto rules = rulesFor(platform);
    const QString answeredTone = textOf(answers, u"tone"_s);
    const QString tone = answeredTone.isEmpty() ? brand.tone : answeredTone;
    // Tags are on when the answer is absent; a present value that is not the boolean true turns
    // them off.
    const bool withTags = !answers.contains(u"include_hashtags"_s) || answers.value(u"include_hashtags"_s).toBool();
    // The tone is not in the seed, but it selects the list the hook is picked from.
    const QString seed = topic.words + u'|' + platform.toLower() + u'|' + brand.name;
    const QString audience = brand.audience.isEmpty() ? u"people like you"_s : brand.audience;
    const QString niche = brand.niche.isEmpty() ? u"our work"_s : brand.niche;

    // The hook names the topic; the body speaks of it as "this", which reads after any topic.
    QStringList body = {
        brand.name.isEmpty() ? u"For us, this sits at the heart of %1."_s.arg(niche)
                             : u"At %1, this sits at the heart of %2."_s.arg(brand.name, niche),
        u"For %1, it means less guesswork and more results you can see."_s.arg(audience),
    };
    QStringList said;
    for (const auto &fact : facts) {
        // Folding white space keeps a fact on one line and lets copies that differ only in spacing
        // be recognised.
        if (const auto line = fact.simplified(); !line.isEmpty() && !said.contains(line))
            said.append(line);
    }
    if (!said.isEmpty())
        body = said;
    const auto goal = textOf(answers, u"goal"_s);
    // The user's goal is the line a short platform keeps longest.
    const qsizetype goalLine = goal.isEmpty() ? -1 : body.size();
    if (!goal.isEmpty())
        body.append(topic_phrase::closed(u"Our goal: %1"_s.arg(goal)));
    else if (said.isEmpty())
        body.append(u"Start small, stay consistent, and let the results compound."_s);

    const QStringList ctas = {u"What's your take? Tell us in the comments."_s,
                              u"Save this for later and share it with someone who needs it."_s,
                              u"Follow %1 for more on %2."_s.arg(brand.name.isEmpty() ? u"us"_s : brand.name, niche)};
    // The suffix gives the call to action its own hash, so it is not tied to the hook's choice.
    const QString cta = ctas.at(pick(seed + u"|cta"_s, int(ctas.size())));
    const QString hook = hookFor(topic, tone, seed);
    const QString tags = withTags ? hashtags(request, brand, rules.hashtags).join(u' ') : QString();

    if (!said.isEmpty())
        return factualPost(hook, body, cta, tags, rules.maxLength);

    // Drop body lines, then tags, until the post fits the platform.
    while (true) {
        QStringList lines = {hook, QString()};
        lines += body;
        lines += {QString(), cta};
        if (!tags.isEmpty())
            lines += {QString(), tags};
        QString text = lines.join(u'\n');
        if (text.size() <= rules.maxLength)
            return text;
        if (body.size() > 1) {
            // With a goal the lines go from the front, leaving the goal as the last one; without
            // it they go from the end, leaving the brand's line.
            if (goalLine >= 0)
                body.removeAt(0);
            else
                body.removeLast();
            continue;
        }
        // Reached with one body line left and still no fit: the body goes altogether. The first
        // tag returns if it fits with its two line breaks: 250 characters and a tag of 12 make
        // 264, within 280.
        text = QString(hook + u"\n\n"_s + cta);
        if (!tags.isEmpty() && text.size() + 2 + tags.split(u' ').first().size() <= rules.maxLength)
            text += u"\n\n"_s + tags.split(u' ').first();
        return fitted(text, rules.maxLength);
    }
}

} // namespace backend::post_text
