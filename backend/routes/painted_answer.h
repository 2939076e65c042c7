#pragma once

#include "generate/picture.h"
#include "http/response.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <functional>

namespace backend {

class RequestContext;
struct ServerContext;

// An answer whose pictures are still to be painted. `finish` gets their links, in order, on
// the request thread.
struct Draft {
    QList<picture::Order> pictures{};
    std::function<QJsonObject(const QStringList &links)> finish{};
};

// Paints the draft's pictures off the request thread and answers once they are stored.
Response answerWhenPainted(ServerContext &context, RequestContext &request, Draft draft);

} // namespace backend
