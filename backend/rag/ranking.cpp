/*
 * Cuts document text into overlapping passages and scores passages against a query with BM25, all
 * in memory. chunkDocument splits the text into sentences and packs them into chunks by word
 * count. rank puts the query and the chunks through the same tokenize, so both sides are
 * lower-cased and lose the same stop words. No index is kept between calls: rank counts its term
 * frequencies afresh each time.
 */
#include "rag/ranking.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

constexpr double k1 = 1.2;
constexpr double b = 0.75;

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

// The look-behind leaves the closing mark with its sentence, and a blank line also ends one, so a
// heading without a full stop stays apart. simplified() leaves single spaces, which wordCount
// splits on.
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

// "The Q3-plan" gives q3 and plan. Lower-casing comes first because the stop words are held in
// lower case.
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
        // With maxWords 10 and three sentences of 4 words, the third would make 12, so the first
        // two are flushed and the second opens the next chunk. The limit is soft: a sentence is
        // never split, and the one carried over may push a chunk past it.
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

QList<Hit> rank(const QList<Chunk> &chunks, const QString &query, int limit)
{
    const auto queryTokens = tokenize(query);
    const QSet<QString> queryTerms(queryTokens.cbegin(), queryTokens.cend());
    if (chunks.isEmpty() || queryTerms.isEmpty() || limit <= 0)
        return {};

    QList<QHash<QString, int>> frequencies;
    QList<int> lengths;
    QHash<QString, int> documentFrequency;
    double totalLength = 0;
    for (const auto &chunk : chunks) {
        QHash<QString, int> counts;
        const auto tokens = tokenize(QString(chunk.title + u' ' + chunk.text));
        for (const auto &token : tokens)
            ++counts[token];
        // The keys of counts are unique, so a chunk adds one per term however often it repeats the
        // term.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            ++documentFrequency[it.key()];
        lengths.append(int(tokens.size()));
        totalLength += double(tokens.size());
        frequencies.append(std::move(counts));
    }
    const double n = double(chunks.size());
    const double averageLength = std::max(1.0, totalLength / n);

    QList<Hit> hits;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        double score = 0;
        for (const auto &term : queryTerms) {
            const int tf = frequencies[i].value(term);
            if (tf == 0)
                continue;
            const double df = documentFrequency.value(term);
            // The 1 inside the logarithm keeps the weight positive even for a term found in every
            // chunk: n = 2, df = 2 gives ln 1.2, about 0.18.
            const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
            score += idf * (tf * (k1 + 1)) / (tf + k1 * (1 - b + b * lengths[i] / averageLength));
        }
        if (score > 0)
            hits.append(Hit{.chunk = chunks[i], .score = score});
    }
    // Equal scores keep the order of the chunks given.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit &left, const Hit &right) { return left.score > right.score; });
    if (hits.size() > limit)
        hits.resize(limit);
    return hits;
}

} // namespace backend::rag
