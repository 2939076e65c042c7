/*
 * Covers the backend's project-sharing routes: joining by link, members and public links. Each
 * operation builds a path, sends one request and hands any status other than 200 to _fail, which
 * raises an AppError. Pasted links are first reduced to a token and passed through
 * WorkspaceSharingService's check, so project and workspace links share the same token rules. The
 * object in a successful answer goes to the caller without its fields being checked.
 */
#include "Services/Api/project_sharing_service.h"

#include "Services/Api/workspace_sharing_service.h"
#include "Services/Backend/backend_request.h"
#include "engine/identity_client.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Request;
using backend_request::TokenSource;

namespace {

// Sends a request that has no body. Both arguments are held by value, so they live in the
// coroutine's own frame and stay valid while it is suspended, even when the caller passed
// temporaries.
QCoro::Task<Answer> sendShared(const QByteArray method, const QString path)
{
    const Request request{.method = method, .path = path, .headers = HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

QString checkedToken(const QString &pasted)
{
    // The token is cut out before it is checked, so the address around it plays no part in the
    // check. If the check throws, no request has been sent yet.
    return WorkspaceSharingService::_checkedToken(ProjectSharingService::extractToken(pasted));
}

} // namespace

QString ProjectSharingService::extractToken(const QString &pasted)
{
    const auto text = pasted.trimmed();
    // A bare token has no question mark and goes straight to the workspace rules below. The text
    // "join?token=abc" is read as an address and gives "abc".
    if (text.contains(u'?')) {
        const QUrl url(text);
        if (url.isValid()) {
            // Percent escapes are decoded before trimming, so encoded blanks at either end are
            // removed too.
            const auto token = QUrlQuery(url).queryItemValue(u"token"_s, QUrl::FullyDecoded).trimmed();
            if (!token.isEmpty())
                return token;
        }
    }
    // Also takes addresses whose query has no token or only a blank one.
    return WorkspaceSharingService::extractToken(text);
}

// Because it never returns, callers may read the answer right after their status check without a
// further branch.
void ProjectSharingService::_fail(const Answer &answer)
{
    throw AppError(supabase_service::_errorFrom(answer, u"Something went wrong. Please try again."_s));
}

QCoro::Task<QJsonObject> ProjectSharingService::previewSharedProject(QString pasted)
{
    const auto token = checkedToken(pasted);
    const auto answer = co_await sendShared("GET", backend_request::path(u"/projects/shared/%1"_s, token));
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<QJsonObject> ProjectSharingService::joinSharedProject(QString pasted)
{
    const auto token = checkedToken(pasted);
    const auto answer = co_await sendShared("POST", backend_request::path(u"/projects/shared/%1/join"_s, token));
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<QJsonObject> ProjectSharingService::getMembers(QString projectId)
{
    const auto answer = co_await sendShared("GET", backend_request::path(u"/projects/%1/members"_s, projectId));
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<> ProjectSharingService::removeMember(QString projectId, QString userId)
{
    const auto answer = co_await sendShared(
        "DELETE", backend_request::path(u"/projects/%1/members/%2"_s, projectId, userId));
    if (answer.status != 200)
        _fail(answer);
}

QCoro::Task<> ProjectSharingService::leaveProject(QString projectId)
{
    const auto user = engine::facility<engine::IdentityClient>().currentUser();
    if (!user)
        throw AppError(u"Not authenticated"_s);
    // Leaving uses the same route as removing another member, so a refusal by the backend reaches
    // the caller as the same kind of AppError.
    co_await removeMember(projectId, user->uid);
}

QCoro::Task<QJsonObject> ProjectSharingService::createPublicShare(QString projectId, QString expiresIn)
{
    // Built here because sendShared has no way to carry a body.
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/projects/%1/public-share"_s, projectId),
                          .body = QJsonObject{{u"expires_in"_s, expiresIn}},
                          .headers = HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<> ProjectSharingService::revokePublicShare(QString projectId, QString shareId)
{
    const auto answer = co_await sendShared(
        "DELETE", backend_request::path(u"/projects/%1/public-share/%2"_s, projectId, shareId));
    if (answer.status != 200)
        _fail(answer);
}

QCoro::Task<QJsonObject> ProjectSharingService::getPublicPreview(QString previewToken)
{
    // Just trimmed, not run through extractToken: this operation expects the bare preview token
    // and not a pasted address.
    const auto token = WorkspaceSharingService::_checkedToken(previewToken.trimmed());
    // TokenSource::None has to be stated; the other requests leave the token source at its
    // default.
    const Request request{.method = "GET",
                          .path = backend_request::path(u"/projects/preview/%1"_s, token),
                          .token = TokenSource::None};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<QJsonObject> ProjectSharingService::currentPublicShare(QString projectId)
{
    const auto answer = co_await sendShared("GET", backend_request::path(u"/projects/%1/public-share"_s, projectId));
    if (answer.status != 200)
        _fail(answer);
    // A share value that is missing, null or not an object becomes an empty object here, which is
    // how callers recognise that there is no link.
    co_return answer.object().value(u"share"_s).toObject();
}

QCoro::Task<QJsonObject> ProjectSharingService::extendPublicShare(QString projectId, QString shareId, QString expiresIn)
{
    const Request request{.method = "PATCH",
                          .path = backend_request::path(u"/projects/%1/public-share/%2"_s, projectId, shareId),
                          .body = QJsonObject{{u"expires_in"_s, expiresIn}},
                          .headers = HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        _fail(answer);
    co_return answer.object();
}

QCoro::Task<> ProjectSharingService::revokeAllPublicShares(QString projectId)
{
    // The path differs from that of revokePublicShare just by the missing share id, and that
    // difference decides between one link and all of them.
    const auto answer = co_await sendShared("DELETE", backend_request::path(u"/projects/%1/public-share"_s, projectId));
    if (answer.status != 200)
        _fail(answer);
}
