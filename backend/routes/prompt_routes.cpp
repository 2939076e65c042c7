/*
 * Rewrites a piece of text in one of a fixed set of styles, by plain string rules that give the
 * same result for the same input. The route checks the content and the action, then remix splits
 * the content into sentences and hands them to the branch for that action. Most of the styles wrap
 * the sentences in set phrases or line marks; the punchier and shorter ones also drop filler words
 * and cut sentences at clause boundaries. No state is kept between requests.
 */
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/request_context.h"
#include "http/response.h"
#include "http/router.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int kMaxContentLength = 50000;

QStringList sentencesOf(const QString &content)
{
    // Runs of whitespace become one space before the split, so a line break inside a sentence does
    // not survive into the result.
    static const QRegularExpression gaps(u"\\s+"_s);
    // The lookbehind leaves the end mark with its sentence: "It works. Try it!" gives "It works."
    // and "Try it!". A number such as 3.5 stays whole because no whitespace follows its point.
    static const QRegularExpression boundary(u"(?<=[.?!])\\s+"_s);
    QString flat = content;
    flat.replace(gaps, u" "_s);
    return flat.trimmed().split(boundary, Qt::SkipEmptyParts);
}

QString withoutFillers(QString sentence)
{
    // The pattern takes the space after the word too, so no double space is left behind. A filler
    // directly before a full stop or comma does not match and stays.
    static const QRegularExpression fillers(
        u"\\b(really|very|just|actually|basically|quite|literally|simply|somewhat)\\s+"_s,
        QRegularExpression::CaseInsensitiveOption);
    return sentence.replace(fillers, QString()).trimmed();
}

QString closedWith(QString sentence, QChar mark)
{
    // All end marks are stripped before the new one is added, so "Wait?!" closed with "!" becomes
    // "Wait!".
    while (!sentence.isEmpty() && (sentence.back() == u'.' || sentence.back() == u'!' || sentence.back() == u'?'))
        sentence.chop(1);
    return sentence + mark;
}

qsizetype wordCount(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts).size();
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The sentence's end mark, a full stop when it has none.
QChar endMark(const QString &sentence)
{
    // An empty sentence gives a null character, which matches neither mark and so falls through to
    // the full stop.
    const QChar last = sentence.isEmpty() ? QChar() : sentence.back();
    return last == u'!' || last == u'?' ? last : QChar(u'.');
}

// A shorter sentence that still reads whole: what follows its lead-in ("…: the point") when that
// says enough, else the sentence up to a clause boundary; never a word cut off mid-thought.
QString shortened(const QString &sentence, qsizetype maxWords)
{
    constexpr qsizetype kEnough = 4;
    QString main = sentence;
    // The last colon counts, and it must be followed by a space, so a time such as 10:30 is not
    // taken for a lead-in. A colon at the very start has no lead-in and is ignored.
    if (const qsizetype colon = main.lastIndexOf(u": "_s); colon > 0) {
        const QString point = main.mid(colon + 2).trimmed();
        if (wordCount(point) >= kEnough)
            main = capitalised(point);
    }
    if (wordCount(main) > maxWords) {
        static const QRegularExpression boundary(u"[,;]\\s|\\s[—–-]\\s"_s);
        // Keeps the last boundary that leaves between kEnough and maxWords words. With a limit of
        // 16 and boundaries after 3, 9 and 20 words, the cut falls after 9. The counts only grow
        // from left to right, so the loop can stop at the first one over the limit. Without a
        // fitting boundary the sentence stays whole, even if it is too long.
        qsizetype cut = -1;
        for (auto it = boundary.globalMatch(main); it.hasNext();) {
            const qsizetype at = it.next().capturedStart();
            const qsizetype words = wordCount(main.left(at));
            if (words > maxWords)
                break;
            if (words >= kEnough)
                cut = at;
        }
        if (cut > 0)
            main = main.left(cut);
    }
    // The mark is taken from the original sentence, because a cut may have removed it from the
    // shortened one: a question stays a question.
    return closedWith(main.trimmed(), endMark(sentence));
}

// A sentence's clauses as sentences of their own ("…, and …", "…: …", "…; …").
QStringList burstsOf(const QString &sentence)
{
    // The comma and the joining word are consumed together: "We tried, and it worked" gives "We
    // tried" and "It worked". An "and" without a comma does not split.
    static const QRegularExpression joins(u",\\s+(?:and|but|so)\\s+|:\\s+|;\\s+"_s, QRegularExpression::CaseInsensitiveOption);
    QStringList bursts;
    for (const QString &part : sentence.split(joins, Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            bursts << capitalised(part.trimmed());
    }
    return bursts;
}

QString lines(const QStringList &sentences, const std::function<QString(qsizetype, const QString &)> &line)
{
    QStringList out;
    for (qsizetype i = 0; i < sentences.size(); ++i)
        out << line(i, sentences.at(i));
    return out.join(u'\n');
}

// Each action rewrites in its own recognisable way, the same way every time.
QString remix(const QString &content, const QString &action)
{
    const QStringList sentences = sentencesOf(content);
    const QString body = sentences.join(u' ');
    if (action == u"punchier") {
        QStringList bursts;
        for (const QString &sentence : sentences)
            bursts << burstsOf(withoutFillers(sentence));
        return lines(bursts, [](qsizetype, const QString &s) -> QString { return closedWith(s, u'!'); });
    }
    // The route has refused blank content, so there is a first sentence here; the others are
    // dropped.
    if (action == u"shorter")
        return shortened(withoutFillers(sentences.value(0)), 16);
    if (action == u"contrarian")
        return u"Unpopular opinion: most people get this backwards.\n\n"_s + body
            + u"\n\nChange my mind."_s;
    if (action == u"humorous")
        return u"Plot twist: "_s + body + u"\n\n(My coffee read this first and approved.)"_s;
    if (action == u"story")
        return u"A year ago I had no idea about any of this.\n\n"_s + body + u"\n\nThat changed everything."_s;
    // The first sentence becomes the hook and the rest become marked lines. The extra blank line
    // is added just when there are such lines, so a single sentence is not followed by a double
    // gap.
    if (action == u"tiktok")
        return u"POV: "_s + sentences.value(0) + u"\n\n"_s
            + lines(sentences.mid(1), [](qsizetype, const QString &s) -> QString { return u"👉 "_s + s; })
            + (sentences.size() > 1 ? u"\n\n"_s : QString()) + u"#fyp #creator"_s;
    if (action == u"linkedin")
        return u"Here is what I learned:\n\n"_s
            + lines(sentences, [](qsizetype, const QString &s) -> QString { return u"→ "_s + s; })
            + u"\n\nWhat would you add?"_s;
    if (action == u"retention_boost")
        return u"Stay to the end — the last point matters most.\n\n"_s
            + lines(sentences, [](qsizetype i, const QString &s) -> QString { return QString::number(i + 1) + u". "_s + s; })
            + u"\n\nFollow for part 2."_s;
    // Reached if an action is in kActions but has no branch above, so a new action needs both.
    return {};
}

// The route's refusal text lists the actions in this order.
const QStringList kActions = {u"punchier"_s, u"shorter"_s,  u"contrarian"_s, u"humorous"_s,
                              u"story"_s,    u"tiktok"_s,   u"linkedin"_s,   u"retention_boost"_s};

} // namespace

void registerPromptRoutes(Router &router, ServerContext &)
{
    const auto remixBody = BodyFields{field::text(u"content"_s, kMaxContentLength).required(),
                                      field::name(u"remix_action"_s).required(), field::name(u"brand_tone"_s)}
                               .refusedWith(400);
    router.post(u"/prompt/remix"_s, remixBody, [](RequestContext &request) {
        const QJsonObject body = request.jsonObject();
        const QJsonValue content = body.value(u"content"_s);
        const QJsonValue action = body.value(u"remix_action"_s);
        const QJsonValue tone = body.value(u"brand_tone"_s);
        if (!content.isString() || content.toString().trimmed().isEmpty())
            throw HttpError::badRequest(u"content is required"_s);
        // The limit applies to the text as sent, including surrounding whitespace, and counts
        // UTF-16 units.
        if (content.toString().size() > kMaxContentLength)
            throw HttpError::badRequest(u"content is too long"_s);
        if (!action.isString() || !kActions.contains(action.toString()))
            throw HttpError::badRequest(u"remix_action must be one of: "_s + kActions.join(u", "_s));
        if (!tone.isUndefined() && !tone.isNull() && !tone.isString())
            throw HttpError::badRequest(u"brand_tone must be text or null"_s);
        const QString remixed = remix(content.toString(), action.toString());
        return Response::json(QJsonObject{{u"remixed_content"_s, remixed},
                                          {u"remix_action"_s, action.toString()}});
    });
}

} // namespace backend
