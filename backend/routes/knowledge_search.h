#pragma once

#include "rag/ranking.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace backend {

class Database;

// How much of a workspace's knowledge one search reads: the newest documents whose texts
// together stay within the characters, chunked for no longer than the time.
struct SearchLimits {
    qsizetype maxTextChars = 12 * 1024 * 1024;
    std::chrono::milliseconds maxChunkingTime{3000};
};

// Passages that are not stored documents (posts, attached files), ranked with them.
struct ExtraPassages {
    QList<rag::Chunk> chunks;
    QHash<QString, QString> sourceTypes;  // by the chunks' document ids
};

struct KnowledgeSearch {
    QList<rag::Hit> hits;                 // best first
    QHash<QString, QString> sourceTypes;  // of the documents read, by id
};

// The passages of the workspace's documents (or of the chosen ones) and of `extra` that best
// match the query, at most `limit`. Slow over large documents: run it off the request thread, with a
// reader of its own.
KnowledgeSearch searchKnowledge(Database &reader, const QString &workspace, const QStringList &onlyIds,
                                const QString &query, int limit, const ExtraPassages &extra = {},
                                const SearchLimits &limits = {});

} // namespace backend
