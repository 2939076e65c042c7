/*
 * Lets a workspace ask for approvals over WhatsApp or Telegram and takes the answers back. A
 * dispatch files a review under the hash of a random token and logs an event, but sends no
 * message. Replies from the two webhooks and from the simulate route all become a Reply and meet
 * in applyReply, which looks the review up by token hash, checks workspace, channel and sender or
 * user right, then decides the review and logs it. Settings, reviews and events are kept in
 * BotStore. A channel must be enabled in the settings before dispatches or delivered replies on it
 * take effect.
 */
#include "routes/developer_families.h"

#include "build_settings.h"
#include "clock.h"
#include "identity/jwt.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/integration_families.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/bot_store.h"
#include "store/database.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"
#include "store/stored_values.h"
#include "store/system_settings_store.h"
#include "store/workspace_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int historyLimit = 100;
// Counted in UTF-16 units, as QString::size() does, not in bytes.
constexpr int maxFieldLength = 2000;
constexpr int maxChallengeLength = 200;
constexpr int reviewTokenBytes = 16;   // a whole number of 32-bit words
// Also the mark by which the settings route recognises a masked token sent back to it. If the two
// uses drift apart, the masked text would be sealed and saved over the real token.
const QString maskLead = u"••••"_s;
const QString whatsapp = u"whatsapp"_s;
const QString telegram = u"telegram"_s;
// Serves as the stored key, the answered field and a part of the secret's label, so a changed name
// would no longer find the tokens already saved.
const QString verifyTokenKey = u"whatsapp_verify_token"_s;
const QStringList tokenKeys = {u"whatsapp_access_token"_s, u"telegram_bot_token"_s};

// The dispatch route builds a flag's name as channel + "_enabled", so the first two must keep
// matching the channel constants.
const QStringList flagKeys = {u"whatsapp_enabled"_s, u"telegram_enabled"_s, u"auto_dispatch_on_review"_s};
const QStringList textKeys = {u"whatsapp_phone_number_id"_s, u"default_client_phone"_s,
                              u"telegram_bot_username"_s, u"telegram_chat_id"_s};
const QStringList actions = {u"approve"_s, u"reject"_s, u"comment"_s};

// Enough of a token for the user to recognise it, never enough to use it.
QString masked(const QString &secret)
{
    // Empty stays empty, so the page can tell "no token" from "a token too short to show".
    if (secret.isEmpty())
        return {};
    // Four visible characters would be half or more of so short a secret. With 9 characters,
    // "123456789", the answer is the lead followed by "6789".
    if (secret.size() <= 8)
        return maskLead;
    return maskLead + secret.right(4);
}

// Reviews are filed under this hash, so each lookup by token has to go through here with exactly
// the same text, "rv_" prefix included.
QString hashOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // Fills whole 32-bit words: 16 bytes are 4 words. A count that is not a multiple of 4 would
    // leave the last bytes uninitialised instead of random.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    // The URL alphabet has no "+", "/" or "=", so the text fits in a link and in a typed reply as
    // one word. 16 bytes give 22 characters.
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A setting of the deployment from the settings table, else the environment; empty when unset.
QString backendSetting(Database &database, const QString &key, const char *environment)
{
    return SystemSettingsStore(database).value(key).value_or(qEnvironmentVariable(environment));
}

// Where the messaging services reach this backend from outside.
QString publicBase(const ServerContext &context)
{
    QString base = QString::fromUtf8(build_settings::webhookPublicBaseUrl);
    if (base.isEmpty())
        base = context.baseUrl;
    // Paths are appended with a leading slash, so trailing ones are cut: "host//" becomes "host".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString receiverUrl(const ServerContext &context, const QString &channel, const QString &workspace)
{
    // The workspace is encoded to stay a single path segment, as the routes expect: "a/b" becomes
    // "a%2Fb".
    return publicBase(context) + u"/bot-webhooks/"_s + channel + u'/'
           + QString::fromUtf8(QUrl::toPercentEncoding(workspace));
}

QString openedSecret(const ServerContext &context, const QJsonObject &stored, const QString &workspace,
                     const QString &key)
{
    // The label is made of workspace and key, and has to be built the same way here as where the
    // value is sealed. Callers take an empty result to mean that no secret is set.
    return context.secrets.openOrEmpty(stored.value(key).toString(), secret_label::botSetting(workspace, key));
}

// The settings of a workspace, with a verify token of its own made on first use: nobody can
// guess it, so nobody else can subscribe a webhook to this workspace.
QJsonObject settingsWithVerifyToken(ServerContext &context, const QString &workspace)
{
    auto settings = BotStore(context.database).settings(workspace);
    // A stored value that opens to nothing counts as missing and is replaced too. The new token is
    // saved before it is returned, so the one shown to the user is the one the handshake later
    // compares.
    if (openedSecret(context, settings, workspace, verifyTokenKey).isEmpty()) {
        settings.insert(verifyTokenKey, context.secrets.seal(randomText(reviewTokenBytes),
                                                             secret_label::botSetting(workspace, verifyTokenKey)));
        BotStore(context.database).saveSettings(workspace, settings, context.clock.now());
    }
    return settings;
}

// The tokens are kept sealed (secret_label::botSetting); only their masked form is answered.
// The verify token is answered whole: the user pastes it into the messaging console.
QJsonObject visibleSettings(const ServerContext &context, const QJsonObject &stored, const QString &workspace)
{
    QJsonObject settings{{u"workspace_id"_s, workspace}};
    // Flags are always answered, with false for one never saved or not stored as a boolean.
    for (const auto &key : flagKeys)
        settings.insert(key, stored.value(key).toBool(false));
    // A text never saved stays out, so the page shows its own default.
    for (const auto &key : textKeys) {
        if (stored.contains(key))
            settings.insert(key, stored.value(key).toString());
    }
    for (const auto &key : tokenKeys) {
        const auto secret = openedSecret(context, stored, workspace, key);
        // For telegram_bot_token this yields telegram_bot_token_masked and has_telegram_bot_token;
        // the plain key itself is not answered.
        settings.insert(key + u"_masked"_s, masked(secret));
        settings.insert(u"has_"_s + key, !secret.isEmpty());
    }
    settings.insert(verifyTokenKey, openedSecret(context, stored, workspace, verifyTokenKey));
    settings.insert(u"whatsapp_webhook_url"_s, receiverUrl(context, whatsapp, workspace));
    settings.insert(u"telegram_webhook_url"_s, receiverUrl(context, telegram, workspace));
    return settings;
}

QString requireChannel(const QJsonObject &body)
{
    // A missing or non-text channel reads as an empty string and is refused like an unknown one.
    // The comparison is case-sensitive, so "WhatsApp" fails as well.
    const auto channel = body.value(u"channel"_s).toString();
    if (channel != whatsapp && channel != telegram)
        throw HttpError::unprocessable(u"channel must be \"whatsapp\" or \"telegram\"."_s);
    return channel;
}

// The channels a dispatch goes out on.
QStringList dispatchChannels(const QJsonObject &body)
{
    const auto channel = body.value(u"channel"_s).toString();
    // "both" is accepted for a dispatch only; a reply comes in on one channel and goes through
    // requireChannel instead.
    if (channel == u"both"_s)
        return {whatsapp, telegram};
    if (channel != whatsapp && channel != telegram)
        throw HttpError::unprocessable(u"channel must be \"whatsapp\", \"telegram\" or \"both\"."_s);
    return {channel};
}

QString boundedText(const QJsonObject &body, const QString &key)
{
    const auto text = body.value(key).toString();
    // 2000 characters pass and 2001 are refused rather than cut. A missing field gives an empty
    // text, so callers that must tell absent from empty check contains() first.
    if (text.size() > maxFieldLength)
        throw HttpError::unprocessable(u"%1 is too long."_s.arg(key));
    return text;
}

QString pastTense(const QString &action)
{
    if (action == u"approve"_s)
        return u"approved"_s;
    if (action == u"reject"_s)
        return u"rejected"_s;
    // Everything else ends up here, so the action has to be checked beforehand: the simulate route
    // tests it against the list, and the patterns in replyFromText admit just the three words.
    return u"commented"_s;
}

// The common form of an answer, whichever route it came in by. Delivered replies must fill
// senderIds, as fromRecipient compares against nothing else; a simulated one leaves it empty and
// is checked by the user's right instead.
struct Reply {
    QString channel;
    QString token;
    QString action;   // approve, reject or comment
    QString comment;
    QString sender;   // as the service names the sender
    QStringList senderIds;   // every form the sender may have been addressed by
    bool simulated = false;
};

// What applyReply changed: the workspace is the one the review belongs to, and the status is
// "pending" after a comment, otherwise "approved" or "rejected".
struct Applied {
    QString workspace;
    QString status;
};

// Brings phone numbers to one form, so that "+49 170-123" and "49170123" compare as equal.
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

// Whether a reply comes from whom the card was sent to.
bool fromRecipient(const Reply &reply, const QString &recipient)
{
    if (reply.channel == whatsapp) {
        const auto wanted = digitsOf(recipient);
        // A recipient without digits, such as a username, can match no WhatsApp sender. Without
        // the empty check, a sender without digits would match it.
        return !wanted.isEmpty() && reply.senderIds.contains(wanted);
    }
    // Usernames are compared in lower case and without the "@": " @Anna" becomes "anna", the form
    // telegramReply puts in senderIds. Numeric ids pass through unchanged.
    auto wanted = recipient.trimmed().toLower();
    if (wanted.startsWith(u'@'))
        wanted.remove(0, 1);
    return !wanted.isEmpty() && reply.senderIds.contains(wanted);
}

// Applies a reply to the review its token names. A token decides its review once: an approval
// or a rejection spends it. Raises 404 alike for every token that decides nothing here.
// `onlyWorkspace` and the sender check hold for replies the messaging services deliver.
std::optional<Applied> applyReply(ServerContext &context, const Reply &reply, const QString &onlyWorkspace,
                                  const std::function<bool(const QString &workspace)> &mayAct)
{
    const auto hash = hashOf(reply.token);
    BotStore store(context.database);
    // An empty token is turned away before the lookup, since even an empty text has a hash.
    const auto pending = reply.token.isEmpty() ? std::nullopt : store.pendingReview(hash);
    // Every refusal from here on returns the same empty optional. The simulate route turns it into
    // its 404, while the webhooks merely leave it out of their count.
    if (!pending)
        return std::nullopt;
    const auto &workspace = pending->workspaceId;
    const auto &review = pending->data;
    if (!onlyWorkspace.isEmpty() && workspace != onlyWorkspace)
        return std::nullopt;
    // A review sent on Telegram alone can't be answered on WhatsApp, even with the right token.
    if (!review.value(u"channels"_s).toArray().contains(reply.channel))
        return std::nullopt;
    // The recipient stored at dispatch is the one a delivered reply must come from. A simulated
    // reply has no real sender, so mayAct carries the check for it.
    if (!reply.simulated && !fromRecipient(reply, review.value(u"recipient"_s).toString()))
        return std::nullopt;
    // Asked this late because the workspace is known only from the review, but still before
    // anything is written.
    if (!mayAct(workspace))
        return std::nullopt;
    // A comment keeps this status and skips decideReview, so the token remains usable for further
    // comments and a later decision.
    QString status = u"pending"_s;
    if (reply.action != u"comment"_s) {
        status = pastTense(reply.action);
        // The lookup above doesn't settle the matter: if the store reports false here, the reply
        // counts as not applied and no event is written.
        if (!store.decideReview(hash, status))
            return std::nullopt;
    }
    QJsonObject event{{u"type"_s, u"incoming_message"_s}, {u"channel"_s, reply.channel},
                      {u"action"_s, pastTense(reply.action)}, {u"token"_s, reply.token},
                      {u"sender"_s, reply.sender}, {u"resource_title"_s, review.value(u"resource_title"_s)},
                      {u"review_status"_s, status}, {u"simulated"_s, reply.simulated}};
    if (!reply.comment.isEmpty())
        event.insert(u"comment"_s, reply.comment);
    // Logged after the decision, so the history shows only replies that took effect.
    BotStore(context.database).addEvent(workspace, event, context.clock.now());
    return Applied{workspace, status};
}

// "approve:<token>" of a button, or a typed "APPROVE <token> <note>".
std::optional<Reply> replyFromText(const QString &channel, const QString &text)
{
    // Matches the whole text in lower case only, as a button carries it; "comment" has no button
    // form.
    static const QRegularExpression button(u"^(approve|reject):(\\S+)$"_s);
    // The word must be followed by a blank. "Reject rv_abc too dark" gives action "reject", token
    // "rv_abc" and comment "too dark"; the note may be missing or run over several lines.
    static const QRegularExpression typed(u"^\\s*(approve|reject|comment)\\s+(\\S+)\\s*(.*)$"_s,
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    Reply reply;
    reply.channel = channel;
    if (const auto match = button.match(text); match.hasMatch()) {
        reply.action = match.captured(1);
        reply.token = match.captured(2);
        return reply;
    }
    if (const auto match = typed.match(text); match.hasMatch()) {
        reply.action = match.captured(1).toLower();
        reply.token = match.captured(2);
        // A long note from a chat is cut to the limit, not refused as boundedText would, so the
        // decision in it still counts.
        reply.comment = match.captured(3).trimmed().left(maxFieldLength);
        return reply;
    }
    return std::nullopt;
}

// The replies of a WhatsApp Cloud API notification.
QList<Reply> whatsappReplies(const QJsonObject &notification)
{
    QList<Reply> replies;
    // Missing members read as empty objects and arrays, so a notification without messages, or a
    // body that isn't JSON, simply gives an empty list.
    for (const auto &entry : notification.value(u"entry"_s).toArray()) {
        for (const auto &change : entry.toObject().value(u"changes"_s).toArray()) {
            for (const auto &value : change.toObject().value(u"value"_s).toObject().value(u"messages"_s).toArray()) {
                const auto message = value.toObject();
                const auto interactive = message.value(u"interactive"_s).toObject();
                // Tried in turn: typed text, the id of an interactive reply button, the payload of
                // a template button. The first that isn't empty is parsed.
                QString text = message.value(u"text"_s).toObject().value(u"body"_s).toString();
                if (text.isEmpty())
                    text = interactive.value(u"button_reply"_s).toObject().value(u"id"_s).toString();
                if (text.isEmpty())
                    text = message.value(u"button"_s).toObject().value(u"payload"_s).toString();
                // Ordinary chat that is no reply to a card is skipped, and the remaining messages
                // are still read.
                auto reply = replyFromText(whatsapp, text);
                if (!reply)
                    continue;
                reply->sender = message.value(u"from"_s).toString();
                // Reduced to digits because fromRecipient reduces the stored recipient in the same
                // way.
                reply->senderIds = {digitsOf(reply->sender)};
                replies.append(*reply);
            }
        }
    }
    return replies;
}

// The reply of a Telegram update: a typed message or a tapped inline button.
std::optional<Reply> telegramReply(const QJsonObject &update)
{
    const auto callback = update.value(u"callback_query"_s).toObject();
    // For a tapped button, the message is the card it hangs on. It is still needed for the chat
    // id, while the answer itself is in the callback's data.
    const auto message = callback.isEmpty() ? update.value(u"message"_s).toObject()
                                            : callback.value(u"message"_s).toObject();
    const auto text = callback.isEmpty() ? message.value(u"text"_s).toString() : callback.value(u"data"_s).toString();
    auto reply = replyFromText(telegram, text);
    if (!reply)
        return std::nullopt;
    // The sender of a tap is in the callback: the "from" of the card's message would be the bot
    // that posted it.
    const auto from = (callback.isEmpty() ? message : callback).value(u"from"_s).toObject();
    const auto idText = [](const QJsonValue &value) {
        // Ids arrive as JSON numbers. Going through qint64 writes every digit, such as
        // -1001234567890, where formatting the double directly would give exponent notation.
        return value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString();
    };
    const auto username = from.value(u"username"_s).toString().toLower();
    reply->sender = username.isEmpty() ? idText(from.value(u"id"_s)) : u"@"_s + username;
    // A recipient may have been entered as a chat id, a user id or a username, so each form that
    // is present is collected.
    reply->senderIds = {idText(message.value(u"chat"_s).toObject().value(u"id"_s)), idText(from.value(u"id"_s))};
    if (!username.isEmpty())
        reply->senderIds.append(username);
    // An id missing from the update reads as an empty text and is dropped here.
    reply->senderIds.removeAll(QString());
    return reply;
}

bool sameSecret(const QString &expected, const QByteArray &given)
{
    // An unset secret refuses everything. Without the first test, a request with no secret at all
    // would equal the empty one.
    return !expected.isEmpty() && jwt::constantTimeEquals(expected.toUtf8(), given);
}

QString reviewPage(const QJsonObject &review, const QString &status)
{
    const auto title = review.value(u"resource_title"_s).toString();
    // The body is put together as HTML, so the status and the note are escaped before they go in.
    QString body = u"<p>Status: <strong>"_s + status.toHtmlEscaped() + u"</strong></p>"_s;
    const auto note = review.value(u"custom_note"_s).toString();
    if (!note.isEmpty())
        body += u"<p>"_s + note.toHtmlEscaped() + u"</p>"_s;
    // A decided review no longer takes replies, so the hint is shown only while it is pending.
    if (status == u"pending"_s)
        body += u"<p>Reply to the review card in your chat to approve it or to ask for changes.</p>"_s;
    return integration::page(title.isEmpty() ? u"Review"_s : title, body);
}

} // namespace

// The handlers keep a reference to the context and run long after this function returns, so the
// context has to outlive the router.
void registerBotRoutes(Router &router, ServerContext &context)
{
    router.get(u"/bot-webhooks/settings/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        // Reading the settings may write once: a workspace without a verify token gets one here,
        // so the page can show it straight away.
        return Response::json(visibleSettings(context, settingsWithVerifyToken(context, workspace), workspace));
    }));

    const BodyFields settingsBody{field::flag(u"whatsapp_enabled"_s), field::flag(u"telegram_enabled"_s),
                                  field::flag(u"auto_dispatch_on_review"_s),
                                  field::name(u"whatsapp_phone_number_id"_s),
                                  field::name(u"default_client_phone"_s),
                                  field::name(u"telegram_bot_username"_s), field::name(u"telegram_chat_id"_s),
                                  field::text(u"whatsapp_verify_token"_s, 200),
                                  field::text(u"whatsapp_access_token"_s, 4096),
                                  field::text(u"telegram_bot_token"_s, 4096)};
    router.post(u"/bot-webhooks/settings/{workspace}"_s, settingsBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = request.param(u"workspace"_s);
        // Starts from what is stored, so a field left out of the body keeps its value.
        auto settings = settingsWithVerifyToken(context, workspace);
        for (const auto &key : flagKeys) {
            if (body.contains(key)) {
                if (!body.value(key).isBool())
                    throw HttpError::unprocessable(u"%1 must be true or false."_s.arg(key));
                settings.insert(key, body.value(key).toBool());
            }
        }
        for (const auto &key : textKeys) {
            // Unlike a token, a text can be cleared: an empty value is stored and answered as
            // empty.
            if (body.contains(key))
                settings.insert(key, boundedText(body, key).trimmed());
        }
        for (const auto &key : botSecretFields()) {
            if (!body.contains(key))
                continue;
            const auto value = boundedText(body, key).trimmed();
            // An empty token, or the masked form the page was shown, keeps the stored one.
            if (value.isEmpty() || value.startsWith(maskLead))
                continue;
            // Sealed under the label that openedSecret uses to read it back.
            settings.insert(key, context.secrets.seal(value, secret_label::botSetting(workspace, key)));
        }
        // Saved once, after all fields have passed: a bad flag or an overlong text throws earlier
        // and none of the body's changes are kept.
        BotStore(context.database).saveSettings(workspace, settings, context.clock.now());
        return Response::json(visibleSettings(context, settings, workspace));
    }));

    router.get(u"/bot-webhooks/history/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        return Response::json(QJsonObject{{u"events"_s, BotStore(context.database).events(workspace, historyLimit)}});
    }));

    const BodyFields dispatchReviewBody{field::name(u"workspace_id"_s).required(),
                                        field::name(u"channel"_s).required(), field::name(u"recipient_phone"_s),
                                        field::text(u"resource_title"_s, 2000),
                                        field::text(u"custom_note"_s, 4000)};
    // The workspace is named in the body and not in the path, which WorkspaceIn::Body tells the
    // rights check.
    router.post(u"/bot-webhooks/dispatch-review"_s, dispatchReviewBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = body.value(u"workspace_id"_s).toString();
        const auto channels = dispatchChannels(body);
        const auto settings = BotStore(context.database).settings(workspace);
        // With "both", each of the two channels must be enabled. If one is off, the whole dispatch
        // is refused before a review exists.
        for (const auto &channel : channels) {
            if (!settings.value(channel + u"_enabled"_s).toBool())
                throw HttpError::conflict(channel == whatsapp ? u"WhatsApp approvals are not enabled for this workspace."_s
                                                              : u"Telegram approvals are not enabled for this workspace."_s);
        }
        auto recipient = boundedText(body, u"recipient_phone"_s).trimmed();
        // The defaults differ by channel, a phone number or a chat id, so neither could stand for
        // both. A dispatch to "both" therefore has to name its recipient.
        if (recipient.isEmpty() && channels.size() == 1)
            recipient = channels.first() == whatsapp ? settings.value(u"default_client_phone"_s).toString()
                                                     : settings.value(u"telegram_chat_id"_s).toString();
        if (recipient.isEmpty())
            throw HttpError::unprocessable(u"The review needs a recipient."_s);
        const auto title = boundedText(body, u"resource_title"_s).trimmed();
        const auto note = boundedText(body, u"custom_note"_s).trimmed();
        // Long and random: the token is all a reply or the review link carries.
        const QString token = u"rv_"_s + randomText(reviewTokenBytes);
        // Taken once, so the review and its event bear the same time.
        const auto now = context.clock.now();
        const QJsonObject review{{u"resource_title"_s, title}, {u"recipient"_s, recipient},
                                 {u"channels"_s, QJsonArray::fromStringList(channels)}, {u"custom_note"_s, note}};
        // Filed under the token's hash; the token itself goes back to the caller in the answer
        // below.
        BotStore(context.database).addReview(hashOf(token), workspace, review, now);
        QString message = u"Review requested: %1"_s.arg(title.isEmpty() ? u"Untitled"_s : title);
        if (!note.isEmpty())
            message += u"\n"_s + note;
        // One arg() call fills both places. It works on this literal alone, so a "%1" inside the
        // title or the note stays as written.
        message += u"\nTap Approve or Request Changes, or reply APPROVE %1 or REJECT %1."_s.arg(token);
        const auto channelText = channels.size() == 1 ? channels.first() : u"both"_s;
        // Title and recipient are filled in by a single arg() call, so a "%2" within the title
        // isn't taken for the recipient's place.
        const QJsonObject event{{u"type"_s, u"review_dispatched"_s}, {u"action"_s, u"dispatched"_s},
                                {u"channel"_s, channelText}, {u"recipient"_s, recipient},
                                {u"resource_title"_s, title},
                                // Nothing leaves this machine: the log says so instead of claiming a delivery.
                                {u"comment"_s, u"Review card for \"%1\" recorded for %2; the local backend sends no message"_s
                                                  .arg(title.isEmpty() ? u"Untitled"_s : title, recipient)}};
        BotStore(context.database).addEvent(workspace, event, now);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"token"_s, token},
                                          {u"review_url"_s, QString(publicBase(context) + u"/bot-webhooks/review/"_s + token)},
                                          {u"channel"_s, channelText}, {u"recipient"_s, recipient},
                                          {u"message"_s, message}});
    }, WorkspaceIn::Body));

    // A reply as the messaging service would deliver it, from a user who may write to the
    // review's workspace.
    const BodyFields simulateIncomingBody{field::name(u"channel"_s).required(),
                                          field::name(u"token"_s).required(),
                                          field::name(u"action"_s).required(), field::text(u"comment"_s, 4000),
                                          field::name(u"sender_phone_or_user"_s)};
    // No workspace right is checked up front, because the body names only a token. The check runs
    // inside applyReply once the review has told its workspace.
    router.post(u"/bot-webhooks/simulate-incoming"_s, simulateIncomingBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        Reply reply;
        reply.channel = requireChannel(body);
        reply.token = body.value(u"token"_s).toString().trimmed();
        // "Approve" is accepted as "approve", while the channel has to be written exactly.
        reply.action = body.value(u"action"_s).toString().toLower();
        if (!actions.contains(reply.action))
            throw HttpError::unprocessable(u"action must be approve, reject or comment."_s);
        reply.comment = boundedText(body, u"comment"_s).trimmed();
        reply.sender = boundedText(body, u"sender_phone_or_user"_s).trimmed();
        reply.simulated = true;
        const auto uid = request.user().uid;
        // The empty workspace argument lifts the limit to one workspace; the user's write access
        // to the review's own workspace decides instead.
        const auto applied = applyReply(context, reply, {}, [&](const QString &workspace) {
            const auto access = WorkspaceStore(context.database).accessOf(workspace, uid);
            return !access.isEmpty() && accessSatisfies(access, Need::Write);
        });
        // Another user's review, a spent token and a wrong one look alike.
        if (!applied)
            throw HttpError::notFound(u"No review is waiting for this token."_s);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"action"_s, reply.action},
                                          {u"token"_s, reply.token}, {u"workspace_id"_s, applied->workspace},
                                          {u"review_status"_s, applied->status}});
    });

    // The review link of a card: what is asked and where it stands.
    router.get(u"/bot-webhooks/review/{token}"_s, [&context](RequestContext &request) {
        // Uses review() and not pendingReview(), as the page also has to report how a review was
        // decided.
        const auto review = BotStore(context.database).review(hashOf(request.param(u"token"_s)));
        if (!review)
            throw HttpError::notFound(u"No review has this link."_s);
        return Response::html(reviewPage(review->data, review->status));
    }, Router::Access::Public);

    // Meta's subscription handshake: the challenge comes back only with this workspace's token.
    router.get(u"/bot-webhooks/whatsapp/{workspace}"_s, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        // Read without making a verify token, so this public request writes nothing. A workspace
        // that has none yet fails in sameSecret.
        const auto settings = BotStore(context.database).settings(workspace);
        const auto expected = openedSecret(context, settings, workspace, verifyTokenKey);
        const auto challenge = request.queryValue(u"hub.challenge"_s);
        // All failures share one answer, whether the mode, the challenge or the token is wrong. A
        // challenge of 200 characters passes, one of 201 does not.
        if (request.queryValue(u"hub.mode"_s) != u"subscribe"_s || challenge.isEmpty()
            || challenge.size() > maxChallengeLength
            || !sameSecret(expected, request.queryValue(u"hub.verify_token"_s).toUtf8()))
            throw HttpError::forbidden(u"Verification failed."_s);
        // Sent as plain text, so the caller's own characters aren't served as a web page.
        return Response::bytes(challenge.toUtf8(), "text/plain; charset=utf-8");
    }, Router::Access::Public);

    // Notifications signed with the app secret of the deployment (X-Hub-Signature-256).
    router.post(u"/bot-webhooks/whatsapp/{workspace}"_s, BodyFields::raw(limits::jsonBody), [&context](RequestContext &request) {
        const auto secret = backendSetting(context.database, u"whatsapp_app_secret"_s, "VANTREL_WHATSAPP_APP_SECRET");
        // The signature covers the bytes exactly as received, which is why the route takes a raw
        // body: JSON parsed and written again could differ in spacing or order and no longer
        // match.
        const auto expected = "sha256="
                              + QMessageAuthenticationCode::hash(request.body(), secret.toUtf8(), QCryptographicHash::Sha256).toHex();
        // An HMAC with an empty key can be computed by anyone, so an unset secret refuses every
        // notification.
        if (secret.isEmpty() || !jwt::constantTimeEquals(expected, request.header("x-hub-signature-256").trimmed()))
            throw HttpError::forbidden(u"Signature check failed."_s);
        const auto workspace = request.param(u"workspace"_s);
        int applied = 0;
        // A disabled channel is still answered with received true, but its replies are left unread
        // and applied stays 0.
        if (BotStore(context.database).settings(workspace).value(u"whatsapp_enabled"_s).toBool()) {
            // The workspace of the path is passed on, so a token of another workspace decides
            // nothing. There is no signed-in user to ask, so mayAct agrees and the recipient check
            // in applyReply does the work. Three replies, one with a spent token, count as 2.
            for (const auto &reply : whatsappReplies(QJsonDocument::fromJson(request.body()).object()))
                applied += applyReply(context, reply, workspace, [](const QString &) { return true; }).has_value();
        }
        // Every signed notification is taken, so the service does not send it again.
        return Response::json(QJsonObject{{u"received"_s, true}, {u"applied"_s, applied}});
    }, Router::Access::Public);

    // Updates that carry the secret token the webhook was registered with.
    router.post(u"/bot-webhooks/telegram/{workspace}"_s, BodyFields::raw(limits::jsonBody), [&context](RequestContext &request) {
        const auto secret = backendSetting(context.database, u"telegram_webhook_secret"_s, "VANTREL_TELEGRAM_WEBHOOK_SECRET");
        // Here the header carries the secret itself and not a signature of the body, so it is
        // compared directly.
        if (!sameSecret(secret, request.header("x-telegram-bot-api-secret-token")))
            throw HttpError::forbidden(u"Secret token check failed."_s);
        const auto workspace = request.param(u"workspace"_s);
        int applied = 0;
        if (BotStore(context.database).settings(workspace).value(u"telegram_enabled"_s).toBool()) {
            // An update holds at most one reply, so applied is 0 or 1. Other updates, and a body
            // that isn't JSON, are acknowledged without effect.
            if (const auto reply = telegramReply(QJsonDocument::fromJson(request.body()).object()))
                applied += applyReply(context, *reply, workspace, [](const QString &) { return true; }).has_value();
        }
        return Response::json(QJsonObject{{u"received"_s, true}, {u"applied"_s, applied}});
    }, Router::Access::Public);
}

} // namespace backend
