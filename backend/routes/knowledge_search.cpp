#include "routes/knowledge_search.h"

#include "store/knowledge_store.h"

#include <QDeadlineTimer>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace backend {

KnowledgeSearch searchKnowledge(Database &reader, const QString &workspace, const QStringList &onlyIds,
                                const QString &query, int limit, const ExtraPassages &extra,
                                const SearchLimits &limits)
{
    KnowledgeSearch search;
    search.sourceTypes = extra.sourceTypes;
    const QDeadlineTimer deadline(limits.maxChunkingTime);
    const auto documents = KnowledgeStore(reader).listWithText(workspace, limits.maxTextChars, onlyIds);
    // Newest first, so that a search out of time leaves out the oldest; ranked oldest first
    // as always, which decides between passages of equal score.
    QList<QList<rag::Chunk>> perDocument;
    for (auto i = documents.size() - 1; i >= 0 && !deadline.hasExpired(); --i) {
        const auto document = documents.at(i).toObject();
        const auto id = document.value(u"id"_s).toString();
        search.sourceTypes.insert(id, document.value(u"source_type"_s).toString());
        perDocument.prepend(rag::chunkDocument(id, document.value(u"title"_s).toString(), document.value(u"text"_s).toString()));
    }
    QList<rag::Chunk> chunks;
    for (const auto &list : std::as_const(perDocument))
        chunks.append(list);
    chunks.append(extra.chunks);
    search.hits = rag::rank(chunks, query, limit);
    return search;
}

} // namespace backend
