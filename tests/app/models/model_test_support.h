#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace model_tests {

// A JSON object from its text, so that cases read like the backend's answers.
inline QJsonObject object(const char *json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

inline QJsonArray array(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

inline QString compact(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Runs the test in a fixed local zone (UTC+05:30, no daylight saving), so that local and UTC
// times differ on every machine.
class ScopedLocalZone {
public:
    explicit ScopedLocalZone(const char *posixZone = "IST-05:30")
        : _had(qEnvironmentVariableIsSet("TZ"))
        , _old(qgetenv("TZ"))
    {
        qputenv("TZ", posixZone);
        tzset();
    }
    ~ScopedLocalZone()
    {
        if (_had)
            qputenv("TZ", _old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedLocalZone(const ScopedLocalZone &) = delete;
    ScopedLocalZone &operator=(const ScopedLocalZone &) = delete;

private:
    bool _had;
    QByteArray _old;
};

// Collects the warning lines written while it lives.
class WarningCapture {
public:
    WarningCapture() { _previous = qInstallMessageHandler(&WarningCapture::handle); active() = this; }
    ~WarningCapture()
    {
        qInstallMessageHandler(_previous);
        active() = nullptr;
    }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    const QStringList &lines() const { return _lines; }

private:
    static WarningCapture *&active()
    {
        static WarningCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg && active())
            active()->_lines.append(message);
    }

    QtMessageHandler _previous = nullptr;
    QStringList _lines;
};

} // namespace model_tests
