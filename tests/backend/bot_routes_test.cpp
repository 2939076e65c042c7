/*
 * Tests the bot webhook endpoints: a workspace's settings, the review requests it dispatches and
 * the replies that decide them. The usual path enables the channels, dispatches a review, takes
 * the token from the answer, delivers a reply that holds this token, and then reads the review
 * page and the history. Two kinds of callers are kept apart: users, who send a bearer token, and
 * messaging services, whose deliveries prove themselves by a header. The fixture stores known
 * secrets on the server, so the helpers can produce such headers.
 */
#include "http_client.h"

#include "server.h"
#include "server_context.h"
#include "store/database.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"
#include "store/system_settings_store.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSqlQuery>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using TestUser = testing_support::InProcessBackend::TestUser;

namespace {

// SetUp stores this value and the next one on the server, and the tests send or sign with the same
// constants, so both sides always agree.
const QByteArray appSecret = "meta-app-secret";
const QByteArray telegramSecret = "telegram-secret-token";

class BotRoutes : public ::testing::Test {
protected:
    // The owner has to exist before the workspace, which is created with the owner's token. The
    // assertion stops the test here, before it builds paths from an empty workspace id.
    void SetUp() override
    {
        owner = backend.createUser();
        stranger = backend.createUser();
        workspace = createWorkspace(u"Mine"_s);
        ASSERT_FALSE(workspace.isEmpty());
        // The secrets are written through the store on the server's own database, before the first
        // delivery can arrive.
        backend::SystemSettingsStore settings(backend.server().database());
        settings.set(u"whatsapp_app_secret"_s, QString::fromLatin1(appSecret));
        settings.set(u"telegram_webhook_secret"_s, QString::fromLatin1(telegramSecret));
    }

    // Gives the new workspace's id, or an empty string when the answer holds none.
    QString createWorkspace(const QString &name)
    {
        return call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, name}})
            .object().value(u"id"_s).toString();
    }

    // Sends a request as a user. An empty bearer leaves out the login header, and an empty body
    // sends neither data nor a content type.
    Answer call(const QByteArray &verb, const QString &path, const QString &bearer, const QJsonObject &body = {})
    {
        Headers headers;
        if (!bearer.isEmpty())
            headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer.toUtf8())));
        QByteArray data;
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // A delivery as the messaging service makes it: no bearer, a header of its own.
    Answer deliver(const QString &path, const QJsonObject &payload, const QByteArray &header, const QByteArray &value)
    {
        const Headers headers{qMakePair(QByteArray("Content-Type"), QByteArray("application/json")),
                              qMakePair(header, value)};
        // The payload must be written in the same compact form as in signatureOf, because a
        // signature covers the exact bytes and not the meaning of the JSON.
        return http.send("POST", backend.baseUrl() + path, QJsonDocument(payload).toJson(QJsonDocument::Compact), headers);
    }

    // Gives the value WhatsApp puts in its signature header: "sha256=" and the HMAC-SHA256 of the
    // body in hex. With another secret the result is still well formed but does not match, which
    // is what the refusal cases need.
    static QByteArray signatureOf(const QJsonObject &payload, const QByteArray &secret = appSecret)
    {
        return "sha256=" + QMessageAuthenticationCode::hash(QJsonDocument(payload).toJson(QJsonDocument::Compact),
                                                            secret, QCryptographicHash::Sha256).toHex();
    }

    // Nests a single text message the way a WhatsApp webhook delivers it: entry, changes, value,
    // messages, with one element in each list.
    static QJsonObject whatsappText(const QString &from, const QString &text)
    {
        const QJsonObject message{{u"from"_s, from}, {u"type"_s, u"text"_s},
                                  {u"text"_s, QJsonObject{{u"body"_s, text}}}};
        const QJsonObject change{{u"value"_s, QJsonObject{{u"messages"_s, QJsonArray{message}}}}};
        return QJsonObject{{u"entry"_s, QJsonArray{QJsonObject{{u"changes"_s, QJsonArray{change}}}}}};
    }

    // Turns on both channels. Members of extra are inserted last, so they can add settings or
    // override the two flags. A failed assertion here leaves only this helper, and the calling
    // test goes on.
    void enable(const QString &id, const QJsonObject &extra = {})
    {
        QJsonObject settings{{u"whatsapp_enabled"_s, true}, {u"telegram_enabled"_s, true}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            settings.insert(it.key(), it.value());
        ASSERT_EQ(call("POST", u"/bot-webhooks/settings/"_s + id, owner.idToken, settings).status, 200);
    }

    // For dispatches that must succeed; tests of refused ones post their own body through call. An
    // empty recipient is sent as an empty text, which makes the server use the channel's default.
    QJsonObject dispatch(const QString &channel, const QString &recipient)
    {
        const QJsonObject review{{u"workspace_id"_s, workspace}, {u"resource_title"_s, u"Launch post"_s},
                                 {u"recipient_phone"_s, recipient}, {u"channel"_s, channel},
                                 {u"custom_note"_s, u"Check the ending."_s}};
        const auto answer = call("POST", u"/bot-webhooks/dispatch-review"_s, owner.idToken, review);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    // Reads the status off the review page, which is fetched without a login. The tags are part of
    // the search, so the same word in ordinary text does not count. If no status is found the
    // result is empty and the caller's comparison fails.
    QString reviewStatus(const QString &token)
    {
        const auto page = http.send("GET", backend.baseUrl() + u"/bot-webhooks/review/"_s + token);
        EXPECT_EQ(page.status, 200);
        for (const auto *status : {"pending", "approved", "rejected"}) {
            if (page.body.contains(QByteArray(QByteArray("<strong>") + status + "</strong>")))
                return QString::fromLatin1(status);
        }
        return {};
    }

    // The events come newest first, so the tests read index 0 as the latest.
    QJsonArray history()
    {
        return call("GET", u"/bot-webhooks/history/"_s + workspace, owner.idToken).object().value(u"events"_s).toArray();
    }

    testing_support::InProcessBackend backend;
    Http http;
    TestUser owner, stranger;
    QString workspace;
};

} // namespace

// Looks at the saved tokens from two sides, the answers and the stored row, and then compares the
// verify tokens of two workspaces.
TEST_F(BotRoutes, TokensAreMaskedTheVerifyTokenIsRandomPerWorkspaceAndAddressesNameTheWorkspace)
{
    const QString settingsPath = u"/bot-webhooks/settings/"_s + workspace;
    const QJsonObject settings{{u"telegram_enabled"_s, true}, {u"telegram_bot_token"_s, u"123456:SECRET-TOKEN-abcd"_s},
                               {u"telegram_chat_id"_s, u"42"_s}, {u"whatsapp_access_token"_s, u"short"_s}};
    const auto saved = call("POST", settingsPath, owner.idToken, settings);
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    // Searches the whole answer text and not one member, so a token leaking under any name would
    // be found.
    EXPECT_FALSE(saved.body.contains("SECRET"));
    EXPECT_FALSE(saved.body.contains("short"));
    // The long token shows its last four characters. The other one has only five, so showing four
    // would give nearly all of it away, and the mask stands alone.
    EXPECT_EQ(saved.object().value(u"telegram_bot_token_masked"_s).toString(), u"••••abcd"_s);
    EXPECT_EQ(saved.object().value(u"whatsapp_access_token_masked"_s).toString(), u"••••"_s);
    EXPECT_FALSE(saved.object().contains(u"telegram_bot_token"_s));
    EXPECT_EQ(saved.object().value(u"whatsapp_webhook_url"_s).toString(),
              backend.baseUrl() + u"/bot-webhooks/whatsapp/"_s + workspace);
    EXPECT_EQ(saved.object().value(u"telegram_webhook_url"_s).toString(),
              backend.baseUrl() + u"/bot-webhooks/telegram/"_s + workspace);
    // A text never saved is left out, so the page keeps its own default.
    EXPECT_FALSE(saved.object().contains(u"telegram_bot_username"_s));

    // An empty token field, or the masked form, keeps the stored token.
    ASSERT_EQ(call("POST", settingsPath, owner.idToken,
                   QJsonObject{{u"telegram_bot_token"_s, QString()}, {u"whatsapp_access_token"_s, u"••••"_s}}).status, 200);
    // The answers show tokens only in masked form, so the row is read directly. The token must not
    // stand there in plain text, yet opening the stored value must give the original back, which
    // also proves that the save with an empty field did not replace it.
    auto stored = backend.server().database().exec(u"SELECT data FROM bot_settings WHERE workspace_id = ?"_s, {workspace});
    ASSERT_TRUE(stored.next());
    EXPECT_FALSE(stored.value(0).toString().contains(u"SECRET-TOKEN-abcd"_s));
    const auto kept = QJsonDocument::fromJson(stored.value(0).toString().toUtf8()).object();
    // The label is built from the workspace and the setting's name, so the value is opened for
    // exactly this place.
    EXPECT_EQ(backend.server().context().secrets.open(kept.value(u"telegram_bot_token"_s).toString(),
                                                      backend::secret_label::botSetting(workspace, u"telegram_bot_token"_s)),
              u"123456:SECRET-TOKEN-abcd"_s);

    // The owner enters this token at the messaging service, so a second read must give the same
    // one; a token made anew on each read would break the handshake. Another workspace must get a
    // different token.
    const auto verify = call("GET", settingsPath, owner.idToken).object().value(u"whatsapp_verify_token"_s).toString();
    EXPECT_GE(verify.size(), 20);
    EXPECT_EQ(call("GET", settingsPath, owner.idToken).object().value(u"whatsapp_verify_token"_s).toString(), verify);
    const auto other = createWorkspace(u"Other"_s);
    EXPECT_NE(call("GET", u"/bot-webhooks/settings/"_s + other, owner.idToken).object()
                  .value(u"whatsapp_verify_token"_s).toString(), verify);
    // The stranger gets 404 and not 403, so the answer does not confirm that the workspace exists.
    EXPECT_EQ(call("GET", settingsPath, stranger.idToken).status, 404);
}

// WhatsApp confirms a webhook address with a GET that carries a mode, the verify token and a
// challenge. The token of another workspace, an empty token and a wrong mode must each be refused.
TEST_F(BotRoutes, WhatsAppHandshakeAnswersOnlyTheWorkspacesVerifyToken)
{
    const auto verify = call("GET", u"/bot-webhooks/settings/"_s + workspace, owner.idToken).object()
                            .value(u"whatsapp_verify_token"_s).toString();
    const auto other = createWorkspace(u"Other"_s);
    const auto otherVerify = call("GET", u"/bot-webhooks/settings/"_s + other, owner.idToken).object()
                                 .value(u"whatsapp_verify_token"_s).toString();
    const auto handshake = [&](const QString &mode, const QString &token) {
        QUrlQuery query;
        query.addQueryItem(u"hub.mode"_s, mode);
        query.addQueryItem(u"hub.verify_token"_s, token);
        query.addQueryItem(u"hub.challenge"_s, u"1158201444"_s);
        return http.send("GET", backend.baseUrl() + u"/bot-webhooks/whatsapp/"_s + workspace + u'?'
                                    + query.toString(QUrl::FullyEncoded));
    };
    const auto accepted = handshake(u"subscribe"_s, verify);
    EXPECT_EQ(accepted.status, 200);
    // The body must be the challenge and nothing else, without quotes or JSON around it.
    EXPECT_EQ(accepted.body, "1158201444");
    EXPECT_EQ(handshake(u"subscribe"_s, otherVerify).status, 403);
    EXPECT_EQ(handshake(u"subscribe"_s, QString()).status, 403);
    EXPECT_EQ(handshake(u"unsubscribe"_s, verify).status, 403);
}

// Takes a review from pending to approved and then shows that it stays so. The deliveries that
// must fail come first, because they have to meet a review that is still open.
TEST_F(BotRoutes, SignedWhatsAppReplyFromTheRecipientDecidesTheReviewOnce)
{
    enable(workspace);
    const auto sent = dispatch(u"whatsapp"_s, u"+1 (415) 555-0199"_s);
    const auto token = sent.value(u"token"_s).toString();
    // Everything below is built on this token, so the test stops if it has the wrong form.
    ASSERT_TRUE(token.startsWith(u"rv_"_s));
    EXPECT_GE(token.size(), 20);
    EXPECT_EQ(sent.value(u"review_url"_s).toString(), backend.baseUrl() + u"/bot-webhooks/review/"_s + token);
    EXPECT_EQ(reviewStatus(token), u"pending"_s);

    const QString path = u"/bot-webhooks/whatsapp/"_s + workspace;
    // The sender is written as digits only, while the review was dispatched to the same number
    // with a plus sign, spaces and brackets; the two must still match. The words after the token
    // are the comment, which is looked up in the history later.
    const auto approve = whatsappText(u"14155550199"_s, u"APPROVE "_s + token + u" Looks great"_s);
    // Unsigned, wrongly signed, or signed with another secret: refused.
    EXPECT_EQ(deliver(path, approve, "X-Other", "x").status, 403);
    EXPECT_EQ(deliver(path, approve, "X-Hub-Signature-256", "sha256=00").status, 403);
    EXPECT_EQ(deliver(path, approve, "X-Hub-Signature-256", signatureOf(approve, "guess")).status, 403);
    // From another number: taken but changes nothing.
    const auto impostor = whatsappText(u"15550000000"_s, u"APPROVE "_s + token);
    // The signature is valid, so the delivery is answered with 200. Only the applied count of 0
    // tells that the sender was not the recipient.
    const auto ignored = deliver(path, impostor, "X-Hub-Signature-256", signatureOf(impostor));
    ASSERT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.object().value(u"applied"_s).toInt(), 0);
    EXPECT_EQ(reviewStatus(token), u"pending"_s);

    const auto applied = deliver(path, approve, "X-Hub-Signature-256", signatureOf(approve));
    ASSERT_EQ(applied.status, 200) << applied.body.toStdString();
    EXPECT_EQ(applied.object().value(u"applied"_s).toInt(), 1);
    EXPECT_EQ(reviewStatus(token), u"approved"_s);
    const auto latest = history().first().toObject();
    EXPECT_EQ(latest.value(u"action"_s).toString(), u"approved"_s);
    EXPECT_EQ(latest.value(u"channel"_s).toString(), u"whatsapp"_s);
    EXPECT_EQ(latest.value(u"comment"_s).toString(), u"Looks great"_s);

    // Spent: neither a second delivery nor a simulation changes it again.
    const auto reject = whatsappText(u"14155550199"_s, u"REJECT "_s + token);
    // The two ways report a spent token differently: the delivery by an applied count of 0, the
    // simulation by 404, as for a token that does not exist.
    EXPECT_EQ(deliver(path, reject, "X-Hub-Signature-256", signatureOf(reject)).object().value(u"applied"_s).toInt(), 0);
    const QJsonObject simulated{{u"channel"_s, u"whatsapp"_s}, {u"token"_s, token}, {u"action"_s, u"reject"_s}};
    EXPECT_EQ(call("POST", u"/bot-webhooks/simulate-incoming"_s, owner.idToken, simulated).status, 404);
    EXPECT_EQ(reviewStatus(token), u"approved"_s);
}

// Telegram deliveries carry a fixed secret in a header in place of a signature over the body. The
// recipient is typed as @Client_Ana and the replies come from client_ana, so neither the leading
// sign nor the case may matter.
TEST_F(BotRoutes, TelegramRepliesNeedTheSecretTokenAndComeFromTheRecipientsChat)
{
    enable(workspace);
    const auto token = dispatch(u"telegram"_s, u"@Client_Ana"_s).value(u"token"_s).toString();
    const QString path = u"/bot-webhooks/telegram/"_s + workspace;
    // Builds the update Telegram sends when a button under a message is tapped: the decision and
    // the token travel together in the callback data. The sum is turned into a string explicitly,
    // so that it can be stored as a JSON value.
    const auto tap = [&](const QString &username) {
        return QJsonObject{{u"update_id"_s, 7},
                           {u"callback_query"_s, QJsonObject{{u"data"_s, QString(u"reject:"_s + token)},
                                                             {u"from"_s, QJsonObject{{u"id"_s, 991}, {u"username"_s, username}}},
                                                             {u"message"_s, QJsonObject{{u"chat"_s, QJsonObject{{u"id"_s, 991}}}}}}}};
    };
    EXPECT_EQ(deliver(path, tap(u"client_ana"_s), "X-Telegram-Bot-Api-Secret-Token", "wrong").status, 403);
    EXPECT_EQ(deliver(path, tap(u"client_ana"_s), "X-Other", telegramSecret).status, 403);
    EXPECT_EQ(deliver(path, tap(u"someone"_s), "X-Telegram-Bot-Api-Secret-Token", telegramSecret)
                  .object().value(u"applied"_s).toInt(), 0);
    // Delivered to another workspace's address, the token decides nothing.
    const auto other = createWorkspace(u"Other"_s);
    // The second workspace is enabled too, so switched-off channels cannot be the reason why
    // nothing is applied.
    enable(other);
    EXPECT_EQ(deliver(u"/bot-webhooks/telegram/"_s + other, tap(u"client_ana"_s), "X-Telegram-Bot-Api-Secret-Token",
                      telegramSecret).object().value(u"applied"_s).toInt(), 0);
    // Still pending after four attempts: a wrong secret, the secret in another header, another
    // user and another workspace.
    EXPECT_EQ(reviewStatus(token), u"pending"_s);

    const auto applied = deliver(path, tap(u"client_ana"_s), "X-Telegram-Bot-Api-Secret-Token", telegramSecret);
    EXPECT_EQ(applied.object().value(u"applied"_s).toInt(), 1);
    EXPECT_EQ(reviewStatus(token), u"rejected"_s);
    EXPECT_EQ(history().first().toObject().value(u"action"_s).toString(), u"rejected"_s);
}

// SetUp has stored both secrets, so they are removed first. The channels are enabled all the same,
// which leaves the missing secret as the reason for the two refusals.
TEST_F(BotRoutes, ReceiversRefuseEverythingWhileTheirSecretIsUnset)
{
    backend::SystemSettingsStore settings(backend.server().database());
    settings.remove(u"whatsapp_app_secret"_s);
    settings.remove(u"telegram_webhook_secret"_s);
    enable(workspace);
    const auto payload = whatsappText(u"1"_s, u"APPROVE x"_s);
    EXPECT_EQ(deliver(u"/bot-webhooks/whatsapp/"_s + workspace, payload, "X-Hub-Signature-256", signatureOf(payload, {}))
                  .status, 403);
    EXPECT_EQ(deliver(u"/bot-webhooks/telegram/"_s + workspace, {}, "X-Telegram-Bot-Api-Secret-Token", {}).status, 403);
}

// Follows the page's own calls: refused dispatches, the default recipient, a review sent to both
// channels, a simulated reply and the history that results.
TEST_F(BotRoutes, DispatchAndSimulationStayInTheWorkspaceAndAnswerWhatThePageShows)
{
    const QJsonObject whatsappOnly{{u"workspace_id"_s, workspace}, {u"channel"_s, u"whatsapp"_s},
                                   {u"recipient_phone"_s, u"+1"_s}};
    // The request is well formed and comes from the owner, but no channel is enabled yet, hence
    // 409. Once the channels are on, the same body from a stranger gives 404.
    EXPECT_EQ(call("POST", u"/bot-webhooks/dispatch-review"_s, owner.idToken, whatsappOnly).status, 409);
    // The chat id saved here is the default recipient that the dispatch with an empty recipient
    // must fall back to.
    enable(workspace, {{u"telegram_chat_id"_s, u"43"_s}});
    EXPECT_EQ(call("POST", u"/bot-webhooks/dispatch-review"_s, stranger.idToken, whatsappOnly).status, 404);
    // One channel falls back to its default recipient; both channels need one typed.
    EXPECT_EQ(dispatch(u"telegram"_s, QString()).value(u"recipient"_s).toString(), u"43"_s);
    const QJsonObject both{{u"workspace_id"_s, workspace}, {u"channel"_s, u"both"_s}};
    EXPECT_EQ(call("POST", u"/bot-webhooks/dispatch-review"_s, owner.idToken, both).status, 422);
    const auto sent = dispatch(u"both"_s, u"+14155550199"_s);
    const auto token = sent.value(u"token"_s).toString();
    EXPECT_EQ(sent.value(u"channel"_s).toString(), u"both"_s);

    // The review went to both channels, so a reply through one of them decides it. The sender
    // differs from the recipient on purpose: a simulation is accepted on the owner's login, where
    // a real delivery would change nothing.
    const QJsonObject reply{{u"channel"_s, u"telegram"_s}, {u"token"_s, token}, {u"action"_s, u"approve"_s},
                            {u"comment"_s, u"ok"_s}, {u"sender_phone_or_user"_s, u"+1 (415) 555-2671"_s}};
    EXPECT_EQ(call("POST", u"/bot-webhooks/simulate-incoming"_s, stranger.idToken, reply).status, 404);
    auto wrong = reply;
    // The token has one character too many, so a lookup that matched only its beginning would
    // wrongly succeed.
    wrong.insert(u"token"_s, QString(token + u"0"_s));
    EXPECT_EQ(call("POST", u"/bot-webhooks/simulate-incoming"_s, owner.idToken, wrong).status, 404);
    // This call comes after the two refused ones because it spends the token.
    const auto approved = call("POST", u"/bot-webhooks/simulate-incoming"_s, owner.idToken, reply);
    ASSERT_EQ(approved.status, 200) << approved.body.toStdString();
    // The action repeats the word from the request, approve, while the review status gives the
    // state that follows from it, approved.
    EXPECT_EQ(approved.object().value(u"action"_s).toString(), u"approve"_s);
    EXPECT_EQ(approved.object().value(u"token"_s).toString(), token);
    EXPECT_EQ(approved.object().value(u"review_status"_s).toString(), u"approved"_s);

    const auto events = history();
    // Three events, newest first: the approval, the dispatch to both channels and the earlier
    // dispatch to Telegram. The refused calls leave none, so index 1 is the dispatch whose comment
    // is read below.
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events.at(0).toObject().value(u"action"_s).toString(), u"approved"_s);
    EXPECT_EQ(events.at(1).toObject().value(u"action"_s).toString(), u"dispatched"_s);
    // The log claims no delivery that did not happen.
    const QString comment = events.at(1).toObject().value(u"comment"_s).toString();
    EXPECT_FALSE(comment.contains(u"sent to"_s)) << comment.toStdString();
    EXPECT_TRUE(comment.contains(u"the local backend sends no message"_s)) << comment.toStdString();
    EXPECT_EQ(call("GET", u"/bot-webhooks/history/"_s + workspace, stranger.idToken).status, 404);
    EXPECT_EQ(http.send("GET", backend.baseUrl() + u"/bot-webhooks/review/rv_unknown"_s).status, 404);
}
