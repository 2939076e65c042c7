/*
 * Installs a Qt message handler that gathers messages in one static list, then puts the earlier
 * handler back and empties the list on destruction.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace host_tests {

// Collects the diagnostic lines written while it lives.
class MessageLog {
public:
    MessageLog() { _previous = qInstallMessageHandler(&MessageLog::handle); }
    ~MessageLog()
    {
        qInstallMessageHandler(_previous);
        lines().clear();
    }
    // A copy would restore the handler and clear the list a second time.
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    // Static because Qt calls a plain function, which has no object to reach.
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }
    // Whether any line contains the text.
    static bool mentions(const QString &text)
    {
        for (const QString &line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines() << message; }
    QtMessageHandler _previous = nullptr;
};

} // namespace host_tests
