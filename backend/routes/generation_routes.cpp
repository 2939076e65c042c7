/*
 * Registers the routes of a user's generation history: listing by type, saving, deleting one entry
 * and clearing the lot. Each handler builds a GenerationStore on the shared database and passes
 * the requesting user's uid, so no state is held here between requests. The handlers keep a
 * reference to the context, which must therefore outlive the router.
 */
#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "server_context.h"
#include "store/project_store.h"

using namespace Qt::StringLiterals;

namespace backend {

void registerGenerationRoutes(Router &router, ServerContext &context)
{
    router.get(u"/generations"_s, [&context](RequestContext &request) {
        const auto type = request.queryValue(u"type"_s);
        if (type.isEmpty())
            throw HttpError::unprocessable(u"type is required."_s);
        return Response::json(GenerationStore(context.database).list(request.user().uid, type));
    });

    const BodyFields generationsBody{{field::name(u"type"_s).required(),
                                      field::text(u"result"_s, limits::document), field::text(u"prompt"_s),
                                      field::name(u"language"_s), field::name(u"platform"_s),
                                      field::name(u"content_type"_s), field::number(u"duration"_s)},
                                     limits::documentBody};
    router.post(u"/generations"_s, generationsBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto type = body.value(u"type"_s).toString().trimmed();
        if (type.isEmpty())
            throw HttpError::unprocessable(u"type is required."_s);
        // A missing result is refused too, because an absent value is not a string; an empty
        // string passes.
        if (!body.value(u"result"_s).isString())
            throw HttpError::unprocessable(u"result must be text."_s);
        // The duration may be left out, but an explicit null is refused: the key is then present
        // and its value is not a number.
        if (body.contains(u"duration"_s) && !body.value(u"duration"_s).isDouble())
            throw HttpError::unprocessable(u"duration must be a number of seconds."_s);
        // Incognito generations are never written to the history.
        if (request.privacy().incognito)
            return Response::json(QJsonObject{{u"id"_s, QJsonValue::Null}, {u"type"_s, type}});
        // Must stay below the incognito return, which answers with a null id and writes nothing.
        // The type goes in separately because it has been trimmed, while the body still holds it
        // as sent.
        const auto id = GenerationStore(context.database).save(request.user().uid, type, body,
                                                               context.clock.now());
        return Response::json(QJsonObject{{u"id"_s, id}, {u"type"_s, type}}, 201);
    });

    router.del(u"/generations/{generation}"_s, [&context](RequestContext &request) {
        if (!GenerationStore(context.database).remove(request.user().uid, request.param(u"generation"_s)))
            throw HttpError::notFound(u"Generation not found."_s);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    // Unlike the single delete, this does not look at whether there was something to remove, so
    // clearing an empty history also reports success.
    router.del(u"/generations"_s, [&context](RequestContext &request) {
        GenerationStore(context.database).removeAll(request.user().uid);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });
}

} // namespace backend
