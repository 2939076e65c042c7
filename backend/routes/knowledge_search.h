#pragma once

#include "rag/chunking.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace backend {

class Database;

// Passages that are not stored documents (posts, attached files), ranked with them.
struct ExtraPassages {
    QList<rag::Chunk> chunks;
    QHash<QString, QString> sourceTypes;  // by the chunks' document ids
};

struct KnowledgeSearch {
    QList<rag::Hit> hits;                 // best first
    QHash<QString, QString> sourceTypes;  // of the documents found, by id
};

// The indexed chunks of the workspace's documents (or of the chosen ones) and the passages of
// `extra` that best match the query, at most `limit`. Reads the chunk index; run it off the
// request thread, with a reader of its own.
KnowledgeSearch searchKnowledge(Database &reader, const QString &workspace, const QStringList &onlyIds,
                                const QString &query, int limit, const ExtraPassages &extra = {});

} // namespace backend
