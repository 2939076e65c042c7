/*
 * Splits a multipart/form-data body into parts and stores uploaded images and videos under fresh
 * random names. filePart picks one part out of what multipartParts returns, and storeImage or
 * storeVideo then checks its size and writes it. Images are identified by their leading bytes,
 * videos by the extension of the client's file name. For videos the client's own name is also
 * remembered in a small table in memory, shared by the whole process and guarded by a mutex, which
 * uploadedVideoName reads.
 */
#include "routes/multipart_form.h"

#include "http/header_parameters.h"
#include "http/http_error.h"
#include "http/request_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QQueue>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

QList<FormPart> multipartParts(const RequestContext &request)
{
    const auto contentType = request.header("Content-Type");
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        throw HttpError::badRequest(u"Expected a multipart/form-data body."_s);
    const auto boundary = headerParameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        throw HttpError::badRequest(u"The multipart body has no boundary."_s);
    const QByteArray delimiter = "--" + *boundary;
    const QByteArray &body = request.body();
    QList<FormPart> parts;
    // Whatever precedes the first delimiter is skipped. From here on, at points to the start of a
    // delimiter whenever the loop begins a new round.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        throw HttpError::badRequest(u"The multipart body is malformed."_s);
    while (true) {
        at += delimiter.size();
        // Two dashes right after the delimiter close the body, and anything behind them is
        // ignored. This is the only way out that returns parts, so a body cut short is refused.
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            throw HttpError::badRequest(u"The multipart body is malformed."_s);
        at += 2;
        const auto headersEnd = body.indexOf("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter and not to the data, so it is
        // part of the search text and stays out of part.data.
        const QByteArray separator = "\r\n" + delimiter;
        const auto next = body.indexOf(separator, at);
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            throw HttpError::badRequest(u"The multipart body is malformed."_s);
        FormPart part;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
        // removes from the values.
        for (const auto &line : body.mid(at, headersEnd - at).split('\n')) {
            const auto colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const auto name = line.left(colon).trimmed().toLower();
            const auto value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParameter(value, "name").value_or(QByteArray()));
                // fileName is set only when the parameter is there, even if empty; filePart uses
                // this to tell a file from a plain form field.
                if (const auto file = headerParameter(value, "filename"))
                    part.fileName = QString::fromUtf8(*file);
            } else if (name == "content-type") {
                part.contentType = value.toLower();
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Skips the two bytes of the line break, so at is on the delimiter again.
        at = next + 2;
    }
}

// The first match wins. A field of the same name without a filename is passed over, and the whole
// body is parsed on each call.
FormPart filePart(const RequestContext &request, const QString &field)
{
    for (const auto &part : multipartParts(request)) {
        if (part.name == field && part.fileName)
            return part;
    }
    throw HttpError::unprocessable(u"The upload has no file part \"%1\"."_s.arg(field));
}

namespace uploads {

QByteArray imageTypeOf(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (data.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "image/gif";
    // Bytes 4 to 7 of a RIFF file hold its size and vary, so only the marks on either side are
    // compared; 12 bytes are the least that holds both.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

QString storeImage(const FormPart &part, const QString &uploadsDir, const QString &baseUrl)
{
    if (part.data.isEmpty())
        throw HttpError::unprocessable(u"The uploaded file is empty."_s);
    if (part.data.size() > maxImageBytes)
        throw HttpError(413, u"The image is larger than 10 MB."_s);
    const auto type = imageTypeOf(part.data);
    if (type.isEmpty())
        throw HttpError(415, u"Only PNG, JPEG, WebP and GIF images can be uploaded."_s);
    // Parameters after a semicolon are dropped, and multipartParts has already lowered the case.
    // An absent or generic type is accepted, and image/jpg passes for image/jpeg, but PNG bytes
    // declared as image/jpeg are refused.
    const auto declared = part.contentType.split(';').first().trimmed();
    const bool neutral = declared.isEmpty() || declared == "application/octet-stream";
    if (!neutral && declared != type && !(declared == "image/jpg" && type == "image/jpeg"))
        throw HttpError(415, u"The file's content does not match its type %1."_s.arg(QString::fromLatin1(declared)));
    static const QHash<QByteArray, QString> extensions = {
        {"image/png", u"png"_s}, {"image/jpeg", u"jpg"_s}, {"image/gif", u"gif"_s}, {"image/webp", u"webp"_s}};
    // The client's file name never becomes part of a path.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + extensions.value(type);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half image under the final name.
    QSaveFile file(QDir(uploadsDir).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(part.data) != part.data.size() || !file.commit())
        throw HttpError(500, u"The image could not be stored."_s);
    return baseUrl + u"/uploads/"_s + name;
}

// Matches the shape of the names storeImage makes. Names from storeVideo, such as those ending in
// mp4, do not match.
bool isStoredName(const QString &name)
{
    static const QRegularExpression pattern(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.(png|jpg|gif|webp)$"_s);
    return pattern.match(name).hasMatch();
}

namespace {

constexpr qsizetype kUploadedNamesKept = 500;

// Both containers change together under the mutex. Stored names are freshly generated, so a name
// enters the queue once and dropping the oldest removes just its own entry.
struct UploadedNames {
    QMutex mutex;
    QHash<QString, QString> byStored;
    QQueue<QString> order;   // oldest first, so the table stays small
};

UploadedNames &uploadedNames()
{
    static UploadedNames names;
    return names;
}

} // namespace

QString storeVideo(const FormPart &part, const QString &uploadsDir)
{
    if (part.data.isEmpty())
        throw HttpError::unprocessable(u"The video is empty."_s);
    if (part.data.size() > maxVideoBytes)
        throw HttpError(413, u"The video is larger than 200 MB."_s);
    static const QStringList known = {u"mp4"_s, u"mov"_s, u"webm"_s, u"mkv"_s, u"m4v"_s};
    auto extension = QFileInfo(part.fileName.value_or(QString())).suffix().toLower();
    // An extension off the list, or none at all, becomes mp4: clip.avi is stored with the ending
    // mp4.
    if (!known.contains(extension))
        extension = u"mp4"_s;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + extension;
    QSaveFile file(QDir(uploadsDir).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(part.data) != part.data.size() || !file.commit())
        throw HttpError(500, u"The video could not be stored."_s);
    // Recorded only after the commit, so a failed store leaves no entry. fileName() drops
    // directories from the client's name, and 120 characters are kept.
    if (const auto given = QFileInfo(part.fileName.value_or(QString())).fileName().left(120); !given.isEmpty()) {
        auto &names = uploadedNames();
        const QMutexLocker lock(&names.mutex);
        names.byStored.insert(name, given);
        names.order.enqueue(name);
        // The 501st name pushes out the oldest one; the video itself stays on disk.
        while (names.order.size() > kUploadedNamesKept)
            names.byStored.remove(names.order.dequeue());
    }
    return name;
}

// Gives an empty text for a name never recorded, already pushed out, or stored before the process
// restarted, so callers must expect one.
QString uploadedVideoName(const QString &storedName)
{
    auto &names = uploadedNames();
    const QMutexLocker lock(&names.mutex);
    return names.byStored.value(storedName);
}

} // namespace uploads

} // namespace backend
