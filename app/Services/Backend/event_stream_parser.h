#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// One event of a text/event-stream.
struct ServerSentEvent {
    QString event = QStringLiteral("message");   // the "event:" name, "message" when none was given
    QString data{};                               // the "data:" lines joined with "\n"
    QString id{};                                 // the last "id:" seen on the stream so far
};

// Splits event-stream text into events the way the event-stream format defines it: lines end
// with CR, LF or CRLF (also when a CRLF is split across pieces), ":" starts a comment, one
// blank after a field's colon is dropped, and a blank line dispatches the event.
class EventStreamParser final {
public:
    // The events completed by this piece of text.
    QList<ServerSentEvent> feed(QStringView text);
    // Ends the stream. An event whose closing blank line never came is delivered too: the
    // last event of an answer that simply stops must not be lost.
    QList<ServerSentEvent> finish();

    // The "retry:" time of the stream in milliseconds, when one was given.
    std::optional<qint64> retryMilliseconds() const { return _retry; }

private:
    void processLine(QStringView line, QList<ServerSentEvent> &events);
    void dispatch(QList<ServerSentEvent> &events);

    QString _line;                  // the line being received
    bool _skipLineFeed = false;     // the last piece ended with CR; a LF that follows belongs to it
    bool _atStart = true;           // a byte order mark may start the stream
    QString _eventName;
    QString _data;
    bool _hasData = false;
    QString _lastEventId;
    std::optional<qint64> _retry;
};
