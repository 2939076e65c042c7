#pragma once

#include "rag/chat_reply.h"

#include <QString>

#include <optional>

namespace backend::rag {

// What a message asks the assistant to write, read from its words.
struct WritingAsk {
    enum class Kind {
        Article,    // "Write a 1500-word article about …"
        List,       // "Give me ten ideas for …", "5 tips on …"
        Rewrite,    // "Rewrite this: …"
        BrandFact,  // "Which audience does this workspace target?"
    };
    Kind kind = Kind::Article;
    QString subject{};  // what it is about, without the ask
    int count = 0;      // the items of a list
    bool captions = false;  // a list of captions to post as they stand, not of ideas
    int words = 0;      // the length of an article
    QString source{};   // the text a rewrite starts from; empty when the ask names none
};

// The writing the message asks for; none for a plain question.
std::optional<WritingAsk> writingAskIn(const QString &message);

// The reply to an ask, written for the brand from its fields and the passages, naming at its
// end what it drew on. `instruction` is a regeneration's wish ("Make it punchier …"): a punchier
// or more concise reply keeps every point and fact and drops the elaboration around them.
QString composeWriting(const WritingAsk &ask, const QList<Hit> &hits, const BrandContext &brand,
                       const QString &instruction);

// The answer to a plain question from the passages, for the brand; `instruction` as above.
QString composeAnswer(const QString &message, const QList<Hit> &hits, const BrandContext &brand,
                      const QString &instruction);

} // namespace backend::rag
