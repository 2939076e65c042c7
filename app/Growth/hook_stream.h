#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Cuts a streamed answer into its "data:" payloads, whatever pieces the text arrives in: a line
// may be split across pieces, may end in CRLF, and the last one may have no line feed at all.
class DataLineReader final {
public:
    // The payloads of the lines this piece completes.
    QStringList feed(QStringView piece);
    // The payload of a last line that ended without a line feed; the reader is empty afterwards.
    QStringList finish();

private:
    static void take(QStringView line, QStringList &payloads);
    QString _buffer;
};

// The hooks of one generation in arrival order; a hook is told apart from another by its text.
namespace hooks {

// A hook object of a payload, or none: not JSON, not an object, or an object without "hook".
std::optional<QJsonObject> hookOf(const QString &payload);
// The message of an error object a server sends in place of a hook ("error", "detail" or
// "message"), or none.
std::optional<QString> errorOf(const QString &payload);
// Appends the hook unless one with the same text is there; answers whether it was added.
bool append(QList<QJsonObject> &list, const QJsonObject &hook);

// The fields as a card shows them; `position` counts from 1.
QString text(const QJsonObject &hook);
QString styleOnCard(const QJsonObject &hook, int position);
QString emojiOnCard(const QJsonObject &hook);
int retentionScore(const QJsonObject &hook);
QString grade(const QJsonObject &hook);
QString driver(const QJsonObject &hook);
QString firstAction(const QJsonObject &hook);

// What "Copy All" puts on the clipboard, and its confirmation.
QString copyAllText(const QList<QJsonObject> &list, const QString &topic);
QString copyAllMessage(qsizetype count);
// The starting text of a new project from one hook.
QString projectText(const QString &hookText, const QString &topic, const QString &style);
// The error of a stream that gave no hook, with the server's own message when it sent one.
QString noHooksMessage(const std::optional<QString> &serverMessage);

} // namespace hooks
