/*
 * Prepares text for retrieval in two ways: as lower-case terms that can be compared, and as
 * overlapping passages of bounded size. A document is split into sentences, overlong sentences
 * into pieces, and these are packed in order until the next one would overrun the passage. The
 * bounds depend on each other: pieces are at most half a passage, which leaves room for the
 * repeated sentence.
 */
#include "rag/chunking.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

// Characters a word takes in a passage's bound; longer runs without a space are cut.
constexpr qsizetype maxWordChars = 10;

// Looked up after lower-casing, so an entry with a capital would never match. The set is built on
// the first call and shared from then on.
const QSet<QString> &stopWords()
{
    static const QSet<QString> words = {
        u"a"_s, u"an"_s, u"and"_s, u"are"_s, u"as"_s, u"at"_s, u"be"_s, u"but"_s, u"by"_s,
        u"can"_s, u"do"_s, u"does"_s, u"for"_s, u"from"_s, u"has"_s, u"have"_s, u"how"_s,
        u"i"_s, u"if"_s, u"in"_s, u"is"_s, u"it"_s, u"its"_s, u"me"_s, u"my"_s, u"of"_s,
        u"on"_s, u"or"_s, u"our"_s, u"so"_s, u"that"_s, u"the"_s, u"their"_s, u"them"_s,
        u"there"_s, u"this"_s, u"to"_s, u"us"_s, u"was"_s, u"we"_s, u"what"_s, u"when"_s,
        u"where"_s, u"which"_s, u"who"_s, u"why"_s, u"will"_s, u"with"_s, u"you"_s,
        u"your"_s, u"about"_s, u"tell"_s, u"please"_s, u"any"_s, u"all"_s, u"were"_s,
    };
    return words;
}

QStringList sentencesOf(const QString &text)
{
    // A blank line ends a sentence as well, so a heading without a full stop does not run into the
    // text below it.
    static const QRegularExpression boundary(u"(?<=[.!?])\\s+|\\n\\s*\\n"_s);
    QStringList sentences;
    for (const auto &piece : text.split(boundary, Qt::SkipEmptyParts)) {
        // Leaves single blanks between words, which the word counts and the splitting at blanks
        // rely on.
        const auto trimmed = piece.simplified();
        if (!trimmed.isEmpty())
            sentences.append(trimmed);
    }
    return sentences;
}

qsizetype wordCount(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts).size();
}

// A sentence too long for a passage in pieces of at most `maxWords` words and `maxChars`
// characters: text without full stops would otherwise be one passage, quoted whole.
QStringList piecesOf(const QString &sentence, int maxWords, qsizetype maxChars)
{
    if (sentence.size() <= maxChars && wordCount(sentence) <= maxWords)
        return {sentence};
    QStringList pieces;
    QString piece;
    int words = 0;
    const auto flush = [&] {
        if (!piece.isEmpty())
            pieces.append(std::exchange(piece, {}));
        words = 0;
    };
    for (const auto word : QStringView(sentence).tokenize(u' ', Qt::SkipEmptyParts)) {
        // A run longer than the bound is cut, and each part counts as a word: with 600 characters
        // allowed, a run of 1500 gives parts of 600, 600 and 300.
        for (qsizetype at = 0; at < word.size(); at += maxChars) {
            const auto part = word.mid(at, maxChars);
            // The extra 1 is the blank that joins the part to the piece. Flushing an empty piece
            // adds nothing.
            if (words >= maxWords || piece.size() + 1 + part.size() > maxChars)
                flush();
            if (!piece.isEmpty())
                piece += u' ';
            piece += part;
            ++words;
        }
    }
    flush();
    return pieces;
}

} // namespace

QStringList tokenize(const QString &text)
{
    static const QRegularExpression word(u"[\\p{L}\\p{N}]+"_s);
    QStringList tokens;
    // Runs of letters and digits in any script are terms; everything else separates them, so
    // "what's" yields "what", which is a stop word, and "s".
    auto matches = word.globalMatch(text.toLower());
    while (matches.hasNext()) {
        const auto token = matches.next().captured();
        if (!stopWords().contains(token))
            tokens.append(token);
    }
    return tokens;
}

QList<Chunk> chunkDocument(const QString &documentId, const QString &title, const QString &text,
                           int maxWords)
{
    QList<Chunk> chunks;
    // Pieces of half a passage, so that a passage of them with its overlap stays within bounds.
    const int pieceWords = std::max(1, maxWords / 2);
    QStringList sentences;
    for (const auto &sentence : sentencesOf(text))
        sentences.append(piecesOf(sentence, pieceWords, pieceWords * maxWordChars));
    QStringList current;
    qsizetype words = 0;
    qsizetype chars = 0;
    auto flush = [&] {
        if (current.isEmpty())
            return;
        // The index is the number of passages before this one, so it counts from 0 without gaps.
        chunks.append(Chunk{.documentId = documentId, .title = title,
                            .text = current.join(u' '), .index = int(chunks.size())});
        // The last sentence opens the next passage too.
        const auto last = current.last();
        // The sentence was copied out first, because this assignment replaces the list it came
        // from.
        current = {last};
        words = wordCount(last);
        chars = last.size();
    };
    const qsizetype maxChars = qsizetype(maxWords) * maxWordChars;
    bool addedSinceFlush = false;
    for (const auto &sentence : sentences) {
        const auto count = wordCount(sentence);
        // The passage is closed before the sentence that would overrun it. With 120 words allowed
        // and sentences of 50, the first passage holds sentences 1 and 2, the second holds 2 and
        // 3.
        if ((words + count > maxWords || chars + 1 + sentence.size() > maxChars) && addedSinceFlush) {
            flush();
            addedSinceFlush = false;
        }
        current.append(sentence);
        words += count;
        chars += 1 + sentence.size();
        addedSinceFlush = true;
    }
    // Closes the last passage. A text without sentences gives an empty list, since flush does
    // nothing when there is nothing to store.
    if (addedSinceFlush || chunks.isEmpty())
        flush();
    return chunks;
}

} // namespace backend::rag
