#pragma once

#include "rag/chunking.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace backend::rag {

// The brand context of a workspace as the assistant speaks of it.
struct BrandContext {
    QString name{};
    QString niche{};
    QString tone{};
    QString audience{};
    QString description{};

    static BrandContext fromWorkspace(const QJsonObject &workspace);
    bool isEmpty() const;
};

// A post the message asks the assistant to create or schedule.
struct PostRequest {
    QString type{};       // "create_post" or "schedule_post"
    QString platform{};
    QString topic{};
    std::optional<QDateTime> scheduledAt{};  // UTC, for "schedule_post"
};

// Whether the message asks for a post to be created or scheduled, and what it asks for.
std::optional<PostRequest> postRequestIn(const QString &message, const QDateTime &now);

// The sentences of a passage that share most terms with the question, in passage order.
QString passageFor(const QString &passage, const QString &question);

// What a drafted post states from the passages found for it: in each passage, the sentences from
// the first one that shares two of the topic's terms (or its only one) on; three at most, best
// passage first.
QStringList factsFor(const QList<Hit> &hits, const QString &topic);

// Replies are stored and streamed whole: none is longer than this.
inline constexpr qsizetype maxReplyChars = 12'000;
// The reply cut to maxReplyChars, at a line or word, and marked as cut.
QString limitedReply(const QString &reply);

// A regenerated prompt may end in "[Instruction: ...]": the question without it, and the
// instruction (empty when there is none).
std::pair<QString, QString> splitInstruction(const QString &message);

// The reply reshaped as the instruction asks (shorter, a checklist, punchier, more formal). Only
// the leading paragraph changes, so cards and blocks further down stay whole.
QString applyInstruction(const QString &reply, const QString &instruction);

// A short conversation title from its first message.
QString titleFrom(const QString &message);

// The reply cut into the pieces that go out as token events.
QStringList tokenPieces(const QString &reply);

} // namespace backend::rag
