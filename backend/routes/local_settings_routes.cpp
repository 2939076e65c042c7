#include "routes/routes.h"

#include "http/http_error.h"
#include "http/request_context.h"
#include "http/response.h"
#include "http/router.h"
#include "log.h"
#include "server_context.h"
#include "store/account_store.h"
#include "store/database.h"
#include "clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The topics of the e-mail preference record and their defaults.
const QList<std::pair<QString, bool>> kEmailTopics = {
    {u"video_render_ready"_s, true},      {u"social_post_published"_s, true},
    {u"social_post_failed"_s, true},      {u"token_expiring_alert"_s, true},
    {u"weekly_growth_digest"_s, true},    {u"workspace_invites"_s, true},
    {u"security_alerts"_s, true},         {u"product_updates_and_tips"_s, false},
};

QJsonObject storedPreferences(Database &database, const QString &uid)
{
    QJsonObject record;
    for (const auto &[topic, fallback] : kEmailTopics)
        record.insert(topic, fallback);
    const QJsonObject saved = AccountStore(database).emailPreferences(uid);
    for (auto it = saved.begin(); it != saved.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Fillers and spacing removed, the first letter raised and the sentence closed.
QString polish(const QString &raw, bool removeFillers, bool smartPunctuation)
{
    QString text = raw;
    if (removeFillers) {
        static const QRegularExpression fillers(
            u"\\b(um+|uh+|er|ah|like|you know|basically|actually|sort of|kind of|i mean)\\b[,.]?"_s,
            QRegularExpression::CaseInsensitiveOption);
        text.replace(fillers, u" "_s);
    }
    static const QRegularExpression spaceBeforeMark(u"\\s+([,.!?;:])"_s);
    static const QRegularExpression gaps(u"\\s+"_s);
    text.replace(gaps, u" "_s);
    text.replace(spaceBeforeMark, u"\\1"_s);
    text = text.trimmed();
    if (text.isEmpty() || !smartPunctuation)
        return text;
    static const QRegularExpression lonelyI(u"\\bi\\b"_s);
    text.replace(lonelyI, u"I"_s);
    // Capitals after every sentence end, and at the start.
    bool raise = true;
    for (QChar &c : text) {
        if (raise && c.isLetter()) {
            c = c.toUpper();
            raise = false;
        } else if (c == u'.' || c == u'?' || c == u'!') {
            raise = true;
        }
    }
    if (!text.endsWith(u'.') && !text.endsWith(u'?') && !text.endsWith(u'!'))
        text += u'.';
    return text;
}

bool flag(const QJsonObject &body, const QString &key, bool fallback)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        throw HttpError(422, u"\"%1\" must be true or false"_s.arg(key));
    return value.toBool();
}

QString requiredText(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        throw HttpError(422, u"\"%1\" is required"_s.arg(key));
    return value.toString().trimmed();
}

// The local stand-in for mail delivery: the outbox table and a console line. Mail only goes
// to the signed-in caller's own address, so the endpoints cannot be used to mail strangers.
Response sendToOutbox(ServerContext &context, RequestContext &request, const QString &kind, const QString &addressKey)
{
    const QJsonObject body = request.jsonObject();
    const QString address = requiredText(body, addressKey);
    const QString own = request.user().email;
    if (own.isEmpty() || address.compare(own, Qt::CaseInsensitive) != 0)
        throw HttpError(403, u"E-mails can only be sent to your own address"_s);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    AccountStore(context.database)
        .addOutboxMail(id, request.user().uid, kind, address, body, context.clock.now().toUTC().toString(Qt::ISODateWithMs));
    qCInfo(lcBackend).noquote() << "e-mail" << kind << "to" << maskedAddress(address) << "written to the outbox";
    return Response::json(QJsonObject{{u"success"_s, true}, {u"id"_s, id}, {u"kind"_s, kind}});
}

} // namespace

void registerLocalSettingsRoutes(Router &router, ServerContext &context)
{
    const BodyFields polishBody{field::text(u"raw_text"_s).required(), field::flag(u"remove_fillers"_s),
                                field::flag(u"smart_punctuation"_s)};
    router.post(u"/voice-dictation/polish"_s, polishBody, [](RequestContext &request) {
        const QJsonObject body = request.jsonObject();
        const QJsonValue raw = body.value(u"raw_text"_s);
        if (!raw.isString())
            throw HttpError(422, u"\"raw_text\" must be a text"_s);
        const QString polished = polish(raw.toString(), flag(body, u"remove_fillers"_s, true),
                                        flag(body, u"smart_punctuation"_s, true));
        return Response::json(QJsonObject{{u"polished_text"_s, polished}});
    });

    router.get(u"/api/user/email-preferences"_s, [&context](RequestContext &request) {
        return Response::json(storedPreferences(context.database, request.user().uid));
    });

    const BodyFields emailPreferencesBody{field::flag(u"video_render_ready"_s),
                                          field::flag(u"social_post_published"_s),
                                          field::flag(u"social_post_failed"_s),
                                          field::flag(u"token_expiring_alert"_s),
                                          field::flag(u"weekly_growth_digest"_s),
                                          field::flag(u"workspace_invites"_s),
                                          field::flag(u"security_alerts"_s),
                                          field::flag(u"product_updates_and_tips"_s)};
    router.post(u"/api/user/email-preferences"_s, emailPreferencesBody, [&context](RequestContext &request) {
        const QJsonObject body = request.jsonObject();
        QJsonObject record = storedPreferences(context.database, request.user().uid);
        for (const auto &[topic, fallback] : kEmailTopics)
            record.insert(topic, flag(body, topic, record.value(topic).toBool(fallback)));
        AccountStore(context.database).saveEmailPreferences(request.user().uid, record);
        return Response::json(record);
    });

    // Each sample's address first: it must be the caller's own.
    struct Sample {
        QString path;
        QString addressKey;
        BodyFields body;
    };
    const auto email = field::name(u"email"_s).required();
    const auto name = field::name(u"name"_s);
    const QList<Sample> samples = {
        {u"/send-brand-voice-trained"_s, u"email"_s,
         {email, name, field::name(u"persona_name"_s), field::number(u"document_count"_s)}},
        {u"/send-workspace-invite"_s, u"recipient_email"_s,
         {field::name(u"recipient_email"_s).required(), field::name(u"inviter_name"_s),
          field::name(u"workspace_name"_s), field::name(u"role"_s), field::url(u"invite_link"_s)}},
        {u"/send-channel-token-expiring"_s, u"email"_s,
         {email, name, field::name(u"platform"_s), field::number(u"days_remaining"_s)}},
        {u"/send-video-export-download"_s, u"email"_s,
         {email, name, field::name(u"video_title"_s), field::url(u"download_url"_s),
          field::name(u"resolution"_s), field::name(u"file_size"_s)}},
        {u"/send-weekly-digest"_s, u"email"_s,
         {email, name, field::number(u"total_views"_s), field::number(u"videos_published"_s),
          field::number(u"hours_saved"_s), field::text(u"top_hook"_s, 2000)}},
        {u"/send-feedback-email"_s, u"email"_s, {email, name, field::name(u"feature_used"_s)}},
    };
    for (const auto &[path, addressKey, body] : samples) {
        const QString kind = path.mid(1);
        const QString key = addressKey;
        router.post(path, body, [&context, kind, key](RequestContext &request) {
            return sendToOutbox(context, request, kind, key);
        });
    }
}

} // namespace backend
