/*
 * Supplies sample topics and finds the faults in texts generated from them. faultsOf looks up each
 * place where the topic stands, checks the words on either side against how that topic may read,
 * then checks punctuation, and last hands each line found by hashtagLines to tagFaults. Faults are
 * collected rather than ending the check at the first, so one failing test shows them all, and
 * listed turns them into its message.
 */
#include "written_text.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace backend_tests {

const QList<TopicCase> &topicCases()
{
    // Built once, on the first call, and returned by reference. `said` is not always `topic`: a
    // closing full stop or exclamation mark is dropped while a question mark stays, and a request
    // keeps only its subject, as "cold fermentation & crust". The nouns are lower case, "leeds"
    // for "Leeds", because tagFaults lowers a tag before comparing.
    static const QList<TopicCase> cases = {
        {"clause", u"why sourdough needs a long cold proof"_s, u"why sourdough needs a long cold proof"_s,
         TopicCase::AfterAbout, {u"sourdough"_s, u"proof"_s}},
        {"capitalised clause", u"Why sourdough crust goes soft"_s, u"why sourdough crust goes soft"_s,
         TopicCase::AfterAbout, {u"sourdough"_s, u"crust"_s}},
        {"question", u"Why does sourdough need a long cold proof?"_s, u"why does sourdough need a long cold proof?"_s,
         TopicCase::Alone, {u"sourdough"_s, u"proof"_s}},
        {"numbered list title", u"5 tips for scoring sourdough like a pro"_s, u"5 tips for scoring sourdough like a pro"_s,
         TopicCase::Alone, {u"tips"_s, u"scoring"_s, u"sourdough"_s}},
        {"counted list title", u"Five glazing mistakes beginners make"_s, u"five glazing mistakes beginners make"_s,
         TopicCase::Alone, {u"glazing"_s, u"mistakes"_s, u"beginners"_s}},
        {"single noun", u"sourdough"_s, u"sourdough"_s, TopicCase::Inside, {u"sourdough"_s}},
        {"long sentence", u"We finally opened our second bakery in Leeds after three years of saving every penny."_s,
         u"we finally opened our second bakery in Leeds after three years of saving every penny"_s, TopicCase::Alone,
         {u"bakery"_s, u"leeds"_s, u"years"_s, u"saving"_s, u"penny"_s}},
        {"title of its own", u"Behind the scenes of our bake day"_s, u"behind the scenes of our bake day"_s,
         TopicCase::Alone, {u"scenes"_s, u"bake"_s, u"day"_s}},
        {"punctuation, emoji and accents", u"Crème brûlée 🍮 — tips & tricks for beginners!"_s,
         u"Crème brûlée 🍮 — tips & tricks for beginners"_s, TopicCase::Alone,
         {u"crème"_s, u"brûlée"_s, u"tips"_s, u"tricks"_s, u"beginners"_s}},
        {"asked for in a request", u"Write a punchy YouTube script about cold fermentation & crust"_s,
         u"cold fermentation & crust"_s, TopicCase::Inside, {u"fermentation"_s, u"crust"_s}},
    };
    return cases;
}

namespace {

bool isTagLine(const QString &line)
{
    // Letters and digits of any script may follow the "#", so "#crème" passes. "# Title" does not,
    // as a letter or digit must come directly after the sign, and one ordinary word makes the line
    // no tag line.
    static const QRegularExpression tags(u"^\\s*#[\\p{L}\\p{N}]+(\\s+#[\\p{L}\\p{N}]+)*\\s*$"_s);
    return tags.match(line).hasMatch();
}

// Whether the word is nouns run together: "sourdoughcrust" of "sourdough" and "crust".
bool madeOf(const QString &word, const QStringList &nouns)
{
    // Nothing left over means that every part was a noun. This also holds for an empty word passed
    // in, which is why tagFaults turns away a bare "#" first.
    if (word.isEmpty())
        return true;
    for (const QString &noun : nouns) {
        // Takes a noun off the front and tries the rest, going on to the next noun if that fails.
        // "sourdoughproof" leaves "proof", then nothing, and is accepted; "sourdoughbread" leaves
        // "bread" and is not. An empty noun must be skipped, since it would match without
        // shortening the word and the recursion would not end.
        if (!noun.isEmpty() && word.startsWith(noun) && madeOf(word.mid(noun.size()), nouns))
            return true;
    }
    return false;
}

// Changes the first character only and leaves the rest as it is; the check for empty comes first
// because front() needs a character.
QString withFirst(const QString &text, bool upper)
{
    if (text.isEmpty())
        return text;
    return (upper ? text.front().toUpper() : text.front().toLower()) + text.mid(1);
}

} // namespace

std::string listed(const QStringList &faults)
{
    return faults.join(u'\n').toStdString();
}

QStringList hashtagLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        if (isTagLine(line))
            lines.append(line.trimmed());
    }
    return lines;
}

QStringList tagFaults(const QStringList &tags, const TopicCase &topic, const QStringList &extraNouns)
{
    QStringList faults;
    // The extra nouns must be in lower case as well, since the tag is lowered and then compared
    // exactly.
    const QStringList nouns = topic.nouns + extraNouns;
    QStringList seen;
    for (const QString &tag : tags) {
        if (!tag.startsWith(u'#') || tag.size() < 2)
            faults << u"\"%1\" is no hashtag"_s.arg(tag);
        else if (!madeOf(tag.mid(1).toLower(), nouns))
            faults << u"\"%1\" is not made of the nouns %2"_s.arg(tag, nouns.join(u", "_s));
        // "#Sourdough" after "#sourdough" is a repeat. The check is apart from the two above, so
        // one tag can give two faults.
        if (seen.contains(tag, Qt::CaseInsensitive))
            faults << u"\"%1\" comes twice"_s.arg(tag);
        seen << tag;
    }
    return faults;
}

QStringList faultsOf(const QString &text, const TopicCase &topic, int tagLines, const QStringList &extraNouns)
{
    QStringList faults;
    // Every place where the topic stands, with its first letter in either case.
    QList<qsizetype> places;
    for (const bool upper : {false, true}) {
        const QString said = withFirst(topic.said, upper);
        // Steps on by one character, so overlapping places are found too. Apart from the first
        // letter the case must match: "leeds" for "Leeds" counts as missing.
        for (qsizetype at = text.indexOf(said); at >= 0; at = text.indexOf(said, at + 1)) {
            // A topic that starts with a digit, as "5 tips …", is the same in both spellings, and
            // each of its places would otherwise be reported twice.
            if (!places.contains(at))
                places << at;
        }
    }
    // With no place found the loop below does nothing, but punctuation and tags are still checked.
    if (places.isEmpty())
        faults << u"the topic \"%1\" is not there whole"_s.arg(topic.said);

    // A clause or a sentence is no subject of a verb ("if why … matters", "5 tips is easier").
    static const QRegularExpression verbAfter(
        u"^[?!]?\\s+(is|are|was|were|matters?|could|can|changes?|changed|gets?|wrong|for 30 days|the old way|fast|"
        "easier|simpler|as)\\b"_s);
    // A question, a list title or a sentence is no object ("about 5 tips", "if we finally …").
    static const QRegularExpression objectBefore(
        u"\\b(about|at|on|with|if|of|doing|tried|get|master|make|makes|handle|into|for|to|than|cover|through)\\s+$"_s,
        QRegularExpression::CaseInsensitiveOption);
    for (const qsizetype at : places) {
        // About 30 characters on each side for the message; the start is held at 0 when the topic
        // stands near the beginning.
        const QString around = u"…%1…"_s.arg(text.mid(qMax<qsizetype>(0, at - 30), topic.said.size() + 60));
        // Looks at what follows the topic directly: "why sourdough crust goes soft matters" leaves
        // " matters" and is a fault. A noun phrase may be a subject, so Inside is let through.
        if (topic.reads != TopicCase::Inside && verbAfter.match(text.mid(at + topic.said.size())).hasMatch())
            faults << u"the topic is the subject of a verb: %1"_s.arg(around);
        // Looks at what comes directly before: "about 5 tips …" leaves "about " and is a fault.
        // AfterAbout topics are exempt, as that is where they belong.
        if (topic.reads == TopicCase::Alone && objectBefore.match(text.left(at)).hasMatch())
            faults << u"the topic stands where only a noun reads: %1"_s.arg(around);
    }

    // Catches a full stop after another mark ("!."), exactly two dots while "..." passes, a space
    // before a mark, two or more spaces between words, and "At We" or "Follow We", where a
    // sentence stands in place of a name.
    static const QRegularExpression doubled(u"[!?:;,]\\.|(?<![.])\\.\\.(?![.])|\\s[.,:;!?]|\\S  +\\S|\\b(At|Follow) We\\b"_s);
    for (auto it = doubled.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        faults << u"broken punctuation \"%1\" in …%2…"_s.arg(match.captured(0),
                                                              text.mid(qMax<qsizetype>(0, match.capturedStart() - 25), 50));
    }

    const QStringList lines = hashtagLines(text);
    if (lines.size() != tagLines)
        faults << u"%1 lines of hashtags, not %2"_s.arg(lines.size()).arg(tagLines);
    // Each line is judged by itself, so a tag that returns on another line is not reported as
    // coming twice.
    for (const QString &line : lines)
        faults << tagFaults(line.split(u' ', Qt::SkipEmptyParts), topic, extraNouns);
    // Searched in the whole text, so it also finds such a tag inside a sentence, which
    // hashtagLines leaves out.
    static const QRegularExpression filler(u"#creator\\d"_s, QRegularExpression::CaseInsensitiveOption);
    if (text.contains(filler))
        faults << u"numbered filler tags"_s;
    return faults;
}

} // namespace backend_tests
