/*
 * Turns pieces of text into server-sent events. feed() gathers characters into a line,
 * processLine() files the line's value into the pending event, and a blank line makes dispatch()
 * append that event to the list the call returns. Unfinished lines and fields stay in the members
 * between calls, so a piece may end anywhere; finish() comes last and flushes what is left.
 */
#include "Services/Backend/event_stream_parser.h"

using namespace Qt::StringLiterals;

QList<ServerSentEvent> EventStreamParser::feed(QStringView text)
{
    QList<ServerSentEvent> events;
    if (_atStart && !text.isEmpty()) {
        _atStart = false;
        if (text.front() == QChar(0xFEFF))
            text = text.mid(1);
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (_skipLineFeed) {
            _skipLineFeed = false;
            if (c == u'\n') {
                start = i + 1;
                continue;
            }
        }
        if (c != u'\r' && c != u'\n')
            continue;
        _line += text.mid(start, i - start);
        processLine(_line, events);
        _line.clear();
        // A CR ends the line at once and the flag swallows a LF that follows, even in the next
        // piece: "a\r" then "\nb" holds one line end, not a blank line that would dispatch early.
        _skipLineFeed = c == u'\r';
        start = i + 1;
    }
    _line += text.mid(start);
    return events;
}

QList<ServerSentEvent> EventStreamParser::finish()
{
    QList<ServerSentEvent> events;
    if (!_line.isEmpty()) {
        processLine(_line, events);
        _line.clear();
    }
    dispatch(events);
    _skipLineFeed = false;
    return events;
}

void EventStreamParser::processLine(QStringView line, QList<ServerSentEvent> &events)
{
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    if (line.front() == u':')
        return; // a comment
    const qsizetype colon = line.indexOf(u':');
    const QStringView field = colon < 0 ? line : line.first(colon);
    QStringView value = colon < 0 ? QStringView() : line.mid(colon + 1);
    if (value.startsWith(u' '))
        value = value.mid(1);

    if (field == u"event"_s) {
        _eventName = value.toString();
    } else if (field == u"data"_s) {
        // The flag is tested rather than _data, because a first data line may be empty and still
        // needs its "\n" before the second.
        if (_hasData)
            _data += u'\n';
        _data += value;
        _hasData = true;
    } else if (field == u"id"_s) {
        if (!value.contains(QChar(0)))
            _lastEventId = value.toString();
    } else if (field == u"retry"_s) {
        bool digitsOnly = !value.isEmpty();
        for (const QChar c : value)
            digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
        bool ok = false;
        const qint64 milliseconds = value.toLongLong(&ok);
        if (digitsOnly && ok)
            _retry = milliseconds;
    }
    // Any other field is ignored.
}

void EventStreamParser::dispatch(QList<ServerSentEvent> &events)
{
    // An event without data lines is dropped, and its name with it.
    if (_hasData) {
        ServerSentEvent event;
        if (!_eventName.isEmpty())
            event.event = _eventName;
        event.data = _data;
        event.id = _lastEventId;
        events.append(std::move(event));
    }
    // _lastEventId is left alone here, so later events without an id of their own carry it on.
    _eventName.clear();
    _data.clear();
    _hasData = false;
}
