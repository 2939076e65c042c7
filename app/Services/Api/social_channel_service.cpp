/*
 * Starts, checks and ends the link between a workspace and one social channel, with one backend
 * request per call and no state kept. Any status other than 200 raises AppError.
 */
#include "Services/Api/social_channel_service.h"

#include "Models/social_channel.h"
#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"

#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using backend_request::Request;

QCoro::Task<QString> SocialChannelService::connectLink(QString connectUrl, QString workspaceId, QString channelId)
{
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/workspaces/%1/channels/%2/connect-link"_s, workspaceId, channelId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Could not start the connection."_s));
    // A 200 answer without a text under "state" still raises, since the returned link must carry
    // it.
    const QString state = answer.objectOrEmpty().value(u"state"_s).toString();
    if (state.isEmpty())
        throw AppError(u"No connection link returned."_s);
    QUrl url(connectUrl);
    // Starting from the URL's own query keeps parameters that connectUrl already has.
    QUrlQuery query(url);
    query.addQueryItem(u"state"_s, state);
    url.setQuery(query);
    co_return url.toString(QUrl::FullyEncoded);
}

// Reads the workspace record and looks only at connected_accounts. An absent entry gives false,
// while an error status raises, so the two stay distinct.
QCoro::Task<bool> SocialChannelService::isConnected(QString workspaceId, QString channelId)
{
    const Request request{.path = backend_request::path(u"/workspaces/%1"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Could not read the workspace."_s));
    const QJsonObject accounts = answer.objectOrEmpty().value(u"connected_accounts"_s).toObject();
    const QString twin = social_channels::twinOf(channelId);
    // Only a JSON true counts, not 1 or "true"; either the channel's own key or its twin's is
    // enough.
    co_return accounts.value(channelId) == QJsonValue(true) || (!twin.isEmpty() && accounts.value(twin) == QJsonValue(true));
}

QCoro::Task<> SocialChannelService::disconnect(QString workspaceId, QString channelId)
{
    const Request request{.method = "DELETE",
                          .path = backend_request::path(u"/workspaces/%1/channels/%2"_s, workspaceId, channelId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Could not disconnect the channel."_s));
}
