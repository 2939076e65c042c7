/*
 * Works out what the assistant says by plain string rules, from the arguments alone. Sentences of
 * found passages are chosen by the terms they share with a question or topic, and a message is
 * searched for a post to create or schedule. The wish that splitInstruction takes off a message is
 * what applyInstruction expects. Since applyInstruction can lengthen a reply, the cut of
 * limitedReply belongs after it, and tokenPieces comes last, on the final text.
 */
#include "rag/chat_reply.h"

#include "generate/post_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

constexpr int titleWords = 6;
constexpr int wordsPerToken = 3;
constexpr int maxSentencesPerPassage = 2;
// Passages stored before they were bounded can be a whole document: only this much of one is
// read for the reply, and a quoted sentence is cut to the next.
constexpr qsizetype maxPassageChars = 8000;
constexpr qsizetype maxQuotedChars = 400;
constexpr qsizetype maxFactSentences = 3;

// The text cut at a word before `limit` characters, marked as cut.
QString cutAtWord(const QString &text, qsizetype limit)
{
    // The mark counts towards the limit: the last blank is looked for at index limit - 1 or
    // before, so the kept text and the ellipsis together never exceed it.
    if (text.size() <= limit)
        return text;
    auto cut = text.lastIndexOf(u' ', limit - 1);
    // No blank gives -1, and an early one would drop more than half of the text. Both cut inside
    // the word instead: with a limit of 400 and the last blank at 150, 399 characters stay.
    if (cut < limit / 2)
        cut = limit - 1;
    return text.left(cut).trimmed() + u'\u2026';
}

// A missing key and a value that is not a string both come back as an empty string, so callers
// need only one check.
QString field(const QJsonObject &workspace, const QString &key)
{
    return workspace.value(key).toString().trimmed();
}

} // namespace

QString passageFor(const QString &passage, const QString &question)
{
    // The lookbehind leaves the full stop with its sentence; only the blanks after it are dropped
    // by the split.
    static const QRegularExpression boundary(u"(?<=[.!?])\\s+"_s);
    const auto sentences = passage.left(maxPassageChars).split(boundary, Qt::SkipEmptyParts);
    const auto terms = tokenize(question);
    const QSet<QString> wanted(terms.cbegin(), terms.cend());
    QList<std::pair<int, qsizetype>> scored;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        int score = 0;
        // A term counts each time the sentence repeats it, since only the question's terms are
        // made into a set.
        for (const auto &token : tokenize(sentences[i]))
            score += wanted.contains(token) ? 1 : 0;
        scored.append({score, i});
    }
    // The sort has to be stable: among sentences of equal score the earlier one must stay in
    // front, as it is the one kept.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<qsizetype> keep;
    for (const auto &[score, index] : scored) {
        // A sentence without shared terms is taken only when it ranks first, so a passage is never
        // answered with nothing if it has a sentence. Scores 0, 2, 0, 1 keep sentences 1 and 3;
        // scores 0, 0 keep sentence 0 alone.
        if (keep.size() >= maxSentencesPerPassage || (score == 0 && !keep.isEmpty()))
            break;
        keep.append(index);
    }
    // Back from rank order to reading order.
    std::sort(keep.begin(), keep.end());
    QStringList parts;
    for (const auto index : keep)
        parts.append(cutAtWord(sentences[index].simplified(), maxQuotedChars));
    return parts.join(u' ');
}

QStringList factsFor(const QList<Hit> &hits, const QString &topic)
{
    static const QRegularExpression boundary(u"(?<=[.!?])\\s+"_s);
    const auto terms = tokenize(topic);
    const QSet<QString> wanted(terms.cbegin(), terms.cend());
    // Two shared terms where the topic has them: "sourdough" alone also names the starter's feeding notes.
    const qsizetype needed = std::min<qsizetype>(2, wanted.size());
    QStringList facts;
    // A topic of stop words only leaves nothing to match. Without this return a need of 0 would
    // let the first sentence of any passage through.
    if (needed == 0)
        return facts;
    for (const auto &hit : hits) {
        if (facts.size() >= maxFactSentences)
            break;
        const auto sentences = hit.chunk.text.left(maxPassageChars).split(boundary, Qt::SkipEmptyParts);
        // Only the first sentence has to match; those after it are taken as its continuation,
        // whatever their terms. Without a match the loop below starts at the end and adds nothing.
        const auto first = std::find_if(sentences.cbegin(), sentences.cend(), [&](const QString &sentence) {
            const auto tokens = tokenize(sentence);
            return QSet<QString>(tokens.cbegin(), tokens.cend()).intersect(wanted).size() >= needed;
        });
        for (auto it = first; it != sentences.cend() && facts.size() < maxFactSentences; ++it) {
            const auto sentence = cutAtWord(it->simplified(), maxQuotedChars);
            // Neighbouring passages from chunkDocument share a sentence, so the same fact can turn
            // up in two hits.
            if (!facts.contains(sentence))
                facts.append(sentence);
        }
    }
    return facts;
}

BrandContext BrandContext::fromWorkspace(const QJsonObject &workspace)
{
    BrandContext brand;
    brand.name = field(workspace, u"brand_name"_s);
    if (brand.name.isEmpty())
        brand.name = field(workspace, u"name"_s);
    brand.niche = post_text::phraseOf(workspace, u"niche"_s);
    brand.tone = post_text::phraseOf(workspace, u"tone"_s);
    brand.audience = post_text::phraseOf(workspace, u"target_audience"_s);
    brand.description = field(workspace, u"brand_description"_s);
    return brand;
}

bool BrandContext::isEmpty() const
{
    return name.isEmpty() && niche.isEmpty() && tone.isEmpty() && audience.isEmpty() && description.isEmpty();
}

std::optional<PostRequest> postRequestIn(const QString &message, const QDateTime &now)
{
    // A tweet is an X post and a caption an Instagram one, unless the message names another.
    static const QRegularExpression ask(u"\\b(schedule|create|draft|write|make)\\b.*\\b(posts?|tweets?|captions?)\\b"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    // The dot does not match a line break, so verb and noun must stand on one line. The first verb
    // decides the type, and the greedy middle makes the last noun decide the default platform.
    const auto match = ask.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    PostRequest request;
    request.type = match.captured(1).toLower() == u"schedule"_s ? u"schedule_post"_s : u"create_post"_s;

    static const QList<std::pair<QString, QString>> platforms = {
        {u"linkedin"_s, u"linkedin"_s}, {u"twitter"_s, u"twitter"_s}, {u"instagram"_s, u"instagram"_s},
        {u"facebook"_s, u"facebook"_s}, {u"tiktok"_s, u"tiktok"_s}, {u"youtube"_s, u"youtube"_s},
        {u"reddit"_s, u"reddit"_s}, {u"threads"_s, u"threads"_s},
    };
    const auto lower = message.toLower();
    const auto noun = match.captured(2).toLower();
    request.platform = noun.startsWith(u"tweet"_s) ? u"twitter"_s : noun.startsWith(u"caption"_s) ? u"instagram"_s : u"linkedin"_s;
    // The order of the list decides, not that of the message: "for instagram and linkedin" gives
    // linkedin.
    for (const auto &[word, id] : platforms) {
        if (lower.contains(word)) {
            request.platform = id;
            break;
        }
    }
    // The topic is matched lazily, so it ends before the first word that opens a time or place:
    // "schedule a post about our menu tomorrow at 5pm" gives "our menu". Closing punctuation is
    // left out too.
    static const QRegularExpression about(u"\\b(?:about|on)\\s+(.+?)(?:\\s+(?:for|on|at|tomorrow|today)\\b.*)?[.!?]*$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const auto topic = about.match(message);
    // Without "about", the subject is what the ask leaves: "a tweet announcing our class" is about our class.
    request.topic = topic.hasMatch() ? topic.captured(1).trimmed() : post_text::topicOf(message).words;
    // The last resort is the whole message, so the topic is empty only for a blank message.
    if (request.topic.isEmpty())
        request.topic = message.trimmed();

    if (request.type == u"schedule_post"_s) {
        static const QRegularExpression iso(u"\\b(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(?::\\d{2})?(?:\\.\\d+)?Z?)"_s);
        static const QRegularExpression clock(u"\\bat\\s+(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)?\\b"_s,
                                              QRegularExpression::CaseInsensitiveOption);
        // A time written without Z is read as local time and then converted. An impossible date,
        // such as month 13, leaves the field unset and falls through to the default below.
        if (const auto m = iso.match(message); m.hasMatch()) {
            auto time = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
            if (time.isValid())
                request.scheduledAt = time.toUTC();
        }
        if (!request.scheduledAt) {
            // Tomorrow, at the hour given or at nine (UTC).
            int hour = 9;
            int minute = 0;
            if (const auto m = clock.match(message); m.hasMatch()) {
                // The remainders keep QTime valid whatever digits were matched, and a missing
                // minute reads as 0.
                hour = m.captured(1).toInt() % 24;
                minute = m.captured(2).toInt() % 60;
                const auto half = m.captured(3).toLower();
                // Twelve is the exception on both halves: 5 pm becomes 17 and 12 pm stays 12,
                // while 12 am becomes 0.
                if (half == u"pm"_s && hour < 12)
                    hour += 12;
                if (half == u"am"_s && hour == 12)
                    hour = 0;
            }
            // The day is counted from the caller's clock in UTC, like the hour.
            const auto day = lower.contains(u"today"_s) ? now.toUTC().date() : now.toUTC().date().addDays(1);
            request.scheduledAt = QDateTime(day, QTime(hour, minute), Qt::UTC);
        }
    }
    return request;
}

QString limitedReply(const QString &reply)
{
    if (reply.size() <= maxReplyChars)
        return reply;
    // At a line where there is one, so a card or list stays readable up to the cut.
    auto cut = reply.lastIndexOf(u'\n', maxReplyChars - 1);
    // A line break in the first half would throw away too much of the reply, so the cut falls back
    // to a word.
    if (cut < maxReplyChars / 2)
        return cutAtWord(reply, maxReplyChars);
    return reply.left(cut) + u"\n\u2026"_s;
}

// Only a bracket at the very end counts, and its text cannot hold a closing bracket. "Ideas?
// [Instruction: be concise]" gives "Ideas?" and "be concise"; a message without one is returned
// untrimmed.
std::pair<QString, QString> splitInstruction(const QString &message)
{
    static const QRegularExpression tail(u"\\s*\\[Instruction:\\s*([^\\]]*)\\]\\s*$"_s);
    const auto match = tail.match(message);
    if (!match.hasMatch())
        return {message, QString()};
    return {message.left(match.capturedStart()).trimmed(), match.captured(1).trimmed()};
}

QString applyInstruction(const QString &reply, const QString &instruction)
{
    const auto wish = instruction.toLower();
    if (wish.isEmpty())
        return reply;
    // The rest starts with the blank line itself, so joining it to the new lead restores the
    // spacing.
    const auto cut = reply.indexOf(u"\n\n"_s);
    const QString lead = cut < 0 ? reply : reply.left(cut);
    const QString rest = cut < 0 ? QString() : reply.mid(cut);
    // A reply that opens with a code fence has no prose to reshape, and splitting it into
    // sentences would break the block.
    if (lead.startsWith(u"```"_s))
        return reply;
    // Not at a colon: what follows one ("Our menu: …") is the point of the sentence.
    static const QRegularExpression boundary(u"(?<=[.!?])\\s+"_s);
    const auto sentences = lead.simplified().split(boundary, Qt::SkipEmptyParts);
    QString shaped = lead;
    // The first matching word wins, so a wish for a "concise checklist" is only shortened. A wish
    // that matches none returns the reply unchanged.
    if (wish.contains(u"concise"_s)) {
        shaped = sentences.mid(0, 2).join(u' ');
    } else if (wish.contains(u"checklist"_s)) {
        // The number is filled in before the sentence, so a percent sign followed by a digit in
        // the sentence is not taken for a placeholder.
        QStringList steps;
        for (qsizetype i = 0; i < sentences.size(); ++i)
            steps.append(u"%1. %2"_s.arg(i + 1).arg(sentences[i]));
        shaped = steps.join(u'\n');
    } else if (wish.contains(u"punchier"_s)) {
        // Short lines without the hedges, at most three of them.
        static const QRegularExpression hedges(
            u"\\b(?:really|very|just|basically|actually|quite|kind of|sort of|I think that|I think)\\s+"_s,
            QRegularExpression::CaseInsensitiveOption);
        QStringList lines;
        for (const QString &sentence : sentences.mid(0, 3)) {
            QString line = QString(sentence).replace(hedges, QString()).trimmed();
            // Dropping a hedge can leave a small letter in front: "Just try it." becomes "Try it."
            // The check is needed because an empty line has no first character.
            if (!line.isEmpty())
                line[0] = line[0].toUpper();
            lines.append(line);
        }
        shaped = u"**Short version:** "_s + lines.join(u'\n');
    } else if (wish.contains(u"professional"_s) || wish.contains(u"executive"_s)) {
        // Uses the lead as it was, with its own line breaks, not the split sentences.
        shaped = u"**Summary.** "_s + lead;
    }
    return shaped + rest;
}

QString titleFrom(const QString &message)
{
    auto words = message.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return u"New conversation"_s;
    const bool cut = words.size() > titleWords;
    if (cut)
        words.resize(titleWords);
    auto title = words.join(u' ');
    while (!title.isEmpty() && QString(u".,;:!?"_s).contains(title.back()))
        title.chop(1);
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return cut ? QString(title + u"…"_s) : title;
}

QStringList tokenPieces(const QString &reply)
{
    // Pieces keep their blanks and line breaks so that joining them gives the reply back.
    QStringList pieces;
    QString current;
    int words = 0;
    for (const QChar c : reply) {
        current += c;
        // Blanks are counted rather than words, so two in a row count twice. "a b c d" gives "a b
        // c " and "d", the last piece holding whatever is left.
        if (c == u' ' || c == u'\n') {
            if (++words >= wordsPerToken) {
                pieces.append(current);
                current.clear();
                words = 0;
            }
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

} // namespace backend::rag
