/*
 * Turns calls about shared workspaces into backend requests and their answers into JSON objects or
 * lists. For an invite, pasted text passes through extractToken and then _checkedToken before it
 * is placed in a request path. Calls without a body or query go through one small helper; the
 * others build their own Request. Every operation accepts status 200 alone and hands any other
 * status to _fail, which throws. Nothing is kept between calls.
 */
#include "Services/Api/workspace_sharing_service.h"

#include "Services/Backend/backend_request.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Request;

namespace {

// Share tokens are URL-safe words; anything else did not come from a share link.
constexpr qsizetype maxTokenLength = 256;

// For requests without body or query. The parameters are taken by value and the Request is a local
// of the coroutine, so they stay alive while send is suspended.
QCoro::Task<Answer> sendWorkspaceShared(const QByteArray method, const QString path)
{
    const Request request{.method = method, .path = path, .headers = HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

} // namespace

// Only finds the candidate token and does not judge its characters; _checkedToken does that
// afterwards. Empty or blank input gives an empty string, not an error.
QString WorkspaceSharingService::extractToken(const QString &pasted)
{
    auto text = pasted.trimmed();
    if (text.isEmpty())
        return {};
    text = text.section(u'?', 0, 0).section(u'#', 0, 0);
    // In a link the token follows the kind of link ("/invite/<token>"); a link that ends at the
    // kind holds no token.
    const qsizetype schemeEnd = text.indexOf(u"://"_s);
    if (schemeEnd >= 0) {
        const auto segments = text.mid(schemeEnd + 3).section(u'/', 1).split(u'/', Qt::SkipEmptyParts);
        return segments.size() < 2 ? QString() : segments.last();
    }
    // Without a scheme the last non-empty piece is taken, so "abc" and "invite/abc/" both give
    // "abc". Text made only of slashes has no pieces, hence the check before last().
    const auto pieces = text.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

QString WorkspaceSharingService::_checkedToken(const QString &token)
{
    // Static, so the pattern is built once on first use. Percent signs are outside the set, so a
    // percent-encoded token is refused.
    static const QRegularExpression pattern(u"^[A-Za-z0-9._~-]+$"_s);
    if (token.isEmpty() || token.size() > maxTokenLength || !pattern.match(token).hasMatch())
        throw AppError(u"This link is not valid. Check it and try again."_s);
    return token;
}

// Always throws, so the callers can read the answer as a success on the lines after their status
// check.
void WorkspaceSharingService::_fail(const Answer &answer)
{
    throw AppError(supabase_service::_errorFrom(answer, u"Something went wrong. Please try again."_s));
}

// The check runs before the first co_await, so a bad token sends no request. The exception still
// reaches the caller through the task, when it is awaited.
QCoro::Task<QJsonObject> WorkspaceSharingService::preview(QString pasted)
{
    const auto token = _checkedToken(extractToken(pasted));
    const auto answer = co_await sendWorkspaceShared("GET", backend_request::path(u"/workspaces/shared/%1"_s, token));
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<QJsonObject> WorkspaceSharingService::join(QString pasted)
{
    const auto token = _checkedToken(extractToken(pasted));
    const auto answer = co_await sendWorkspaceShared("POST", backend_request::path(u"/workspaces/shared/%1/join"_s, token));
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<QJsonObject> WorkspaceSharingService::members(QString workspaceId)
{
    const auto answer = co_await sendWorkspaceShared("GET", backend_request::path(u"/workspaces/%1/members"_s, workspaceId));
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<> WorkspaceSharingService::removeMember(QString workspaceId, QString userId)
{
    const auto answer = co_await sendWorkspaceShared(
        "DELETE", backend_request::path(u"/workspaces/%1/members/%2"_s, workspaceId, userId));
    if (answer.status != 200)
        _fail(answer);
}

// Builds its own Request because sendWorkspaceShared carries no body. The permission text is sent
// as given; no list of allowed values is checked here.
QCoro::Task<> WorkspaceSharingService::setMemberAccess(QString workspaceId, QString userId, QString permission)
{
    const Request request{.method = "PATCH",
                          .path = backend_request::path(u"/workspaces/%1/members/%2"_s, workspaceId, userId),
                          .body = QJsonObject{{u"permission"_s, permission}},
                          .headers = HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        _fail(answer);
}

QCoro::Task<QList<QJsonObject>> WorkspaceSharingService::listShareLinks(QString workspaceId)
{
    const auto answer = co_await sendWorkspaceShared("GET", backend_request::path(u"/workspaces/%1/shares"_s, workspaceId));
    if (answer.status != 200)
        _fail(answer);
    co_return answer.list();
}

QCoro::Task<QJsonObject> WorkspaceSharingService::createShareLink(QString workspaceId, QString permission)
{
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/workspaces/%1/share"_s, workspaceId),
                          .body = QJsonObject{{u"permission"_s, permission}},
                          .headers = HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<> WorkspaceSharingService::revokeShareLink(QString workspaceId, QString linkId)
{
    const auto answer = co_await sendWorkspaceShared(
        "DELETE", backend_request::path(u"/workspaces/%1/share/%2"_s, workspaceId, linkId));
    if (answer.status != 200)
        _fail(answer);
}

// Accepts either a bare array or an object with the array under "entries". The limit of 25 is only
// asked of the server: a longer answer is not cut here, and the order is kept as received.
QCoro::Task<QList<QJsonObject>> WorkspaceSharingService::activity(QString workspaceId)
{
    const Request request{.method = "GET",
                          .path = backend_request::path(u"/workspaces/%1/activity"_s, workspaceId),
                          .query = {{u"limit"_s, QString::number(activityLimit)}},
                          .headers = HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        _fail(answer);
    auto decoded = answer.json();
    // An object without "entries" turns into Undefined here, so {} ends as an empty list below,
    // just as a null answer does. Any other value that is not an array raises an error.
    if (decoded.isObject())
        decoded = decoded.toObject().value(u"entries"_s);
    QList<QJsonObject> entries;
    if (decoded.isNull() || decoded.isUndefined())
        co_return entries;
    if (!decoded.isArray())
        throw AppError(u"The activity answer is not a list."_s);
    for (const auto &entry : decoded.toArray()) {
        // One entry of the wrong type fails the whole call, so the caller never gets a partly
        // filled list.
        if (!entry.isObject())
            throw AppError(u"An activity entry is not an object."_s);
        entries.append(entry.toObject());
    }
    co_return entries;
}
