/*
 * Reduces a failure to text for the user. The exception overloads pick out the message and hand it
 * to the text overload, which does the cleaning; raised() alone skips that and keeps the message
 * as it stands.
 */
#include "Utils/error_text.h"

#include "Utils/app_error.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace error_text {

QString sentence(const QString &text)
{
    // Also the typed forms ("StorageException:") that reach the app from outside.
    static const QRegularExpression marker(u"\\b[A-Za-z]*Exception:\\s*"_s);
    QString cleaned = text;
    // Removes each marker, not just a leading one: "Exception: StorageException: disk full" ends
    // as "Disk full."
    cleaned.remove(marker);
    cleaned = cleaned.simplified();
    while (cleaned.endsWith(u':'))
        cleaned.chop(1);
    // Tested after the cleaning, since a text of markers, blanks or colons can shrink to nothing;
    // the character access below needs at least one.
    if (cleaned.isEmpty())
        return u"Something went wrong."_s;
    cleaned[0] = cleaned.at(0).toUpper();
    const QChar last = cleaned.back();
    if (last != u'.' && last != u'!' && last != u'?' && last != u'…')
        cleaned += u'.';
    return cleaned;
}

QString sentence(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return sentence(app->message());
    return sentence(QString::fromUtf8(error.what()));
}

QString sentence(const std::exception_ptr &error)
{
    try {
        // Needs a non-null pointer; rethrowing null is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return sentence(e);
    } catch (...) {
        return sentence(QString());
    }
}

QString sentencePerLine(const std::exception &error)
{
    const auto *app = dynamic_cast<const AppError *>(&error);
    const QString message = app ? app->message() : QString::fromUtf8(error.what());
    QStringList lines;
    // Split before sentence() runs, because its simplified() would turn the line breaks into
    // blanks.
    for (const QString &line : message.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty())
            lines.append(sentence(line));
    }
    // With no usable line, sentence() supplies the general fallback text.
    return lines.isEmpty() ? sentence(message) : lines.join(u'\n');
}

QString raised(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &appError) {
        return u"Exception: "_s + appError.message();
    } catch (const std::exception &other) {
        return u"Exception: "_s + QString::fromUtf8(other.what());
    } catch (...) {
        return u"Exception: Something went wrong."_s;
    }
}

} // namespace error_text
