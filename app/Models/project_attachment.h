#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

struct StockImageItem;

// A file the user picked: its name, its size in bytes and, when they were loaded, its bytes.
struct PlatformFile {
    QString name{};
    qint64 size = 0;
    std::optional<QByteArray> bytes{};
};

// The look of an attachment's kind.
enum class AttachmentIcon {
    pdf, textDocument, table, code, image, audio, video, videoPlayer, link, book, cloudDone, calendar, file,
};

// A piece of reference material attached to a prompt, reduced to what the request needs.
class ProjectAttachment {
public:
    // Text handed to the AI is cut here, in UTF-16 units, and marked.
    static constexpr qsizetype kMaxTextLength = 5000;
    static constexpr auto kTruncatedMarker = "... [truncated]";
    // A file's whole content is held in memory while it is read, so larger ones are refused.
    static constexpr qint64 kMaxFileBytes = 20LL * 1024 * 1024;
    // The nominal sizes of material that is not a file.
    static constexpr qint64 kStockPhotoSize = 250000;
    static constexpr qint64 kConnectorSize = 1024;

    ProjectAttachment(QString name, QString extension, qint64 size, std::optional<QString> text = std::nullopt);

    const QString &name() const { return _name; }
    const QString &extension() const { return _extension; }
    qint64 size() const { return _size; }
    const std::optional<QString> &text() const { return _text; }

    // One picked file; raises AppError for a file too large to read or a binary file whose
    // kind holds no readable text.
    static QCoro::Task<ProjectAttachment> fromPlatformFile(PlatformFile file);
    static ProjectAttachment fromStockPhoto(const StockImageItem &photo);
    // A link the user gave: a YouTube video reference or a web resource.
    static ProjectAttachment fromLink(const QString &link);
    static ProjectAttachment fromConnector(const QString &id, const QString &displayName);

    // The extension of a file name: after its last ".", lower-cased; the whole name without one.
    static QString extensionOf(const QString &fileName);
    // The bytes as UTF-8, malformed sequences replaced, cut at the limit without splitting a
    // surrogate pair.
    static QString textFrom(const QByteArray &bytes);
    static bool isImageExtension(const QString &extension);
    static QString formatSize(qint64 size);

    QString sizeFormatted() const { return formatSize(_size); }
    AttachmentIcon icon() const;

    friend bool operator==(const ProjectAttachment &, const ProjectAttachment &) = default;

private:
    QString _name;
    QString _extension;
    qint64 _size = 0;
    std::optional<QString> _text;
};
