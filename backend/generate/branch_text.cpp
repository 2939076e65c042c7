/*
 * Rewrites a text for one destination format by filling fixed templates with its sentences.
 * rewrite() splits the source with sentencesOf() and picks a layout by format name; carousels go
 * through slides() and threads through thread(), while cut() keeps tweets short. It does not check
 * the format: a name that matches no branch gets the newsletter layout, so callers need isFormat()
 * first.
 */
#include "generate/branch_text.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace backend::branch_text {

namespace {

constexpr qsizetype kTweetLength = 280;
constexpr int kMaxThreadTweets = 8;
constexpr int kMinThreadTweets = 5;

// The source's sentences, blank ones left out.
QStringList sentencesOf(const QString &source)
{
    // The lookbehind keeps the end mark with its sentence, and whitespace must follow it, so "3.5"
    // stays whole.
    static const QRegularExpression boundary(u"(?<=[.!?])\\s+|\\n+"_s);
    QStringList sentences;
    for (const QString &piece : source.split(boundary)) {
        const QString sentence = piece.simplified();
        if (!sentence.isEmpty())
            sentences << sentence;
    }
    // A blank source yields one empty sentence, because rewrite() takes the first element without
    // checking.
    if (sentences.isEmpty())
        sentences << source.simplified();
    return sentences;
}

QString cut(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // One character is kept free for the ellipsis: 279 characters plus the mark make 280.
    qsizetype end = length - 1;
    // Never split a surrogate pair.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end).trimmed() + u"\u2026"_s;
}

QStringList slides(const QStringList &sentences, int count)
{
    QStringList result;
    // Numbering starts at 2, as slide 1 holds the title; six sentences fill slides 2 to 7.
    for (int i = 0; i < count && i < sentences.size(); ++i)
        result << u"Slide %1: %2"_s.arg(i + 2).arg(sentences.at(i));
    return result;
}

QString thread(const QString &title, const QStringList &sentences)
{
    QStringList tweets{cut(u"\U0001F9F5 %1 \u2014 a thread"_s.arg(title), kTweetLength)};
    for (const QString &sentence : sentences) {
        // Leaves room for the closing tweet: the title, up to six sentences and the closing make
        // eight.
        if (tweets.size() >= kMaxThreadTweets - 1)
            break;
        // The spare characters leave room for the number put in front later, such as "3/ ".
        tweets << cut(sentence, kTweetLength - 6);
    }
    // A single sentence gives title, sentence, two fillers and the closing, five in all.
    while (tweets.size() < kMinThreadTweets - 1)
        tweets << u"Save this and come back to it when you need it."_s;
    tweets << u"That's a wrap. Follow for more on %1."_s.arg(title);
    QStringList numbered;
    // The text is inserted after the number, so a "%1" inside a tweet is left alone.
    for (int i = 0; i < tweets.size(); ++i)
        numbered << u"%1/ %2"_s.arg(i + 1).arg(tweets.at(i));
    return numbered.join(u"\n\n"_s);
}

} // namespace

const QStringList &formats()
{
    static const QStringList list = {u"linkedin_post"_s,  u"linkedin_carousel"_s, u"instagram_reel"_s,
                                     u"instagram_carousel"_s, u"twitter_thread"_s, u"twitter_post"_s,
                                     u"tiktok_video"_s,   u"youtube_short"_s,     u"newsletter_email"_s};
    return list;
}

bool isFormat(const QString &format)
{
    return formats().contains(format);
}

QString platformOf(const QString &format)
{
    return format.section(u'_', 0, 0);
}

QString rewrite(const QString &format, const QString &title, const QString &source)
{
    const QStringList sentences = sentencesOf(source);
    const QString first = sentences.first();
    const QStringList rest = sentences.mid(1);
    if (format == u"linkedin_post"_s) {
        QStringList lines{first, QString()};
        for (const QString &sentence : rest.mid(0, 4))
            lines << u"\u2192 "_s + sentence;
        // The title becomes one hashtag without spaces or punctuation: "Ship it, daily" gives
        // #Shipitdaily.
        lines << QString() << u"What would you add? Tell me in the comments."_s << QString()
              << u"#%1 #LessonsLearned"_s.arg(QString(title).remove(QRegularExpression(u"[^A-Za-z0-9]"_s)));
        return lines.join(u'\n');
    }
    if (format == u"linkedin_carousel"_s || format == u"instagram_carousel"_s) {
        QStringList lines{u"Slide 1: "_s + title};
        lines << slides(sentences, 6);
        lines << u"Last slide: Save this and share it with someone who needs it."_s;
        return lines.join(u'\n');
    }
    if (format == u"instagram_reel"_s || format == u"tiktok_video"_s || format == u"youtube_short"_s) {
        QStringList lines{u"HOOK (0-3s): "_s + first};
        // The hook fills the first three seconds and each scene takes eight: 3-11, 11-19, 19-27,
        // 27-35.
        int second = 3;
        for (const QString &sentence : rest.mid(0, 4)) {
            lines << u"[%1-%2s] VISUAL: b-roll that shows it. VOICE: %3"_s.arg(second).arg(second + 8).arg(sentence);
            second += 8;
        }
        lines << u"CTA: Follow for part two."_s;
        return lines.join(u'\n');
    }
    if (format == u"twitter_thread"_s)
        return thread(title, sentences);
    if (format == u"twitter_post"_s)
        return cut(first, kTweetLength);
    // newsletter_email
    QStringList lines{u"Subject: "_s + title, QString(), u"Hi there,"_s, QString(), first};
    for (const QString &sentence : rest)
        lines << sentence;
    lines << QString() << u"Reply and tell me what you think."_s;
    return lines.join(u'\n');
}

} // namespace backend::branch_text
