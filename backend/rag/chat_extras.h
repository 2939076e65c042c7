#pragma once

#include "rag/chat_reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace backend::rag {

// The reply to a message, with the structured blocks the studio renders as cards: a brand
// proposal for brand and voice questions and audits, an analytics card for performance
// questions, and deliverables (post series, scripts, calendars, repurposed matrices) for
// the writing commands. Deterministic: the same message, passages, brand and posts give the
// same reply.
QString composeRichReply(const QString &message, const QString &command, const QList<Hit> &hits,
                         const BrandContext &brand, const QJsonArray &posts);

// The analytics card of a workspace's posts as a JSON object.
QJsonObject analyticsCardOf(const QJsonArray &posts);

} // namespace backend::rag
