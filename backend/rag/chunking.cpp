#include "rag/chunking.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>


using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {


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
    static const QRegularExpression boundary(u"(?<=[.!?])\\s+|\\n\\s*\\n"_s);
    QStringList sentences;
    for (const auto &piece : text.split(boundary, Qt::SkipEmptyParts)) {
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

} // namespace

QStringList tokenize(const QString &text)
{
    static const QRegularExpression word(u"[\\p{L}\\p{N}]+"_s);
    QStringList tokens;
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
    const auto sentences = sentencesOf(text);
    QStringList current;
    qsizetype words = 0;
    auto flush = [&] {
        if (current.isEmpty())
            return;
        chunks.append(Chunk{.documentId = documentId, .title = title,
                            .text = current.join(u' '), .index = int(chunks.size())});
        // The last sentence opens the next passage too.
        const auto last = current.last();
        current = {last};
        words = wordCount(last);
    };
    bool addedSinceFlush = false;
    for (const auto &sentence : sentences) {
        const auto count = wordCount(sentence);
        if (words + count > maxWords && addedSinceFlush) {
            flush();
            addedSinceFlush = false;
        }
        current.append(sentence);
        words += count;
        addedSinceFlush = true;
    }
    if (addedSinceFlush || chunks.isEmpty())
        flush();
    return chunks;
}

} // namespace backend::rag
