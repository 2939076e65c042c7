/*
 * Converts chat messages and their attachments between the backend's JSON and the form an open
 * conversation holds in memory. A stored message is built through the normal constructor, which
 * gives it a fresh local id, and then filled field by field, with its attachments read by their
 * own converter. The backend's id is kept apart from the local one, because the page finds
 * messages by the local id and names them to the backend by the other. Only a missing role is an
 * error; other fields fall back to defaults.
 */
#include "Chat/chat_message.h"

#include "Utils/app_error.h"

#include <QDateTime>
#include <QJsonArray>

#include <atomic>

using namespace Qt::StringLiterals;

// The file name is a second chance for attachments whose type is only the general one, as
// fromStored sets when none was stored.
bool ChatAttachmentPayload::isImage() const
{
    const QString lower = name.toLower();
    return contentType.startsWith(u"image/"_s) || lower.endsWith(u".png"_s) || lower.endsWith(u".jpg"_s)
        || lower.endsWith(u".jpeg"_s) || lower.endsWith(u".webp"_s);
}

// The raw `bytes` are left out on purpose, as the content travels in "data_b64". Optional fields
// that are unset add no key at all.
QJsonObject ChatAttachmentPayload::toJson() const
{
    QJsonObject json{{u"name"_s, name}, {u"content_type"_s, contentType}};
    if (dataB64)
        json.insert(u"data_b64"_s, *dataB64);
    if (url)
        json.insert(u"url"_s, *url);
    if (size)
        json.insert(u"size"_s, double(*size));
    return json;
}

// Neither `dataB64` nor `bytes` is filled, so when a loaded message is sent again its attachments
// go out with their link and no content.
ChatAttachmentPayload ChatAttachmentPayload::fromStored(const QJsonObject &json)
{
    ChatAttachmentPayload payload;
    payload.name = json.value(u"name"_s).isString() ? json.value(u"name"_s).toString() : u"attachment"_s;
    payload.contentType = json.value(u"content_type"_s).isString() ? json.value(u"content_type"_s).toString()
                                                                     : u"application/octet-stream"_s;
    if (json.value(u"url"_s).isString())
        payload.url = json.value(u"url"_s).toString();
    const QJsonValue size = json.value(u"size"_s);
    // Compares the number with its whole part: 2048 is kept, while 2048.5 becomes 2048, differs,
    // and leaves the size unset.
    if (size.isDouble() && size.toDouble() == double(qint64(size.toDouble())))
        payload.size = qint64(size.toDouble());
    return payload;
}

ChatMessage::ChatMessage(QString r, QString c)
    : id(newId())
    , role(std::move(r))
    , content(std::move(c))
{
}

QString ChatMessage::newId()
{
    // The clock alone repeats when many messages are made in one microsecond (a loaded history).
    static std::atomic<quint64> sequence{0};
    // The clock part moves in steps of 1000, so the counter is what keeps ids apart. It is atomic
    // and raised before use, so no two calls get the same number.
    return u"%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(++sequence);
}

ChatMessage ChatMessage::fromStored(const QJsonObject &json)
{
    // Thrown to the caller. ChatPage::_loadHistory adds messages only after reading them all, so
    // one such entry means none of the history is shown.
    if (!json.value(u"role"_s).isString())
        throw AppError(u"A stored message has no role."_s);
    ChatMessage message(json.value(u"role"_s).toString(), json.value(u"content"_s).toString());
    message.usedKb = json.value(u"used_kb"_s).toBool(false);
    for (const QJsonValue &c : json.value(u"citations"_s).toArray()) {
        if (c.isObject())
            message.citations << c.toObject();
    }
    if (json.value(u"id"_s).isString())
        message.serverId = json.value(u"id"_s).toString();
    // The action comes back with its current status: pending ones can still be answered.
    const QString actionStatus = json.value(u"action_status"_s).toString();
    // A pending id decides first, whatever "action_status" says. Without one, an action counts
    // only with a non-empty status: "completed" is shown as executed, and any other, such as
    // "failed", as cancelled.
    if (json.contains(u"pending_action_id"_s) && !json.value(u"pending_action_id"_s).isNull()) {
        message.pendingActionStatus = u"pending"_s;
        if (json.value(u"action"_s).isObject())
            message.action = json.value(u"action"_s).toObject();
    } else if (json.value(u"action"_s).isObject() && !actionStatus.isEmpty()) {
        message.action = json.value(u"action"_s).toObject();
        message.pendingActionStatus = actionStatus == u"completed"_s ? u"executed"_s : u"cancelled"_s;
    }
    if (json.value(u"attachments"_s).isArray()) {
        for (const QJsonValue &a : json.value(u"attachments"_s).toArray()) {
            if (a.isObject())
                message.attachments << ChatAttachmentPayload::fromStored(a.toObject());
        }
    }
    if (json.value(u"command"_s).isString() && !json.value(u"command"_s).toString().isEmpty())
        message.command = json.value(u"command"_s).toString();
    for (const QJsonValue &d : json.value(u"target_document_ids"_s).toArray())
        message.targetDocIds << d.toString();
    if (json.value(u"feedback"_s).isDouble())
        message.feedback = json.value(u"feedback"_s).toInt();
    // Regeneration reads this field first. It is set before the page cuts card blocks out of the
    // content, so it keeps the stored text whole.
    message.sentPrompt = message.content;
    return message;
}
