#pragma once

#include "rag/chat_reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace backend::rag {

// The reply to a message, with the structured blocks the studio renders as cards: a brand
// proposal for brand and voice questions and audits, an analytics card for performance
// questions, and deliverables (post series, scripts, calendars, repurposed matrices) for
// the writing commands. Articles, lists, rewrites and questions are written as asked (see
// chat_answer.h). Deterministic: the same message, passages, brand and posts give the same
// reply. `instruction` is a regeneration's wish, applied to the reply.
QString composeRichReply(const QString &message, const QString &command, const QList<Hit> &hits,
                         const BrandContext &brand, const QJsonArray &posts, const QString &instruction = {});

// The analytics card of a workspace's posts as a JSON object.
QJsonObject analyticsCardOf(const QJsonArray &posts);

} // namespace backend::rag
