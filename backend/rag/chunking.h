#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace backend::rag {

// A passage of a document: the unit that retrieval ranks and the reply quotes.
struct Chunk {
    QString documentId{};
    QString title{};
    QString text{};
    int index = 0;
};

struct Hit {
    Chunk chunk{};
    double score = 0;
};

// Lower-cased word tokens without the common words that carry no meaning for retrieval.
QStringList tokenize(const QString &text);

// Splits a document into passages of about `maxWords` words, cut at sentence ends where
// possible, overlapping by one sentence so a fact at a boundary is not lost. A sentence longer
// than half a passage is cut into pieces, so no passage is much over `maxWords` words or ten
// characters a word.
QList<Chunk> chunkDocument(const QString &documentId, const QString &title, const QString &text,
                           int maxWords = 120);

} // namespace backend::rag
