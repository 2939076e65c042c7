/*
 * Turns the text of a streamed answer into hook objects, and those into the strings shown or
 * copied for them. DataLineReader keeps the unfinished tail of the stream between calls, so feed()
 * runs for each piece and finish() once after the last. A payload can then go to hookOf() or
 * errorOf(), which never both accept the same one, and append() gathers the hooks without repeats.
 * The field readers put in a fallback when a value is missing or has the wrong type.
 */
#include "Growth/hook_stream.h"

#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;

QStringList DataLineReader::feed(QStringView piece)
{
    _buffer += piece;
    QStringList payloads;
    qsizetype start = 0;
    for (qsizetype end = _buffer.indexOf(u'\n'); end >= 0; end = _buffer.indexOf(u'\n', start)) {
        // The views handed to take() point into _buffer, so the consumed text is removed only
        // after the loop. With "data: 1\ndata: 2" held, "1" comes out, start ends at 8 and "data:
        // 2" waits for the next piece.
        take(QStringView(_buffer).mid(start, end - start), payloads);
        start = end + 1;
    }
    _buffer.remove(0, start);
    return payloads;
}

QStringList DataLineReader::finish()
{
    QStringList payloads;
    take(_buffer, payloads);
    _buffer.clear();
    return payloads;
}

void DataLineReader::take(QStringView line, QStringList &payloads)
{
    // Trimming drops the carriage return and outer blanks. Lines without the prefix, such as blank
    // separators, and empty payloads add nothing.
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u"data:"))
        return;
    const QStringView payload = trimmed.mid(5).trimmed();
    if (!payload.isEmpty())
        payloads.append(payload.toString());
}

namespace hooks {

namespace {

std::optional<QJsonObject> objectOf(const QString &payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString textOr(const QJsonObject &hook, const QString &key, const QString &fallback)
{
    const QJsonValue value = hook.value(key);
    return value.isString() ? value.toString() : fallback;
}

} // namespace

std::optional<QJsonObject> hookOf(const QString &payload)
{
    auto object = objectOf(payload);
    if (!object || !object->contains(u"hook"_s))
        return std::nullopt;
    return object;
}

std::optional<QString> errorOf(const QString &payload)
{
    const auto object = objectOf(payload);
    if (!object || object->contains(u"hook"_s))
        return std::nullopt;
    // The keys are tried in this order and the first text that is not blank wins:
    // {"error":{"message":" Busy "}} gives "Busy", and so does {"error":"","detail":"Busy"}.
    for (const QString &key : {u"error"_s, u"detail"_s, u"message"_s}) {
        QJsonValue value = object->value(key);
        if (value.isObject())
            value = value.toObject().value(u"message"_s);
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return std::nullopt;
}

bool append(QList<QJsonObject> &list, const QJsonObject &hook)
{
    const QJsonValue value = hook.value(u"hook"_s);
    for (const QJsonObject &held : std::as_const(list)) {
        if (held.value(u"hook"_s) == value)
            return false;
    }
    list.append(hook);
    return true;
}

QString text(const QJsonObject &hook)
{
    return textOr(hook, u"hook"_s, {});
}

QString styleOnCard(const QJsonObject &hook, int position)
{
    return textOr(hook, u"style"_s, u"Hook Variant %1"_s.arg(position));
}

QString emojiOnCard(const QJsonObject &hook)
{
    return textOr(hook, u"emoji"_s, u"💡"_s);
}

// A missing or non-numeric score shows as 92; a fraction is cut, not rounded, so 87.9 gives 87.
int retentionScore(const QJsonObject &hook)
{
    const QJsonValue value = hook.value(u"retention_score"_s);
    if (!value.isDouble())
        return 92;
    return static_cast<int>(value.toDouble());
}

QString grade(const QJsonObject &hook)
{
    return textOr(hook, u"score_grade"_s, u"A"_s);
}

QString driver(const QJsonObject &hook)
{
    return textOr(hook, u"psychological_driver"_s, u"Curiosity Gap & Pattern Interrupt"_s);
}

QString firstAction(const QJsonObject &hook)
{
    return textOr(hook, u"first_3s_action"_s, {});
}

QString copyAllText(const QList<QJsonObject> &list, const QString &topic)
{
    QString out = u"Viral A/B Hooks for: "_s + topic + u"\n\n"_s;
    int number = 1;
    for (const QJsonObject &hook : list) {
        // Emoji and style go into one arg() call, so a "%3" inside the emoji is not taken for a
        // placeholder.
        out += u"%1. %2 %3:\n"_s.arg(number++).arg(textOr(hook, u"emoji"_s, u"🎯"_s), textOr(hook, u"style"_s, u"Hook"_s));
        out += u"\""_s + text(hook) + u"\"\n\n"_s;
    }
    return out;
}

QString copyAllMessage(qsizetype count)
{
    if (count == 1)
        return u"1 hook variant copied to clipboard!"_s;
    return u"All %1 hook variants copied to clipboard!"_s.arg(count);
}

QString projectText(const QString &hookText, const QString &topic, const QString &style)
{
    return u"Hook: \"%1\"\n\nTopic: %2\nAngle: %3"_s.arg(hookText, topic, style);
}

QString noHooksMessage(const std::optional<QString> &serverMessage)
{
    if (!serverMessage)
        return u"No hooks received"_s;
    return u"No hooks received: "_s + *serverMessage;
}

} // namespace hooks
