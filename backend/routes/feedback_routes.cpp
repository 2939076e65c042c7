/*
 * Registers the POST /feedback route, which trims and checks a category and a message, stores them
 * under the requesting user's uid and answers 201 with the new id.
 */
#include "routes/sharing_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "server_context.h"
#include "store/sharing_store.h"

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr qsizetype maxCategoryLength = 64;
constexpr qsizetype maxMessageLength = 10000;

} // namespace

void registerFeedbackRoutes(Router &router, ServerContext &context)
{
    const BodyFields feedbackBody{field::name(u"category"_s),
                                  field::text(u"message"_s, maxMessageLength).required()};
    router.post(u"/feedback"_s, feedbackBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        // Leaving the category out gives "general", but sending an empty or blank one does not: it
        // is trimmed to nothing and refused below.
        const auto category = body.value(u"category"_s).toString(u"general"_s).trimmed();
        const auto message = body.value(u"message"_s).toString().trimmed();
        if (category.isEmpty() || category.size() > maxCategoryLength)
            throw HttpError::unprocessable(u"category must be a short text."_s);
        if (message.isEmpty())
            throw HttpError::unprocessable(u"message is required."_s);
        // The length is taken after trimming, so blanks around a message of exactly 10000
        // characters do not count against it here. The limit itself is still accepted.
        if (message.size() > maxMessageLength)
            throw HttpError::unprocessable(u"message is too long."_s);
        const auto id = FeedbackStore(context.database).add(request.user().uid, category, message, context.clock.now());
        return Response::json(QJsonObject{{u"id"_s, id}, {u"category"_s, category}, {u"success"_s, true}}, 201);
    });
}

} // namespace backend
