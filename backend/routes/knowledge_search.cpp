#include "routes/knowledge_search.h"

#include "rag/knowledge_index.h"

#include <algorithm>

namespace backend {

KnowledgeSearch searchKnowledge(Database &reader, const QString &workspace, const QStringList &onlyIds,
                                const QString &query, int limit, const ExtraPassages &extra)
{
    KnowledgeSearch search;
    search.sourceTypes = extra.sourceTypes;
    search.hits = searchIndexedChunks(reader, workspace, onlyIds, query, limit, &search.sourceTypes);
    if (!extra.chunks.isEmpty()) {
        search.hits.append(rag::rank(extra.chunks, query, limit));
        std::stable_sort(search.hits.begin(), search.hits.end(),
                         [](const rag::Hit &a, const rag::Hit &b) { return a.score > b.score; });
        if (search.hits.size() > limit)
            search.hits.resize(limit);
    }
    return search;
}

} // namespace backend
