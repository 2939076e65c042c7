/*
 * Gives integration routes shared readers for request fields, an email lookup and an HTML page
 * builder, and registers the two route families. The readers trim their input and throw an
 * unprocessable error on a bad value, so code after the call can rely on the result.
 */
#include "routes/integration_families.h"
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/request_context.h"
#include "identity/user_store.h"
#include "store/database.h"

using namespace Qt::StringLiterals;

namespace backend {

namespace integration {

QString localNote()
{
    return u"Served by the local Vantrel AI backend; no outside service was contacted."_s;
}

QString workspaceIdOf(const RequestContext &request)
{
    const auto id = request.queryValue(u"workspace_id"_s).trimmed();
    if (id.isEmpty())
        throw HttpError::unprocessable(u"workspace_id is required."_s);
    return id;
}

QString workspaceIdOf(const QJsonObject &body)
{
    const auto value = body.value(u"workspace_id"_s);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        throw HttpError::unprocessable(u"workspace_id is required."_s);
    return value.toString().trimmed();
}

QString textOf(const QJsonObject &body, const QString &key, bool required, qsizetype maxLength)
{
    const auto value = body.value(key);
    // An absent or null field passes and becomes empty text below; a number such as 5 is refused
    // here, since toString would turn it into empty text.
    if (!value.isUndefined() && !value.isNull() && !value.isString())
        throw HttpError::unprocessable(QString(key + u" must be a text."_s));
    const auto text = value.toString().trimmed();
    if (required && text.isEmpty())
        throw HttpError::unprocessable(QString(key + u" is required."_s));
    // Counts UTF-16 units after trimming, so outer spaces are free and most emoji count as two;
    // exactly maxLength passes.
    if (text.size() > maxLength)
        throw HttpError::unprocessable(QString(key + u" is too long."_s));
    return text;
}

QString emailOf(Database &database, const QString &uid)
{
    const auto user = UserStore(database).byUid(uid);
    // An unknown uid yields an empty string, not an error.
    return user ? user->email : QString();
}

// The title is escaped here, but body goes in as markup, so callers must escape any text inside
// it.
QString page(const QString &title, const QString &body)
{
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title.toHtmlEscaped()
           + u"</title><style>body{font-family:sans-serif;max-width:34em;margin:4em auto;}"
             "button{padding:.5em 1.5em;margin-right:1em;}.note{color:#666;font-size:.9em;}</style></head><body><h1>"_s
           + title.toHtmlEscaped() + u"</h1>"_s + body + u"<p class=\"note\">"_s + localNote().toHtmlEscaped()
           + u"</p></body></html>"_s;
}

} // namespace integration

void registerIntegrationRoutes(Router &router, ServerContext &context)
{
    registerOAuthIntegrationRoutes(router, context);
    registerKeyIntegrationRoutes(router, context);
}

} // namespace backend
