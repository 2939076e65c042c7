/*
 * Extracts the plain text of a PDF held in memory, within limits on size, pages and time. The raw
 * bytes are first scanned and their compressed streams inflated under caps, and only then does
 * poppler load the document and give its text page by page. What is wrong with the document comes
 * back as a PdfProblem, while a limit that is hit is thrown as PdfLimitError, so callers have to
 * handle both.
 */
#include "rag/pdf_text.h"

#include <QDeadlineTimer>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <poppler-qt6.h>

#include <zlib.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

// Whole megabytes, rounded down: 1.5 MB reads as "1".
QString megabytes(qsizetype bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

struct Inflated {
    QByteArray bytes;
    bool overCap = false;  // the stream holds more than the cap; bytes has the cap's worth
};

// Inflates a zlib stream piece by piece and stops at `cap` bytes: qUncompress allocates
// whatever size the stream claims first. None for a stream that is not zlib.
std::optional<Inflated> inflate(const QByteArray &data, qsizetype cap)
{
    // Zeroed fields make zlib use its own allocator and start with no input.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    Inflated result;
    constexpr qsizetype piece = 256 * 1024;
    int status = Z_OK;
    while (status == Z_OK) {
        // Getting here with a full buffer means zlib has not reported the end of the stream. With
        // a cap of 300 KiB the rounds make room for 256 and then 44 KiB, and the third stops here.
        if (result.bytes.size() >= cap) {
            result.overCap = true;
            break;
        }
        const auto before = result.bytes.size();
        const auto room = std::min(piece, cap - before);
        result.bytes.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef *>(result.bytes.data() + before);
        stream.avail_out = uInt(room);
        status = ::inflate(&stream, Z_NO_FLUSH);
        // Cuts the buffer back to what zlib wrote; avail_out is the part of the room left unused.
        result.bytes.resize(before + room - qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    // Z_BUF_ERROR: the input ended early; what it held is still text.
    if (!result.overCap && status != Z_STREAM_END && status != Z_BUF_ERROR)
        return std::nullopt;
    if (result.bytes.isEmpty())
        return std::nullopt;
    return result;
}

// Walks the file's streams and inflates the compressed ones up to their caps, so that a file
// that would unpack to GBs is refused before the reader sees it.
void checkSize(const QByteArray &pdf, const PdfLimits &limits)
{
    const QDeadlineTimer deadline(limits.maxTime);
    qsizetype inflatedTotal = 0;
    qsizetype from = 0;
    while (true) {
        // Looked at once per keyword found, so a single inflate is not interrupted; its cap is
        // what bounds it.
        if (deadline.hasExpired())
            throw PdfLimitError("Reading this PDF took too long, so it was not read.");
        const auto keyword = pdf.indexOf("stream", from);
        if (keyword < 0)
            break;
        // "endstream" also contains the word; skip it.
        if (keyword >= 3 && pdf.mid(keyword - 3, 3) == "end") {
            from = keyword + 6;
            continue;
        }
        qsizetype start = keyword + 6;
        // The line break after the keyword, CR LF or LF, is not part of the data; left in, it
        // would be taken for the zlib header.
        if (start < pdf.size() && pdf[start] == '\r')
            ++start;
        if (start < pdf.size() && pdf[start] == '\n')
            ++start;
        const auto end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        // Continues behind the 9 letters of "endstream", so compressed bytes that happen to spell
        // "stream" are not taken for a new one.
        from = end + 9;
        const auto dictionaryStart = pdf.lastIndexOf("<<", keyword);
        if (dictionaryStart < 0 || !pdf.mid(dictionaryStart, keyword - dictionaryStart).contains("/FlateDecode"))
            continue;
        const auto left = limits.maxTotalBytes - inflatedTotal;
        const auto inflated = inflate(pdf.mid(start, end - start), std::min(limits.maxStreamBytes, left));
        if (!inflated)
            continue;
        // Tells which limit was the smaller. With 100 MB in total, 70 used and 50 allowed per
        // stream, the cap was the 30 left, so the total is named; with 20 used the cap was 50 and
        // the stream is named below.
        if (inflated->overCap && left < limits.maxStreamBytes)
            throw PdfLimitError(QString(u"This PDF unpacks to more than "_s + megabytes(limits.maxTotalBytes)
                                        + u" MB, so it was not read."_s).toStdString());
        if (inflated->overCap)
            throw PdfLimitError(QString(u"A part of this PDF unpacks to more than "_s
                                        + megabytes(limits.maxStreamBytes) + u" MB, so it was not read."_s)
                                    .toStdString());
        inflatedTotal += inflated->bytes.size();
    }
}

} // namespace

PdfRead readPdf(const QByteArray &pdf, const PdfLimits &limits)
{
    if (!pdf.startsWith("%PDF-"))
        return {{}, PdfProblem::notPdf};
    checkSize(pdf, limits);
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(pdf));
    // poppler gives no document for data it cannot load; the search for "/Encrypt" in the raw
    // bytes picks the reason to report.
    if (!document)
        return {{}, pdf.contains("/Encrypt") ? PdfProblem::encrypted : PdfProblem::notPdf};
    // True only while a password is still needed; an encrypted file that opens without one is read
    // like any other.
    if (document->isLocked())
        return {{}, PdfProblem::encrypted};
    // A maxPages of 0 or less turns this limit off. It is checked before any page's text is
    // extracted.
    if (limits.maxPages > 0 && document->numPages() > limits.maxPages)
        throw PdfLimitError(QStringLiteral("The PDF has %1 pages; at most %2 are read.")
                                .arg(document->numPages())
                                .arg(limits.maxPages)
                                .toStdString());
    // Starts afresh, so time spent in checkSize and loading is not counted. It is checked between
    // pages and cannot break off a slow one; readPdfApart can, by killing the process.
    const QDeadlineTimer deadline(limits.maxTime);
    QStringList pages;
    for (int i = 0; i < document->numPages(); ++i) {
        if (deadline.hasExpired())
            throw PdfLimitError("Reading this PDF took too long, so it was not read.");
        const std::unique_ptr<Poppler::Page> page(document->page(i));
        if (!page)
            continue;
        // An empty rectangle asks for the whole page.
        const QString text = page->text(QRectF()).trimmed();
        // Blank pages are left out so the join adds no run of empty lines: "A", "" and "B" become
        // "A", one empty line, "B".
        if (!text.isEmpty())
            pages.append(text);
    }
    const QString text = pages.join(u"\n\n"_s).trimmed();
    if (text.isEmpty())
        return {{}, PdfProblem::noText};
    return {text, PdfProblem::none};
}

// Folds every PdfProblem into no value, for callers that do not need the reason; PdfLimitError
// still passes through.
std::optional<QString> extractPdfText(const QByteArray &pdf, const PdfLimits &limits)
{
    auto read = readPdf(pdf, limits);
    if (read.problem != PdfProblem::none)
        return std::nullopt;
    // A member is not moved on return by itself, so without std::move the text would be copied.
    return std::move(read.text);
}

} // namespace backend::rag
