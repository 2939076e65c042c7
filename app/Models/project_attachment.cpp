/*
 * Reduces picked files, stock photos, links and connectors to one value: a name, a kind, a size
 * and optional text. A picked file passes a size check, then a look at its bytes, and only then is
 * decoded and cut to length. The other sources get a line of text describing them instead of
 * content. The kind is kept in the extension field, so real file extensions, words such as
 * "youtube" and connector ids share one set of names, which icon() looks up.
 */
#include "Models/project_attachment.h"

#include "Models/stock_image_item.h"
#include "Utils/app_error.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Kinds whose files are binary by nature: they attach by name and size, without text.
bool isBinaryDocumentKind(const QString &extension)
{
    static const QStringList kKinds = {u"pdf"_s, u"doc"_s, u"docx"_s, u"xls"_s, u"xlsx"_s, u"mp3"_s, u"wav"_s,
                                       u"m4a"_s, u"ogg"_s, u"mp4"_s, u"mov"_s, u"avi"_s, u"bmp"_s};
    return kKinds.contains(extension);
}

// NUL bytes do not occur in text files of any common encoding.
bool looksBinary(const QByteArray &bytes)
{
    // Only the first 8192 bytes are examined, which keeps the cost the same for small and large
    // files.
    constexpr qsizetype kSniffBytes = 8192;
    return bytes.left(kSniffBytes).contains('\0');
}

} // namespace

ProjectAttachment::ProjectAttachment(QString name, QString extension, qint64 size, std::optional<QString> text)
    : _name(std::move(name)), _extension(std::move(extension)), _size(size), _text(std::move(text))
{
}

QString ProjectAttachment::extensionOf(const QString &fileName)
{
    // "Notes.TXT" gives "txt", "Makefile" gives "makefile", and a name ending in a dot gives an
    // empty string.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

bool ProjectAttachment::isImageExtension(const QString &extension)
{
    // The match is exact and the list is lower-case, so the extension has to come from extensionOf
    // or be lowered first.
    static const QStringList kImages = {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s, u"bmp"_s};
    return kImages.contains(extension);
}

QString ProjectAttachment::textFrom(const QByteArray &bytes)
{
    // Stateless treats the bytes as complete input: a sequence broken off at the end is replaced
    // rather than held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (text.size() <= kMaxTextLength)
        return text;
    // The marker is added after the cut, so a shortened text can reach 5015 units: 5000 of content
    // and 15 of marker.
    qsizetype cut = kMaxTextLength;
    // Never leave half of a surrogate pair at the end.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QLatin1StringView(kTruncatedMarker);
}

// The file is taken by value so that the coroutine frame owns it, whatever becomes of the caller's
// copy.
QCoro::Task<ProjectAttachment> ProjectAttachment::fromPlatformFile(PlatformFile file)
{
    const QString extension = extensionOf(file.name);
    // The larger of the stated size and the loaded bytes counts, so an understated size does not
    // get past the limit. The attachment itself keeps the stated size.
    const qint64 size = file.bytes ? std::max<qint64>(file.size, file.bytes->size()) : file.size;
    if (size > kMaxFileBytes)
        throw AppError(u"\"%1\" is too large to attach (%2; the limit is %3)."_s.arg(file.name, formatSize(size),
                                                                                      formatSize(kMaxFileBytes)));
    std::optional<QString> text;
    // Images and files without loaded bytes attach without text. Otherwise the content decides
    // before the extension does: a "pdf" with no NUL in the examined part is read as text, one
    // with a NUL attaches without text, and an unlisted kind with a NUL is refused.
    if (!isImageExtension(extension) && file.bytes) {
        if (!looksBinary(*file.bytes))
            text = textFrom(*file.bytes);
        else if (!isBinaryDocumentKind(extension))
            throw AppError(u"\"%1\" is a binary file, not text, and cannot be attached."_s.arg(file.name));
    }
    co_return ProjectAttachment(file.name, extension, file.size, text);
}

ProjectAttachment ProjectAttachment::fromStockPhoto(const StockImageItem &photo)
{
    QString title = photo.title;
    // Each whitespace character is replaced one for one: the title "Red car" ends up as "Red_car"
    // in the file name.
    for (QChar &c : title) {
        if (c.isSpace())
            c = u'_';
    }
    const QString photographer = photo.photographer.value_or(u"Unknown"_s);
    return ProjectAttachment(photo.source + u"_"_s + title + u".jpg"_s, u"jpg"_s, kStockPhotoSize,
                             u"Stock Photo from "_s + photo.source + u" by "_s + photographer + u": "_s + photo.fullUrl);
}

ProjectAttachment ProjectAttachment::fromLink(const QString &link)
{
    // This is a substring test on the whole link, so the host name counts wherever it appears. The
    // size recorded for a link is its length in UTF-16 units.
    const bool youtube = link.contains(u"youtube.com"_s, Qt::CaseInsensitive) || link.contains(u"youtu.be"_s, Qt::CaseInsensitive);
    return ProjectAttachment(youtube ? u"YouTube Video Reference"_s : u"Web Resource Link"_s,
                             youtube ? u"youtube"_s : u"link"_s, link.size(), u"Source Link: "_s + link);
}

ProjectAttachment ProjectAttachment::fromConnector(const QString &id, const QString &displayName)
{
    // The id takes the extension's place, which is how icon() can recognise "notion", "gdrive" and
    // "gcalendar".
    return ProjectAttachment(displayName + u" Context"_s, id, kConnectorSize,
                             u"Active Connector: "_s + displayName + u" ("_s + id + u")"_s);
}

QString ProjectAttachment::formatSize(qint64 size)
{
    // The unit is chosen before rounding: 1536 gives "1.5 KB", and 1048575, one byte short of a
    // megabyte, gives "1024.0 KB".
    if (size < 1024)
        return QString::number(size) + u" B"_s;
    if (size < 1024 * 1024)
        return QString::number(double(size) / 1024.0, 'f', 1) + u" KB"_s;
    return QString::number(double(size) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

AttachmentIcon ProjectAttachment::icon() const
{
    struct Kind {
        QStringList extensions;
        AttachmentIcon icon;
    };
    // The table is built on the first call and searched in order, so the first group holding the
    // extension wins.
    static const QList<Kind> kKinds = {
        {{u"pdf"_s}, AttachmentIcon::pdf},
        {{u"doc"_s, u"docx"_s, u"txt"_s, u"md"_s, u"rtf"_s}, AttachmentIcon::textDocument},
        {{u"csv"_s, u"xlsx"_s, u"json"_s, u"xls"_s, u"xml"_s, u"yaml"_s, u"gsheets"_s}, AttachmentIcon::table},
        {{u"py"_s, u"js"_s, u"ts"_s, u"html"_s, u"css"_s, u"cpp"_s, u"java"_s, u"sql"_s}, AttachmentIcon::code},
        {{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s}, AttachmentIcon::image},
        {{u"mp3"_s, u"wav"_s, u"m4a"_s, u"ogg"_s}, AttachmentIcon::audio},
        {{u"mp4"_s, u"mov"_s, u"avi"_s}, AttachmentIcon::video},
        {{u"youtube"_s}, AttachmentIcon::videoPlayer},
        {{u"link"_s}, AttachmentIcon::link},
        {{u"notion"_s}, AttachmentIcon::book},
        {{u"gdrive"_s}, AttachmentIcon::cloudDone},
        {{u"gcalendar"_s}, AttachmentIcon::calendar},
    };
    for (const Kind &kind : kKinds) {
        if (kind.extensions.contains(_extension))
            return kind.icon;
    }
    return AttachmentIcon::file;
}
