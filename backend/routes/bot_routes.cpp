#include "routes/developer_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int historyLimit = 100;
constexpr int maxFieldLength = 2000;
const QString maskLead = u"••••"_s;

const QStringList flagKeys = {u"whatsapp_enabled"_s, u"telegram_enabled"_s, u"auto_dispatch_on_review"_s};
const QStringList textKeys = {u"whatsapp_phone_number_id"_s, u"default_client_phone"_s,
                              u"telegram_bot_username"_s, u"telegram_chat_id"_s};
const QStringList actions = {u"approve"_s, u"reject"_s, u"comment"_s};

// Enough of a token for the user to recognise it, never enough to use it.
QString masked(const QString &secret)
{
    if (secret.isEmpty())
        return {};
    if (secret.size() <= 8)
        return maskLead;
    return maskLead + secret.right(4);
}

QString hashOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QJsonObject storedSettings(Database &database, const QString &workspace)
{
    auto query = database.exec(u"SELECT data FROM bot_settings WHERE workspace_id = ?"_s, {workspace});
    if (!query.next())
        return {};
    return QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
}

// The tokens are kept sealed (secret_label::botSetting); only their masked form is answered.
QJsonObject visibleSettings(const QJsonObject &stored, const QString &workspace, const SecretBox &secrets)
{
    QJsonObject settings{{u"workspace_id"_s, workspace}};
    for (const auto &key : flagKeys)
        settings.insert(key, stored.value(key).toBool(false));
    for (const auto &key : textKeys)
        settings.insert(key, stored.value(key).toString());
    for (const auto &key : botSecretFields()) {
        const auto secret = secrets.openOrEmpty(stored.value(key).toString(), secret_label::botSetting(workspace, key));
        settings.insert(key, masked(secret));
        settings.insert(u"has_"_s + key, !secret.isEmpty());
    }
    return settings;
}

void addEvent(Database &database, const QString &workspace, const QJsonObject &event, const QDateTime &now)
{
    database.exec(u"INSERT INTO bot_events (id, workspace_id, data, created_at) VALUES (?, ?, ?, ?)"_s,
                  {QUuid::createUuid().toString(QUuid::WithoutBraces), workspace, stored::compact(event),
                   stored::isoText(now)});
}

QString requireChannel(const QJsonObject &body)
{
    const auto channel = body.value(u"channel"_s).toString();
    if (channel != u"whatsapp"_s && channel != u"telegram"_s)
        throw HttpError::unprocessable(u"channel must be \"whatsapp\" or \"telegram\"."_s);
    return channel;
}

QString boundedText(const QJsonObject &body, const QString &key)
{
    const auto text = body.value(key).toString();
    if (text.size() > maxFieldLength)
        throw HttpError::unprocessable(u"%1 is too long."_s.arg(key));
    return text;
}

} // namespace

void registerBotRoutes(Router &router, ServerContext &context)
{
    router.get(u"/bot-webhooks/settings/{workspace}"_s, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        return Response::json(visibleSettings(storedSettings(context.database, workspace), workspace, context.secrets));
    });

    const BodyFields settingsBody{field::flag(u"whatsapp_enabled"_s), field::flag(u"telegram_enabled"_s),
                                  field::flag(u"auto_dispatch_on_review"_s),
                                  field::name(u"whatsapp_phone_number_id"_s),
                                  field::name(u"default_client_phone"_s),
                                  field::name(u"telegram_bot_username"_s), field::name(u"telegram_chat_id"_s),
                                  field::text(u"whatsapp_verify_token"_s, 4096),
                                  field::text(u"whatsapp_access_token"_s, 4096),
                                  field::text(u"telegram_bot_token"_s, 4096)};
    router.post(u"/bot-webhooks/settings/{workspace}"_s, settingsBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = request.param(u"workspace"_s);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Write);
        auto settings = storedSettings(context.database, workspace);
        for (const auto &key : flagKeys) {
            if (body.contains(key)) {
                if (!body.value(key).isBool())
                    throw HttpError::unprocessable(u"%1 must be true or false."_s.arg(key));
                settings.insert(key, body.value(key).toBool());
            }
        }
        for (const auto &key : textKeys) {
            if (body.contains(key))
                settings.insert(key, boundedText(body, key).trimmed());
        }
        for (const auto &key : botSecretFields()) {
            if (!body.contains(key))
                continue;
            const auto value = boundedText(body, key).trimmed();
            // The page sends back the masked form it was shown: that keeps the stored token.
            if (value.startsWith(maskLead))
                continue;
            settings.insert(key, context.secrets.seal(value, secret_label::botSetting(workspace, key)));
        }
        context.database.exec(u"INSERT INTO bot_settings (workspace_id, data, updated_at) VALUES (?, ?, ?) "
                              u"ON CONFLICT(workspace_id) DO UPDATE SET data = excluded.data, updated_at = excluded.updated_at"_s,
                              {workspace, stored::compact(settings), stored::isoText(context.clock.now())});
        return Response::json(visibleSettings(settings, workspace, context.secrets));
    });

    router.get(u"/bot-webhooks/history/{workspace}"_s, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        auto query = context.database.exec(u"SELECT id, data, created_at FROM bot_events WHERE workspace_id = ? "
                                           u"ORDER BY created_at DESC, rowid DESC LIMIT ?"_s,
                                           {workspace, historyLimit});
        QJsonArray events;
        while (query.next()) {
            auto event = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
            event.insert(u"id"_s, query.value(0).toString());
            event.insert(u"created_at"_s, query.value(2).toString());
            events.append(event);
        }
        return Response::json(QJsonObject{{u"events"_s, events}});
    });

    const BodyFields dispatchReviewBody{field::name(u"workspace_id"_s).required(),
                                        field::name(u"channel"_s).required(), field::name(u"recipient_phone"_s),
                                        field::text(u"resource_title"_s, 2000),
                                        field::text(u"custom_note"_s, 4000)};
    router.post(u"/bot-webhooks/dispatch-review"_s, dispatchReviewBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = body.value(u"workspace_id"_s).toString();
        if (workspace.isEmpty())
            throw HttpError::unprocessable(u"workspace_id is required."_s);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Write);
        const auto channel = requireChannel(body);
        const auto settings = storedSettings(context.database, workspace);
        if (!settings.value(channel + u"_enabled"_s).toBool())
            throw HttpError::conflict(channel == u"whatsapp"_s ? u"WhatsApp approvals are not enabled for this workspace."_s
                                                                : u"Telegram approvals are not enabled for this workspace."_s);
        auto recipient = boundedText(body, u"recipient_phone"_s).trimmed();
        if (recipient.isEmpty())
            recipient = channel == u"whatsapp"_s ? settings.value(u"default_client_phone"_s).toString()
                                                 : settings.value(u"telegram_chat_id"_s).toString();
        if (recipient.isEmpty())
            throw HttpError::unprocessable(u"The review needs a recipient."_s);
        const auto title = boundedText(body, u"resource_title"_s).trimmed();
        const auto note = boundedText(body, u"custom_note"_s).trimmed();
        // A short code the client can type; one that is already waiting is never reused.
        QString token;
        do {
            token = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
        } while (context.database.scalar(u"SELECT 1 FROM bot_reviews WHERE token_hash = ?"_s,
                                         {hashOf(channel + u':' + token)}).isValid());
        const auto now = context.clock.now();
        const QJsonObject review{{u"resource_title"_s, title}, {u"recipient"_s, recipient},
                                 {u"channel"_s, channel}, {u"custom_note"_s, note}};
        context.database.exec(u"INSERT INTO bot_reviews (token_hash, workspace_id, data, status, created_at) "
                              u"VALUES (?, ?, ?, 'pending', ?)"_s,
                              {hashOf(channel + u':' + token), workspace, stored::compact(review), stored::isoText(now)});
        QString message = u"Review requested: %1"_s.arg(title.isEmpty() ? u"Untitled"_s : title);
        if (!note.isEmpty())
            message += u"\n"_s + note;
        message += u"\nReply APPROVE %1 or REJECT %1."_s.arg(token);
        const QJsonObject event{{u"type"_s, u"review_dispatched"_s}, {u"channel"_s, channel},
                                {u"recipient"_s, recipient}, {u"resource_title"_s, title}, {u"message"_s, message}};
        addEvent(context.database, workspace, event, now);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"token"_s, token}, {u"channel"_s, channel},
                                          {u"recipient"_s, recipient}, {u"message"_s, message}});
    });

    // A reply as the messaging service would deliver it; it reaches only a review of a
    // workspace the caller may write to.
    const BodyFields simulateIncomingBody{field::name(u"channel"_s).required(),
                                          field::name(u"token"_s).required(),
                                          field::name(u"action"_s).required(), field::text(u"comment"_s, 4000),
                                          field::name(u"sender_phone_or_user"_s)};
    router.post(u"/bot-webhooks/simulate-incoming"_s, simulateIncomingBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto channel = requireChannel(body);
        const auto token = body.value(u"token"_s).toString().trimmed();
        const auto action = body.value(u"action"_s).toString().toLower();
        if (!actions.contains(action))
            throw HttpError::unprocessable(u"action must be approve, reject or comment."_s);
        const auto hash = hashOf(channel + u':' + token);
        auto query = context.database.exec(u"SELECT workspace_id, data FROM bot_reviews WHERE token_hash = ?"_s, {hash});
        const auto notFound = HttpError::notFound(u"No review is waiting for this token."_s);
        if (token.isEmpty() || !query.next())
            throw notFound;
        const auto workspace = query.value(0).toString();
        // Another user's review looks exactly like a wrong token.
        const auto access = WorkspaceStore(context.database).accessOf(workspace, request.user().uid);
        if (access.isEmpty() || !accessSatisfies(access, Need::Write))
            throw notFound;
        auto review = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
        const auto status = action == u"approve"_s ? u"approved"_s : action == u"reject"_s ? u"rejected"_s : u"pending"_s;
        context.database.exec(u"UPDATE bot_reviews SET status = ? WHERE token_hash = ?"_s, {status, hash});
        const QJsonObject event{{u"type"_s, u"incoming_message"_s}, {u"channel"_s, channel}, {u"action"_s, action},
                                {u"comment"_s, boundedText(body, u"comment"_s)},
                                {u"sender"_s, boundedText(body, u"sender_phone_or_user"_s)},
                                {u"resource_title"_s, review.value(u"resource_title"_s)},
                                {u"review_status"_s, status}, {u"simulated"_s, true}};
        addEvent(context.database, workspace, event, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"workspace_id"_s, workspace},
                                          {u"review_status"_s, status}, {u"event"_s, event}});
    });
}

} // namespace backend
