#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// A failure that a screen shows to the user: the message is the user-facing text.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message)
    {
    }

    // The sentence screens show, as it stands: no "Exception:" or other prefix.
    const QString &message() const { return _message; }

private:
    QString _message;
};

// The text of a caught failure, for diagnostic lines.
inline QString describeError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
