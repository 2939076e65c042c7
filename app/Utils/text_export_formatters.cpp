/*
 * Rewrites Markdown for several destinations in passes of regular expressions. Line ends are made
 * "\n" first, because the later patterns and splits look for that alone; markup is then removed or
 * replaced, and most formatters finish by collapsing blank lines and trimming. The thread builder
 * instead cuts the text into paragraphs, sentences and finally words until each piece fits.
 */
#include "Utils/text_export_formatters.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each thread has its own cache, so no lock is needed. The returned reference points into the
// hash, which may move its entries when it grows: use it before calling re() again.
const QRegularExpression &re(const char16_t *pattern, bool multiLine = false)
{
    // Patterns are few and fixed; each is compiled once per process.
    static thread_local QHash<QString, QRegularExpression> cache;
    // The suffix keeps the multi-line and the plain form of one pattern apart; otherwise whichever
    // was compiled first would serve both.
    const QString key = QString::fromUtf16(pattern) + (multiLine ? u"\x01"_s : QString());
    auto it = cache.find(key);
    if (it == cache.end()) {
        QRegularExpression compiled(QString::fromUtf16(pattern),
                                    multiLine ? QRegularExpression::MultilineOption
                                              : QRegularExpression::NoPatternOption);
        it = cache.insert(key, compiled);
    }
    return *it;
}

QString replaced(QString text, const QRegularExpression &pattern, const QString &with)
{
    return text.replace(pattern, with);
}

// Offsets refer to the untouched input, and `last` marks how far it has been copied. In "a **b**
// c" the match covers 2 to 7: "a " is copied, the callback's text added, then the rest from 7. The
// callback's text is not searched again.
QString replacedBy(const QString &text, const QRegularExpression &pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &with)
{
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += with(match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString unixLineEnds(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s);
}

QString collapseBlankRuns(const QString &text)
{
    return replaced(text, re(u"\n{3,}"), u"\n\n"_s);
}

QString stripEmphasis(QString text)
{
    // Bold must go before italic: the single-star pattern would find "*a*" inside "**a**" and
    // leave a star on each side.
    text.replace(re(u"\\*\\*([^*]+)\\*\\*"), u"\\1"_s);
    text.replace(re(u"\\*([^*]+)\\*"), u"\\1"_s);
    return text;
}

QString stripLinks(QString text)
{
    return text.replace(re(u"\\[([^\\]]+)\\]\\([^)]+\\)"), u"\\1"_s);
}

// Steps shared by plain text and teleprompter: line ends, bold, italic, headings, links.
QString stripInlineMarkdown(const QString &text)
{
    QString out = stripEmphasis(unixLineEnds(text));
    // No blank is required after the marks, so "#tag" becomes "tag" here, unlike in toHeadline().
    out.remove(re(u"^#+\\s*", true));
    return stripLinks(out);
}

QStringList sentencesOf(const QString &paragraph)
{
    // The lookbehind consumes only the white space, so each sentence keeps its closing mark: "One.
    // Two?" gives "One." and "Two?".
    return paragraph.split(re(u"(?<=[.?!])\\s+"));
}

// Cuts a text longer than the limit at blanks; a single word longer than the limit is cut
// between code points, never inside a surrogate pair.
QStringList cutToLength(const QString &text, int limit)
{
    QStringList pieces;
    QString current;
    const auto flushWord = [&](QString word) {
        while (word.size() > limit) {
            qsizetype cut = limit;
            if (word.at(cut - 1).isHighSurrogate())
                --cut;
            pieces << word.left(cut);
            word = word.mid(cut);
        }
        return word;
    };
    for (const QString &word : text.split(re(u"\\s+"), Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : QString(current + u' ' + word);
        if (candidate.size() <= limit) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty())
            pieces << current;
        // The rest of an overlong word is not a piece yet; it starts the next one, so following
        // words can join it.
        current = flushWord(word);
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

bool isHashtagOnlyLine(const QString &line)
{
    return re(u"^#\\w+(\\s+#\\w+)*$").match(line).hasMatch();
}

} // namespace

QString TextExportFormatters::toPlainText(const QString &text)
{
    QString out = stripInlineMarkdown(text);
    // The code's own text stays and only the backticks go; toTeleprompter() drops both.
    out.replace(re(u"`+([^`]+)`+"), u"\\1"_s);
    out.remove(re(u"^[•\\-\\*]\\s*", true));
    return collapseBlankRuns(out).trimmed();
}

// Gives the first line that still has text once its markup is gone. A heading ending in a colon is
// treated as a label: the first is remembered and used only if no other line qualifies. "##
// Title:" followed by "1. **Sourdough** at home" gives "Sourdough at home"; the heading alone
// gives "Title".
QString TextExportFormatters::toHeadline(const QString &text)
{
    QString label;
    for (const QString &line : unixLineEnds(text).split(u'\n')) {
        // A heading needs a blank after its marks: "#Sourdough" is a hashtag and stays.
        const auto heading = re(u"^\\s*#{1,6}\\s+(.*)$").match(line);
        QString plain = heading.hasMatch() ? heading.captured(1) : line;
        // The blank after the marker is required, so "-5 degrees" and "3.5 cups" stay whole. This
        // comes before the emphasis is stripped, or the bullet in "* a *b*" would pair with the
        // star before b.
        plain.remove(re(u"^\\s*([•\\-\\*]|\\d+[.)])\\s+"));
        plain = stripLinks(stripEmphasis(plain)).replace(re(u"`+([^`]+)`+"), u"\\1"_s).simplified();
        if (plain.isEmpty())
            continue;
        if (heading.hasMatch() && plain.endsWith(u':')) {
            if (label.isEmpty())
                label = plain.chopped(1).trimmed();
            continue;
        }
        return plain;
    }
    return label;
}

QString TextExportFormatters::toCleanMarkdown(const QString &text)
{
    return collapseBlankRuns(unixLineEnds(text).trimmed());
}

QString TextExportFormatters::toTeleprompter(const QString &text)
{
    QString stripped = stripInlineMarkdown(text);
    // The pattern also runs across line ends, so it takes fenced blocks too. It has to come before
    // the split, which would part the opening and closing backticks of a block with a blank line
    // in it.
    stripped.remove(re(u"`+[^`]+`+"));
    const QStringList paragraphs = stripped.split(re(u"\n{2,}"));
    QString out;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const QString paragraph = paragraphs.at(i).trimmed();
        if (paragraph.isEmpty())
            continue;
        for (const QString &sentence : sentencesOf(paragraph)) {
            const QString trimmed = sentence.trimmed();
            if (!trimmed.isEmpty())
                out += trimmed + u"\n\n"_s;
        }
        // "A. B.", a blank line and "C." give A., B., [PAUSE] and C., each set off by a blank
        // line.
        if (i + 1 < paragraphs.size())
            out += u"[PAUSE]\n\n"_s;
    }
    return out.trimmed();
}

QString TextExportFormatters::toLinkedIn(const QString &text)
{
    QString out;
    QStringList hashtags;
    for (const QString &rawLine : unixLineEnds(text).split(u'\n')) {
        QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            out += u'\n';
            continue;
        }
        // Tags are collected before the line is restyled: bold letters are different code points,
        // and \w would no longer match them.
        auto tags = re(u"#\\w+").globalMatch(line);
        while (tags.hasNext())
            hashtags << tags.next().captured(0);
        // A line of hashtags only is the post's tag line, not a heading.
        if (line.startsWith(u'#') && !isHashtagOnlyLine(line)) {
            line = toUnicodeBold(QString(line).remove(re(u"^#+\\s*")).trimmed());
        } else if (line.endsWith(u':') && line.size() <= 40 && !line.contains(u"http"_s)) {
            line = toUnicodeBold(line);
        }
        // A callback is needed because the captured text itself has to be mapped. In a heading
        // that is already bold, the mapped letters pass through unchanged and only the stars go.
        line = replacedBy(line, re(u"\\*\\*([^*]+)\\*\\*"),
                          [](const QRegularExpressionMatch &m) { return toUnicodeBold(m.captured(1)); });
        if (line.startsWith(u"- "_s) || line.startsWith(u"* "_s))
            line = u"• "_s + line.mid(2);
        // Each line becomes its own paragraph. Blank lines in the input add to the run, which
        // collapseBlankRuns() brings back to one.
        out += line + u"\n\n"_s;
    }
    const QString result = collapseBlankRuns(out).trimmed();
    hashtags.removeDuplicates();
    if (hashtags.isEmpty())
        return result;
    const QString joined = hashtags.join(u' ');
    // A post that already closes with the same tags in the same order is not given them twice: "Hi
    // #a" and then "#a #b" collects "#a #b", which the text ends with.
    if (result.endsWith(joined))
        return result;
    return result + u"\n\n"_s + joined;
}

// A paragraph that fits is a post of its own and is not merged with its neighbours; a longer one
// is packed sentence by sentence. The number line is added only afterwards, on top of the measured
// length, because the total must be known first.
QString TextExportFormatters::toTwitterThread(const QString &text)
{
    const QString trimmed = unixLineEnds(text).trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    QStringList chunks;
    for (const QString &rawParagraph : trimmed.split(re(u"\n{2,}"))) {
        const QString paragraph = rawParagraph.trimmed();
        if (paragraph.isEmpty())
            continue;
        if (paragraph.size() <= kThreadChunkLength) {
            chunks << paragraph;
            continue;
        }
        // A sentence too long for one post is cut at blanks, so no post passes X's limit.
        QStringList sentences;
        for (const QString &sentence : sentencesOf(paragraph)) {
            if (sentence.size() <= kThreadChunkLength)
                sentences << sentence;
            else
                sentences << cutToLength(sentence, kThreadChunkLength);
        }
        QString current;
        for (const QString &sentence : sentences) {
            const QString candidate = current.isEmpty() ? sentence : QString(current + u' ' + sentence);
            if (candidate.size() <= kThreadChunkLength) {
                current = candidate;
                continue;
            }
            if (!current.isEmpty())
                chunks << current;
            // Each entry was cut to the limit above, so a post that starts afresh with one fits
            // too.
            current = sentence;
        }
        if (!current.isEmpty())
            chunks << current;
    }
    if (chunks.isEmpty())
        return trimmed;
    if (chunks.size() == 1)
        return u"1/1\n"_s + chunks.first();
    QString out;
    const qsizetype n = chunks.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Two posts A and B come out as "1/2", A, a blank line, "---", "2/2" and B.
        out += QString::number(i + 1) + u'/' + QString::number(n) + u'\n' + chunks.at(i) + u"\n\n"_s;
        if (i + 1 < n)
            out += u"---\n"_s;
    }
    return out.trimmed();
}

QString TextExportFormatters::toUnicodeBold(const QString &text)
{
    QString out;
    // A mapped letter lies beyond U+FFFF and takes two UTF-16 units, so the result is at most
    // twice as long.
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        char32_t mapped = 0;
        // Each range has its own offset to Unicode's mathematical sans-serif bold characters: A is
        // 65 + 120211 = 120276 (U+1D5D4), a is 97 + 120205 = 120302 (U+1D5EE), 0 is 48 + 120764 =
        // 120812 (U+1D7EC). Other characters, accented letters among them, leave `mapped` at 0 and
        // are copied as they are.
        if (u >= u'A' && u <= u'Z')
            mapped = u + 120211;
        else if (u >= u'a' && u <= u'z')
            mapped = u + 120205;
        else if (u >= u'0' && u <= u'9')
            mapped = u + 120764;
        if (mapped) {
            const char32_t point[] = {mapped};
            out += QString::fromUcs4(point, 1);
        } else {
            out += c;
        }
    }
    return out;
}
