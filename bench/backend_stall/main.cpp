// Measures how long GET /health waits while other clients give the local backend heavy work:
// four clients signing in, a PDF that inflates to gigabytes, a 400,000-row CSV import, a chat
// message of a read-only member over 48 MB of documents and one over a document without full
// stops, 24 sign-ups at once, a list of 100,000 posts, the removal of a workspace with its
// documents and 20,000 posts, a contract PDF crafted to be slow to read, a CSV, a DOCX (also
// while another client writes) and a 1,500-page PDF into the knowledge base, a document's new text
// of 8 MB while another client writes, the figures and exports over 20,000 posts, a 7900x7900
// thumbnail, and a stranger's small note beside a workspace of 54 MB. Prints the p50 and p99 of /health beside each against the 50 ms bar, and
// what the heavy request got.
#include "child_process.h"
#include "load_client.h"

#include "build_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The bar is strict: measure() compares with <, so a p99 of exactly 50 ms is a miss.
constexpr double targetP99Ms = 50;
constexpr int documentCount = 6;
constexpr qsizetype documentBytes = 8'000'000;  // 48 MB in all, each under the 8 MiB a document takes
constexpr int listPosts = 100'000;
// The list seeding in seed() sends whole files of this size, so listPosts has to stay a multiple
// of it: 100,000 posts make 20 uploads. importPosts() cuts its last file to what is left and takes
// any count.
constexpr int importRowsPerFile = 5'000;
constexpr int csvRows = 400'000;
constexpr int signInClients = 4;
constexpr int signUpsAtOnce = 24;
// Both the sleep between two probes and the step by which Prober::record() fills in the probes a
// stall held back, so a change here also changes how many samples a stall yields.
constexpr auto probePause = 5ms;
constexpr int figurePosts = 20'000;
constexpr int removedDocuments = 3;
constexpr qsizetype unstoppedBytes = 2'000'000;
constexpr int contractPages = 25;
constexpr int contractShowsPerPage = 4'000;
constexpr int longPdfPages = 1'500;
constexpr qsizetype knowledgeCsvBytes = 9'000'000;
constexpr qsizetype docxTextBytes = 30'000'000;
constexpr int thumbnailSide = 7'900;
// Counted afresh in each call of indexingDone(), so the seeding may wait up to this long for each
// of its workspaces.
constexpr auto indexingLimit = 300s;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The service's host name is a part of the path here, not a place to connect to: the requests go
// to the local backend over a bench::Connection. The operation is the word after the colon, such
// as signUp.
QByteArray identityPath(const QByteArray &operation)
{
    return "/identitytoolkit.googleapis.com/v1/accounts:" + operation + "?key=" + QByteArray(build_settings::identityApiKey);
}

// Gives the idToken of the answer, which the rest of the bench sends as its Bearer token; an
// answer without one gives an empty array. The password has to be the one in signInStatus(), which
// signs in to accounts made here.
QByteArray signUp(bench::Connection &connection, const QString &email)
{
    return bench::call(connection, "POST", identityPath("signUp"), {},
                       {{u"email"_s, email}, {u"password"_s, u"stall-password-1"_s}, {u"returnSecureToken"_s, true}})
        .value(u"idToken"_s)
        .toString()
        .toLatin1();
}

// Writes the plain fields first and the file last, then the closing delimiter. The boundary
// "stall" is fixed, so it must match the Content-Type in sendMultipart() and in multipartType, and
// no value may hold a line that starts with --stall.
QByteArray multipart(const QList<QPair<QByteArray, QByteArray>> &fields, const QByteArray &fileName, const QByteArray &file,
                     const QByteArray &fileField = "file")
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--stall\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    return body + "--stall\r\nContent-Disposition: form-data; name=\"" + fileField + "\"; filename=\"" + fileName
           + "\"\r\n\r\n" + file + "\r\n--stall--\r\n";
}

bench::Reply sendMultipart(bench::Connection &connection, const QByteArray &path, const QByteArray &token,
                           const QByteArray &body)
{
    return connection.send(bench::requestText(
        "POST", path, {{"Authorization", "Bearer " + token}, {"Content-Type", "multipart/form-data; boundary=stall"}}, body));
}

// A zlib stream of `bytes` zeros, a thousandth of that in size.
QByteArray deflatedZeros(qint64 bytes)
{
    // Zeroed fields leave zalloc and zfree null, which makes zlib use its own allocator.
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib does not start");
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    // Feeds the same block of 1 MiB over and over, so the full input is never in memory. For 2.5
    // MiB it takes 1, 1 and 0.5 MiB; the last take brings left to 0, which turns the flush to
    // Z_FINISH and closes the stream. With 0 bytes the loop does not run and the result is empty,
    // without even a zlib header.
    for (qint64 left = bytes; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const auto take = std::min<qint64>(left, zeros.size());
            // zlib declares next_in without const, though deflate() only reads from it.
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            stream.avail_in = uInt(take);
            left -= take;
        }
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A chunk that comes back full may mean that more output is waiting, so deflate() runs
        // again until it leaves room. That also guarantees the input block is used up before the
        // next one is set.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Three FlateDecode streams of 1 GiB of zeros each: some 3 MB on disk.
QByteArray inflatingPdf()
{
    // Compressed once and written three times, so the 3 GiB cost one run over 1 GiB.
    const auto stream = deflatedZeros(1024LL * 1024 * 1024);
    QByteArray pdf = "%PDF-1.4\n";
    for (int i = 0; i < 3; ++i)
        pdf += "<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream
               + "\nendstream\n";
    return pdf + "%%EOF\n";
}

// A PDF of pages whose content streams are given, in the plain form any reader takes.
QByteArray pdfOfPages(const QList<QByteArray> &contents)
{
    // Objects are numbered by their place in this list, so the order of the appends must follow
    // the numbers used in the references. The catalog is 1 and the page tree 2; page i is 3 + 2i
    // with its content at 4 + 2i, and the font comes last. Two pages give pages 3 and 5, contents
    // 4 and 6, and font 7.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    const auto count = contents.size();
    QByteArray kids;
    for (qsizetype i = 0; i < count; ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    const auto font = QByteArray::number(3 + 2 * count);
    for (qsizetype i = 0; i < count; ++i) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + QByteArray::number(4 + 2 * i)
                       + " 0 R /Resources << /Font << /F1 " + font + " 0 R >> >> >>");
        objects.append("<< /Length " + QByteArray::number(contents[i].size()) + " >>\nstream\n" + contents[i]
                       + "\nendstream");
    }
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, so it points at the first digit of "N 0 obj", which
        // is where the cross-reference table has to lead.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    // The count includes the free entry 0, hence size() + 1 here and in the trailer. Entries must
    // be exactly 20 bytes long, because readers find them by multiplication: ten digits, a space,
    // five digits, a space, the letter, a space and the line feed.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    return pdf + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
}

// Pages of single letters drawn over one another, thousands a page: slow for a text reader to
// sort into lines, some 2.5 MB in all.
QByteArray slowContractPdf()
{
    // A fixed seed gives the same file in each run, so that results can be compared. Every letter
    // gets an absolute position, with x from 100 to 109 and y from 700 to 703: 4,000 letters share
    // 40 places, about 100 on each.
    QRandomGenerator random(7);
    QByteArray page = "BT /F1 12 Tf ";
    for (int i = 0; i < contractShowsPerPage; ++i)
        page += "1 0 0 1 " + QByteArray::number(100 + random.bounded(10)) + ' ' + QByteArray::number(700 + random.bounded(4))
                + " Tm (" + char('a' + random.bounded(26)) + ") Tj ";
    page += "ET";
    // The pages have equal content, but pdfOfPages() writes a content object for each, so a reader
    // meets 25 times 4,000 letters.
    return pdfOfPages(QList<QByteArray>(contractPages, page));
}

// One short line of text on each page, so the weight lies in the number of objects: 1,500 pages
// make 3,003 of them. The sentence holds no parentheses, which would have to be escaped inside a
// PDF string.
QByteArray longPdf()
{
    QList<QByteArray> pages;
    for (int i = 0; i < longPdfPages; ++i)
        pages.append("BT /F1 12 Tf 72 720 Td (Page " + QByteArray::number(i + 1)
                     + " of the harbour handbook: deliveries, returns and the ferry schedule.) Tj ET");
    return pdfOfPages(pages);
}

// Raw deflate, as ZIP entries and PNG data (with the zlib wrapper) take it.
QByteArray deflated(const QByteArray &data, bool zlibWrapper)
{
    z_stream stream{};
    // Window bits of 15 add the zlib header and checksum that PNG needs; the negative value leaves
    // both out, as ZIP entries require. Mixing them up gives files that readers reject.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, zlibWrapper ? 15 : -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib does not start");
    // deflateBound() gives the largest size the output can take, so a single call with Z_FINISH
    // completes the stream and no loop is needed. It has to be asked after deflateInit2(), since
    // the bound depends on those settings. The lengths pass through 32-bit fields, so the data
    // must stay under 4 GiB.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Lowest byte first, as ZIP stores its numbers: 300 in two bytes becomes 0x2c 0x01. At most 4
// bytes make sense, since a shift by 32 or more is undefined for a quint32. Higher bytes that do
// not fit are dropped.
void appendLittle(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// A ZIP archive of deflated entries: the Office formats are ZIP files of XML.
QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray zip;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const auto packed = deflated(data, false);
        // The checksum covers the data before compression, since readers check what they unpacked.
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        // Where the local header is about to start; it must be read before zip grows, as the
        // directory entry below leads back to it.
        const auto offset = quint32(zip.size());
        // These 26 bytes are the same in the local header and in the directory entry, so they are
        // built once and used in both. The order and widths are the format's own and cannot be
        // changed.
        QByteArray fields;
        appendLittle(fields, 20, 2);  // version
        appendLittle(fields, 0, 2);   // flags
        appendLittle(fields, 8, 2);   // deflate
        appendLittle(fields, 0, 4);   // time and date
        appendLittle(fields, crc, 4);
        appendLittle(fields, quint32(packed.size()), 4);
        appendLittle(fields, quint32(data.size()), 4);
        appendLittle(fields, quint32(name.size()), 2);
        appendLittle(fields, 0, 2);  // extra
        zip += "PK\x03\x04" + fields + name + packed;
        directory += "PK\x01\x02";
        // The directory entry has one more version field, that of the writer, in front of the
        // shared ones.
        appendLittle(directory, 20, 2);
        directory += fields;
        appendLittle(directory, 0, 2);  // comment
        appendLittle(directory, 0, 2);  // disk
        appendLittle(directory, 0, 2);  // internal
        appendLittle(directory, 0, 4);  // external
        appendLittle(directory, offset, 4);
        directory += name;
    }
    // The directory goes behind the last entry, and its start and length go into the end record,
    // from which readers begin. Offsets have 32 bits and the entry count 16, so the archive must
    // stay below 4 GiB and 65,536 entries.
    const auto start = quint32(zip.size());
    zip += directory + "PK\x05\x06";
    // Two disk numbers of 2 bytes each, both 0. The entry count then follows twice: for this disk
    // and for the whole archive.
    appendLittle(zip, 0, 4);
    appendLittle(zip, quint32(entries.size()), 2);
    appendLittle(zip, quint32(entries.size()), 2);
    appendLittle(zip, quint32(directory.size()), 4);
    appendLittle(zip, start, 4);
    appendLittle(zip, 0, 2);
    return zip;
}

// A Word document of some 0.2 MB whose paragraphs hold 30 MB of text.
QByteArray largeDocx()
{
    QByteArray paragraphs;
    // A block of a little over 16 KiB is numbered and then repeated. Deflate looks back 32 KiB, so
    // each copy finds the one before it and shrinks to almost nothing, which keeps the upload
    // small while the unpacked text is large. A block above 32 KiB would lose that effect.
    for (int i = 0; paragraphs.size() < 16 * 1024; ++i)
        paragraphs += "<w:p><w:r><w:t>Paragraph " + QByteArray::number(i)
                      + ": the harbour delivery schedule moves to the morning ferry in spring.</w:t></w:r></w:p>";
    QByteArray body;
    // The loop below passes docxTextBytes by less than one block, so this reserve is enough and
    // the body is never moved. The size counts the XML tags along with the words.
    body.reserve(docxTextBytes + paragraphs.size());
    while (body.size() < docxTextBytes)
        body += paragraphs;
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                                + body + "</w:body></w:document>";
    return zipOf({{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types "
                                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
                  {"word/document.xml", document}});
}

// PNG stores numbers highest byte first, unlike appendLittle(): a length of 13 is 00 00 00 0d. The
// length counts the data alone, while the checksum covers the type and the data, which is why the
// two are joined before crc32().
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    for (int i = 3; i >= 0; --i)
        chunk += char((quint32(data.size()) >> (8 * i)) & 0xff);
    const QByteArray typed = type + data;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    chunk += typed;
    for (int i = 3; i >= 0; --i)
        chunk += char((crc >> (8 * i)) & 0xff);
    return chunk;
}

// A grey picture of side x side pixels: small as a file, large once decoded.
QByteArray largePng(int side)
{
    QByteArray header;
    for (const int value : {side, side})
        for (int i = 3; i >= 0; --i)
            header += char((quint32(value) >> (8 * i)) & 0xff);
    // The length is given because the literal holds zero bytes; without it the array would end
    // after the second byte and the header would be 10 bytes long instead of 13.
    header += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    // A leading filter byte, then three equal bytes for each pixel, which makes grey. At 7,900
    // pixels a row has 23,701 bytes and the picture about 187 MB, all of it in memory before it is
    // compressed.
    QByteArray row(1 + 3 * qsizetype(side), char(0x80));
    row[0] = 0;  // no filter
    QByteArray pixels;
    pixels.reserve(row.size() * side);
    for (int y = 0; y < side; ++y)
        pixels += row;
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", deflated(pixels, true))
           + pngChunk("IEND", {});
}

// Sentences of ordinary words, the same every run.
QString documentText(quint32 seed, qsizetype bytes)
{
    static const QStringList words = {
        u"harbour"_s, u"schedule"_s, u"spring"_s, u"launch"_s, u"customers"_s, u"fabric"_s, u"stitching"_s,
        u"delivery"_s, u"warehouse"_s, u"season"_s, u"campaign"_s, u"audience"_s, u"pricing"_s, u"retail"_s,
        u"partners"_s, u"quality"_s, u"review"_s, u"returns"_s, u"inventory"_s, u"design"_s, u"colour"_s,
        u"collection"_s, u"weekly"_s, u"report"_s, u"margin"_s, u"supplier"_s, u"ferry"_s, u"morning"_s,
        u"evening"_s, u"market"_s, u"city"_s, u"store"_s, u"online"_s, u"order"_s, u"shipping"_s, u"team"_s};
    // The seed decides the whole text, so callers pass different seeds to get different documents:
    // 1 to 6, 50 to 52, 77 and 99 are in use.
    QRandomGenerator random(seed);
    QString text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        // bounded(14) gives 0 to 13, so sentences have 8 to 21 words. The last word gets the full
        // stop, the others a space.
        const int length = 8 + int(random.bounded(14));
        for (int i = 0; i < length; ++i) {
            text += words.at(int(random.bounded(quint32(words.size()))));
            text += i + 1 == length ? u". "_s : u" "_s;
        }
    }
    // The loop runs past the size by up to one sentence, and the cut brings it to exactly that
    // many characters. The words are plain ASCII, so characters and UTF-8 bytes agree. The last
    // sentence may end mid-word.
    text.truncate(bytes);
    return text;
}

// Rows of posts: long ones read back as some 580 bytes of JSON each, short ones are what a
// 400,000-row file under the 64 MB upload limit holds.
QByteArray postsCsv(int rows, int from, bool longText)
{
    // This line is 28 bytes long with its line end, and the knowledge base CSV case cuts exactly
    // that many bytes from each block; a change here has to be made there too.
    QByteArray csv = "platform,status,title,text\r\n";
    csv.reserve(qsizetype(rows) * (longText ? 330 : 60));
    for (int i = from; i < from + rows; ++i) {
        // Row numbers start at from, so consecutive calls continue the series. Every third row is
        // a scheduled linkedin post (0, 3, 6), the others are instagram drafts.
        csv += (i % 3 ? "instagram,draft,Note " : "linkedin,scheduled,Note ") + QByteArray::number(i) + ',';
        // The long text holds commas and therefore stands in quotes, closed after the number
        // below; the short one has none and goes without.
        csv += longText ? "\"Our spring collection arrives on Monday: lighter fabrics, better stitching and a fit that "
                          "holds up after a hundred washes. A jacket for the ferry at dawn, trousers for the market at "
                          "noon, a shirt for the city at night, made in small runs and shipped in paper. Post "
                        : "Spring note ";
        csv += QByteArray::number(i) + (longText ? " of the series.\"\r\n" : "\r\n");
    }
    return csv;
}

// One request whose answer ends when the server closes the connection (an event stream).
struct Streamed {
    int status = 0;
    qsizetype bytes = 0;
};

// Uses a plain socket and reads until the server closes the connection, so the time a caller
// measures around it covers the whole stream. An answer on a connection that stays open would keep
// the read loop waiting. A failed read ends the loop like a close does, and what came so far is
// counted.
Streamed streamedCall(quint16 port, const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the backend");
    // send() may take just part of the request, so the loop goes on from where it stopped.
    for (qsizetype sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error return; without it
        // SIGPIPE would end the bench.
        const auto wrote = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (wrote <= 0)
            throw std::runtime_error("cannot send the request");
        sent += wrote;
    }
    QByteArray answer;
    char buffer[64 * 1024];
    for (;;) {
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, got);
    }
    ::close(fd);
    Streamed streamed;
    // The status is the three characters after the first space: in "HTTP/1.1 200 OK" that space is
    // at 8, and mid(9, 3) gives 200. An empty answer has no space and leaves the status at 0.
    const auto space = answer.indexOf(' ');
    streamed.status = space > 0 ? answer.mid(space + 1, 3).toInt() : 0;
    // The size is that of everything received, headers included.
    streamed.bytes = answer.size();
    return streamed;
}

// Another client creating posts all the while, when `writes`: its writes wait for the heavy
// request's transactions. Stops when it goes.
class OtherWriter {
public:
    OtherWriter(quint16 port, const QByteArray &token, const QString &workspace, bool writes)
    {
        if (!writes)
            return;
        // The token and the workspace are captured by value, because the thread goes on after the
        // constructor's arguments may be gone.
        _thread = std::thread([this, port, token, workspace] {
            bench::Connection connection(port);
            const auto request = bench::requestText(
                "POST", "/social-posts/create", {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}},
                QJsonDocument(QJsonObject{{u"workspace_id"_s, workspace}, {u"platform"_s, u"x"_s}, {u"content"_s, u"Meanwhile"_s}})
                    .toJson(QJsonDocument::Compact));
            // The first answer other than 200 ends the writing as well, so the count holds
            // successful posts only.
            while (!_stop && connection.send(request, bench::Connection::Body::Discard).status == 200)
                ++_written;
        });
    }
    // Runs when a case leaves by an exception too, so the thread is joined before the members it
    // uses are destroyed.
    ~OtherWriter() { stop(); }
    // How many posts it wrote.
    int stop()
    {
        // May be called more than once: after the first join the thread is no longer joinable, and
        // the later call, such as the destructor's, just returns the count. The join waits for a
        // write still under way, so callers take their time before calling this.
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        return _written;
    }

private:
    std::atomic_bool _stop = false;
    std::atomic_int _written = 0;
    std::thread _thread;
};

// GET /health from a connection of its own, again and again, until stopped.
class Prober {
public:
    explicit Prober(quint16 port)
        : _thread([this, port] {
              bench::Connection connection(port);
              const auto request = bench::requestText("GET", "/health");
              while (!_stop) {
                  const auto start = Clock::now();
                  const auto reply = connection.send(request, bench::Connection::Body::Discard);
                  // An answer other than 200 counts as infinitely slow, so it sorts to the end and
                  // failing answers push the p99 over the bar instead of passing for quick ones.
                  record(reply.status == 200 ? msSince(start) : std::numeric_limits<double>::infinity());
                  // The pause begins after the answer, so a slow answer also delays the next
                  // probe. record() makes up for the probes that are lost that way.
                  std::this_thread::sleep_for(probePause);
              }
          })
    {
    }
    // The latencies seen, sorted.
    std::vector<double> stop()
    {
        // To be called exactly once. A second join() would throw, and a Prober destroyed while its
        // thread is joinable ends the program, so measure() calls this on its error path too.
        // After the join no one else touches _ms, so it is sorted without the lock.
        _stop = true;
        _thread.join();
        std::sort(_ms.begin(), _ms.end());
        return _ms;
    }

private:
    void record(double ms)
    {
        std::lock_guard lock(_mutex);
        // The probes that would have gone out meanwhile had waited too: without them one long
        // stall would count as a single slow answer.
        const double interval = std::chrono::duration<double, std::milli>(probePause).count();
        // With a pause of 5 ms, an answer after 23 ms adds 23, 18, 13, 8 and 3: five samples for
        // one request. The sample count in the output is therefore higher than the number of
        // requests sent. Infinity is added once, as taking 5 from it changes nothing and the loop
        // would never end.
        _ms.push_back(ms);
        for (double waited = ms - interval; std::isfinite(ms) && waited > 0; waited -= interval)
            _ms.push_back(waited);
    }

    std::atomic_bool _stop = false;
    std::mutex _mutex;
    std::vector<double> _ms;
    // Declared last on purpose: members are built in the order of declaration, and the thread
    // starts using _stop, _mutex and _ms as soon as it exists. Moved up, it could run before they
    // are ready.
    std::thread _thread;
};

// Takes the nearest sample, without interpolation; the list must be sorted upwards and p lie
// between 0 and 1. With 200 samples and p = 0.99 the position is 0.99 * 199 + 0.5 = 197.51, which
// gives index 197. An empty list gives 0.
double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto index = std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

// What a case reports back to measure(), which prints both fields. Cases choose the meaning of ms
// themselves: one request, an average, or the slowest of several.
struct Heavy {
    QString what;  // what the heavy side got
    double ms = 0;
};

// Made once by seed() and then read by the cases. The ids of the last workspaces stay empty when
// --only leaves out the cases that need them.
struct Seeded {
    // The owner and the member are Bearer tokens, not names or ids.
    QByteArray owner;
    QByteArray member;
    QString workspace;     // with the documents, shared read-only with the member
    QString conversation;  // the member's
    QString listWorkspace;
    // Takes the large CSV import and also the posts of OtherWriter, which keeps both away from the
    // workspaces whose sizes the labels state.
    QString importWorkspace;
    QList<QString> signInEmails;
    QString unstoppedWorkspace;     // one document without full stops
    QString unstoppedConversation;  // the owner's, there
    QString figuresWorkspace;       // 20,000 posts
    QString removedWorkspace;       // documents and 20,000 posts, removed by its case
    QString strangerWorkspace;      // the member's own, empty
};

// An answer that is not the expected JSON gives an empty array, since the Qt JSON classes return
// empty values for whatever is absent.
QJsonArray documentsOf(bench::Connection &connection, const QByteArray &token, const QString &workspace)
{
    const auto reply = connection.send(bench::requestText(
        "GET", "/kb/documents?workspace_id=" + workspace.toLatin1(), {{"Authorization", "Bearer " + token}}));
    return QJsonDocument::fromJson(reply.body).object().value(u"documents"_s).toArray();
}

// Waits until every document of the workspace is indexed or failed; false past the limit.
bool indexingDone(bench::Connection &connection, const QByteArray &token, const QString &workspace)
{
    const auto start = Clock::now();
    while (Clock::now() - start < indexingLimit) {
        const auto documents = documentsOf(connection, token, workspace);
        // all_of is true for an empty list, so a workspace without documents is done at once. The
        // seeding relies on that: the Documents workspace is waited for even when --only left it
        // empty.
        const bool done = std::all_of(documents.begin(), documents.end(), [](const QJsonValue &document) {
            const auto status = document.toObject().value(u"status"_s).toString();
            return status == u"indexed"_s || status == u"failed"_s;
        });
        if (done)
            return true;
        // Indexing times have this grain: a document that is ready just after a poll is seen about
        // 100 ms later.
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Uploads the posts in files of importRowsPerFile rows, numbered on from file to file: 20,000
// posts go in four files, and 12,000 would go as 5,000, 5,000 and 2,000. A failed upload throws,
// so that no case is measured over fewer posts than its label says.
void importPosts(bench::Connection &connection, const QByteArray &token, const QString &workspace, int count)
{
    const QByteArray path = "/workspaces/" + workspace.toLatin1() + "/social-posts/import-csv";
    for (int from = 0; from < count; from += importRowsPerFile) {
        const auto reply = sendMultipart(connection, path, token,
                                         multipart({}, "posts.csv", postsCsv(std::min(importRowsPerFile, count - from), from, true)));
        if (reply.status != 200)
            throw std::runtime_error("seeding posts answered " + std::to_string(reply.status));
    }
}

// The cases to run, by the names --only takes; all when empty.
struct Selection {
    QStringList names;
    // Names are compared whole and with their case. One that no case uses selects nothing, and
    // with just such names the run consists of the "nothing else" line.
    bool wants(const char *name) const { return names.isEmpty() || names.contains(QLatin1StringView(name)); }
};

// Builds all accounts and data before the first measurement. The order matters: the owner's token
// is needed to create workspaces, the invitation has to exist before the member joins, and the
// member has to join before opening a conversation there. The waiting for the index comes last,
// after all the texts are in.
Seeded seed(quint16 port, const Selection &only)
{
    bench::Connection connection(port);
    Seeded seeded;
    seeded.owner = signUp(connection, u"owner@stall.example"_s);
    const auto workspace = [&](const QString &name) {
        return bench::call(connection, "POST", "/workspaces/create", seeded.owner, {{u"name"_s, name}})
            .value(u"id"_s)
            .toString();
    };
    seeded.workspace = workspace(u"Documents"_s);
    seeded.listWorkspace = workspace(u"Long list"_s);
    seeded.importWorkspace = workspace(u"Import"_s);

    std::fprintf(stdout, "seeding %d documents of %lld bytes...\n", documentCount, qlonglong(documentBytes));
    std::fflush(stdout);
    // The selection is part of the loop condition, so without these cases no text is sent, while
    // the workspace itself still exists for the others. Seeds 1 to 6 make the six texts differ.
    for (int i = 0; i < documentCount && (only.wants("chat") || only.wants("stranger")); ++i) {
        bench::call(connection, "POST", "/kb/documents/text", seeded.owner,
                    {{u"workspace_id"_s, seeded.workspace},
                     {u"title"_s, u"Operations handbook %1"_s.arg(i + 1)},
                     {u"text"_s, documentText(quint32(i + 1), documentBytes)}});
    }
    seeded.member = signUp(connection, u"member@stall.example"_s);
    // The share call answers with a token that goes into the join path; the permission "read" is
    // what makes the member read-only in the chat case.
    const auto invite = bench::call(connection, "POST", "/workspaces/" + seeded.workspace.toLatin1() + "/share",
                                    seeded.owner, {{u"permission"_s, u"read"_s}})
                            .value(u"token"_s)
                            .toString();
    bench::call(connection, "POST", "/workspaces/shared/" + invite.toLatin1() + "/join", seeded.member, {});
    seeded.conversation = bench::call(connection, "POST", "/chat/conversations", seeded.member,
                                      {{u"workspace_id"_s, seeded.workspace}})
                              .value(u"id"_s)
                              .toString();

    std::fprintf(stdout, "seeding %d posts...\n", listPosts);
    std::fflush(stdout);
    const QByteArray importPath = "/workspaces/" + seeded.listWorkspace.toLatin1() + "/social-posts/import-csv";
    for (int from = 0; from < listPosts && only.wants("list"); from += importRowsPerFile) {
        const auto reply = sendMultipart(connection, importPath, seeded.owner,
                                         multipart({}, "posts.csv", postsCsv(importRowsPerFile, from, true)));
        if (reply.status != 200)
            throw std::runtime_error("seeding posts answered " + std::to_string(reply.status));
    }
    // The sign-in case gives client i the address at index i, so there must be as many accounts as
    // clients. They are made whatever the selection.
    for (int i = 0; i < signInClients; ++i) {
        const auto email = u"signer%1@stall.example"_s.arg(i);
        signUp(connection, email);
        seeded.signInEmails.append(email);
    }

    if (only.wants("unstopped")) {
        seeded.unstoppedWorkspace = workspace(u"Without full stops"_s);
        QString text = documentText(99, unstoppedBytes);
        // Taking out the full stops leaves words divided by single spaces, so nothing marks where
        // a sentence ends. The text gets slightly shorter than unstoppedBytes by this.
        text.remove(u'.');
        bench::call(connection, "POST", "/kb/documents/text", seeded.owner,
                    {{u"workspace_id"_s, seeded.unstoppedWorkspace}, {u"title"_s, u"Run-on notes"_s}, {u"text"_s, text}});
        seeded.unstoppedConversation = bench::call(connection, "POST", "/chat/conversations", seeded.owner,
                                                   {{u"workspace_id"_s, seeded.unstoppedWorkspace}})
                                           .value(u"id"_s)
                                           .toString();
    }
    if (only.wants("figures") || only.wants("export")) {
        std::fprintf(stdout, "seeding %d posts for the figures...\n", figurePosts);
        std::fflush(stdout);
        seeded.figuresWorkspace = workspace(u"Figures"_s);
        importPosts(connection, seeded.owner, seeded.figuresWorkspace, figurePosts);
    }
    if (only.wants("remove")) {
        std::fprintf(stdout, "seeding a workspace to remove...\n");
        std::fflush(stdout);
        seeded.removedWorkspace = workspace(u"To remove"_s);
        for (int i = 0; i < removedDocuments; ++i) {
            bench::call(connection, "POST", "/kb/documents/text", seeded.owner,
                        {{u"workspace_id"_s, seeded.removedWorkspace},
                         {u"title"_s, u"Old handbook %1"_s.arg(i + 1)},
                         {u"text"_s, documentText(quint32(50 + i), documentBytes)}});
        }
        importPosts(connection, seeded.owner, seeded.removedWorkspace, figurePosts);
    }
    // Created with the member's token, not through the workspace helper above, which acts as the
    // owner.
    if (only.wants("stranger"))
        seeded.strangerWorkspace = bench::call(connection, "POST", "/workspaces/create", seeded.member,
                                               {{u"name"_s, u"Stranger's notes"_s}})
                                       .value(u"id"_s)
                                       .toString();
    std::fprintf(stdout, "waiting for the documents to be indexed...\n");
    std::fflush(stdout);
    // Indexing goes on after the uploads have been answered. Without this wait it would run beside
    // the first cases and slow their probes, the baseline included. Ids left empty by the
    // selection are skipped.
    for (const auto &id : {seeded.workspace, seeded.unstoppedWorkspace, seeded.removedWorkspace}) {
        if (!id.isEmpty() && !indexingDone(connection, seeded.owner, id))
            throw std::runtime_error("the seeded documents were not indexed in time");
    }
    return seeded;
}

// Runs `heavy` while /health is probed, and prints one line.
bool measure(quint16 port, const char *label, const std::function<Heavy()> &heavy)
{
    // Probing starts before the heavy work and ends after it, with 50 ms on either side, so the
    // start and the tail of a stall are seen. stop() also waits for the probe still under way, so
    // a last slow answer is counted.
    Prober prober(port);
    std::this_thread::sleep_for(50ms);
    Heavy result;
    try {
        result = heavy();
    } catch (...) {
        // The probing thread has to be joined before the exception leaves this function, because
        // destroying a running std::thread ends the program. The error then goes on to main(), and
        // no line is printed for the case.
        prober.stop();
        throw;
    }
    std::this_thread::sleep_for(50ms);
    const auto health = prober.stop();
    const auto p99 = percentile(health, 0.99);
    // The list is sorted, so its last value printed below is the maximum. An infinite p99 from
    // failed probes is a miss like any other.
    const bool met = p99 < targetP99Ms;
    std::fprintf(stdout, "%-40s %-26s %10.0f %8zu %8.1f %8.1f %8.1f  %s\n", label, qPrintable(result.what), result.ms,
                 health.size(), percentile(health, 0.5), p99, health.empty() ? 0.0 : health.back(),
                 met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

// Runs `one` on `clients` connections at once; gives the statuses seen and the longest time.
Heavy atOnce(quint16 port, int clients, const std::function<int(bench::Connection &, int client)> &one)
{
    std::vector<std::thread> threads;
    std::mutex mutex;
    QMap<int, int> statuses;
    double longest = 0;
    for (int c = 0; c < clients; ++c) {
        // Everything is captured by reference except c, which the loop changes while the threads
        // start. The joins below keep the locals alive until the last thread is done.
        threads.emplace_back([&, c] {
            bench::Connection connection(port);
            const auto start = Clock::now();
            const int status = one(connection, c);
            const auto ms = msSince(start);
            // Locked after the request, not around it: held earlier, it would let the clients run
            // one by one.
            std::lock_guard lock(mutex);
            ++statuses[status];
            longest = std::max(longest, ms);
        });
    }
    for (auto &thread : threads)
        thread.join();
    QStringList parts;
    // QMap keeps its keys in order, so the text runs from the lowest status up, such as "200 x20,
    // 429 x4".
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        parts.append(u"%1 x%2"_s.arg(it.key()).arg(it.value()));
    return {parts.join(u", "_s), longest};
}

// Signs in with the password that signUp() sets and gives back the bare HTTP status; the token in
// the answer is not kept.
int signInStatus(bench::Connection &connection, const QString &email)
{
    const QJsonObject body{{u"email"_s, email}, {u"password"_s, u"stall-password-1"_s}, {u"returnSecureToken"_s, true}};
    return connection
        .send(bench::requestText("POST", identityPath("signInWithPassword"), {{"Content-Type", "application/json"}},
                                 QJsonDocument(body).toJson(QJsonDocument::Compact)),
              bench::Connection::Body::Discard)
        .status;
}

int runBench(const QString &backendPath, const QString &logFile, const Selection &only)
{
    // Declared before the backend so that it is destroyed after it: the folder is deleted only
    // once the child object is gone.
    QTemporaryDir data;
    if (!data.isValid())
        throw std::runtime_error("cannot create a data folder");
    // Port 0 lets the system choose a free port; port() then gives the one in use, which all later
    // connections take.
    bench::Child backend(backendPath, {u"--data"_s, data.path(), u"--port"_s, u"0"_s}, u":"_s, logFile);
    const auto port = backend.port();
    const auto seeded = seed(port, only);
    std::fprintf(stdout, "preparing the PDF...\n");
    std::fflush(stdout);
    // Built before any probing starts, because compressing 1 GiB would keep a processor busy and
    // distort the latencies.
    const auto pdf = only.wants("pdf") ? inflatingPdf() : QByteArray();

    std::fprintf(stdout,
                 "\nGET /health every %lld ms from one client while the heavy request runs, counting the probes a "
                 "stall held back; target p99 < %.0f ms\n\n",
                 qlonglong(probePause.count()), targetP99Ms);
    std::fprintf(stdout, "%-40s %-26s %10s %8s %8s %8s %8s\n", "while", "heavy answer", "heavy ms", "health",
                 "p50 ms", "p99 ms", "max ms");
    bool allMet = true;
    // The baseline: the same probes with an idle backend, to set the other lines against. The &=
    // always evaluates its right side, so a missed case does not keep the later ones from running.
    allMet &= measure(port, "nothing else", [] {
        std::this_thread::sleep_for(2s);
        return Heavy{u"-"_s, 2000};
    });
    if (only.wants("signin"))
        allMet &= measure(port, "4 clients signing in for 5 s", [&] {
        std::atomic_int count = 0;
        const auto start = Clock::now();
        auto result = atOnce(port, signInClients, [&](bench::Connection &connection, int client) {
            int status = 200;
            // Clients sign in again and again until 5 s have passed since the common start, or
            // until an answer other than 200. The last status of each is what atOnce() collects.
            while (status == 200 && msSince(start) < 5000) {
                status = signInStatus(connection, seeded.signInEmails.at(client));
                ++count;
            }
            return status;
        });
        result.what = u"%1 sign-ins, last %2"_s.arg(count.load()).arg(result.what);
        // Replaces the longest client time by the average time of one sign-in. With 40 sign-ins in
        // 5,000 ms and 4 clients that is 5,000 / 40 * 4 = 500 ms. The max() keeps a count of 0
        // from being a divisor.
        result.ms = msSince(start) / std::max(1, count.load()) * signInClients;
        return result;
    });
    if (only.wants("pdf"))
        allMet &= measure(port, "3 MB PDF inflating to 3 GiB", [&] {
        bench::Connection connection(port);
        const auto start = Clock::now();
        const auto reply = sendMultipart(connection, "/kb/documents/upload", seeded.owner,
                                         multipart({{"workspace_id", seeded.workspace.toLatin1()}}, "bomb.pdf", pdf));
        return Heavy{QString::number(reply.status), msSince(start)};
    });
    if (only.wants("csv"))
        allMet &= measure(port, "400,000-row CSV import", [&] {
        // The body is put together before the clock starts, so the heavy time leaves it out,
        // although the probes already run meanwhile.
        const auto csv = multipart({}, "posts.csv", postsCsv(csvRows, 0, false));
        bench::Connection connection(port);
        const auto start = Clock::now();
        const auto reply = sendMultipart(connection, "/workspaces/" + seeded.importWorkspace.toLatin1() + "/social-posts/import-csv",
                                         seeded.owner, csv);
        return Heavy{QString::number(reply.status), msSince(start)};
    });
    if (only.wants("chat"))
        allMet &= measure(port, "chat message over 48 MB, read-only member", [&] {
        const QJsonObject body{{u"workspace_id"_s, seeded.workspace},
                               {u"message"_s, u"What does the handbook say about the harbour delivery schedule?"_s}};
        const auto request = bench::requestText(
            "POST", "/chat/conversations/" + seeded.conversation.toLatin1() + "/messages",
            {{"Authorization", "Bearer " + seeded.member}, {"Content-Type", "application/json"}},
            QJsonDocument(body).toJson(QJsonDocument::Compact));
        const auto start = Clock::now();
        // The answer is an event stream, so the time runs until the server has closed the
        // connection, not until the first bytes.
        const auto answer = streamedCall(port, request);
        return Heavy{u"%1, %2 bytes"_s.arg(answer.status).arg(answer.bytes), msSince(start)};
    });
    if (only.wants("signup"))
        allMet &= measure(port, "24 sign-ups at once", [&] {
        // The addresses new0 to new23 differ from the seeded ones, so the backend has 24 new
        // accounts to create, each on its own connection.
        return atOnce(port, signUpsAtOnce, [](bench::Connection &connection, int client) {
            const QJsonObject body{{u"email"_s, u"new%1@stall.example"_s.arg(client)},
                                   {u"password"_s, u"stall-password-1"_s}, {u"returnSecureToken"_s, true}};
            return connection
                .send(bench::requestText("POST", identityPath("signUp"), {{"Content-Type", "application/json"}},
                                         QJsonDocument(body).toJson(QJsonDocument::Compact)),
                      bench::Connection::Body::Discard)
                .status;
        });
    });
    const auto listRequest = bench::requestText("GET", "/social-posts?workspace_id=" + seeded.listWorkspace.toLatin1(),
                                                {{"Authorization", "Bearer " + seeded.owner}});
    // The same request twice, each time on a new connection, so a first read and a repeated one
    // get lines of their own.
    for (const auto *label : {"100,000-post list, first read", "100,000-post list, read again"}) {
        if (!only.wants("list"))
            break;
        allMet &= measure(port, label, [&] {
            bench::Connection connection(port);
            const auto start = Clock::now();
            const auto reply = connection.send(listRequest, bench::Connection::Body::Discard);
            return Heavy{u"%1, %2 MB"_s.arg(reply.status).arg(double(reply.length) / 1e6, 0, 'f', 1), msSince(start)};
        });
    }

    // Sends one request on a fresh connection and reports its status and size, such as "200, 58.0
    // MB". Callers build the body before the call, so the time covers the request text, the
    // sending and the answer. A Content-Type goes out only when a type is given.
    const auto timed = [&](const QByteArray &verb, const QByteArray &path, const QByteArray &token, const QByteArray &body = {},
                           const QByteArray &type = {}) {
        QList<QPair<QByteArray, QByteArray>> headers{{"Authorization", "Bearer " + token}};
        if (!type.isEmpty())
            headers.append({"Content-Type", type});
        bench::Connection connection(port);
        const auto start = Clock::now();
        const auto reply = connection.send(bench::requestText(verb, path, headers, body), bench::Connection::Body::Discard);
        return Heavy{u"%1, %2 MB"_s.arg(reply.status).arg(double(reply.length) / 1e6, 0, 'f', 1), msSince(start)};
    };
    // Has to name the boundary that multipart() writes.
    const QByteArray multipartType = "multipart/form-data; boundary=stall";

    if (only.wants("unstopped"))
        allMet &= measure(port, "chat over a 2 MB text without full stops", [&] {
        const QJsonObject body{{u"workspace_id"_s, seeded.unstoppedWorkspace},
                               {u"message"_s, u"What does it say about the harbour delivery schedule?"_s}};
        const QByteArray path = "/chat/conversations/" + seeded.unstoppedConversation.toLatin1();
        const auto start = Clock::now();
        const auto answer = streamedCall(port, bench::requestText("POST", path + "/messages",
                                                                  {{"Authorization", "Bearer " + seeded.owner},
                                                                   {"Content-Type", "application/json"}},
                                                                  QJsonDocument(body).toJson(QJsonDocument::Compact)));
        // Taken before the messages are read back, so the check that follows is not part of the
        // chat's time, though the probes still run during it.
        const auto ms = msSince(start);
        bench::Connection connection(port);
        const auto messages = connection.send(bench::requestText(
            "GET", path + "/messages?workspace_id=" + seeded.unstoppedWorkspace.toLatin1(),
            {{"Authorization", "Bearer " + seeded.owner}}));
        // Later assistant messages overwrite earlier ones, so the length of the last reply
        // remains. It stays 0 when no reply was stored, which the status alone would not show.
        qsizetype reply = 0;
        for (const auto &message : QJsonDocument::fromJson(messages.body).object().value(u"messages"_s).toArray()) {
            if (message.toObject().value(u"role"_s).toString() == u"assistant"_s)
                reply = message.toObject().value(u"content"_s).toString().size();
        }
        return Heavy{u"%1, reply %2 chars"_s.arg(answer.status).arg(reply), ms};
    });
    if (only.wants("contract")) {
        // Built outside measure(), so making the file does not disturb the probes.
        const auto pdf = slowContractPdf();
        allMet &= measure(port, "contract scan, crafted 2.5 MB 25-page PDF", [&] {
            return timed("POST", "/contract-scanner/analyze", seeded.owner,
                         multipart({{"workspace_id", seeded.listWorkspace.toLatin1()}}, "contract.pdf", pdf, "pdf_file"),
                         multipartType);
        });
    }
    // Uploads a file into a workspace made for it and times it until the document is indexed or
    // failed. The fresh workspace matters: indexingDone() then waits for this file alone, and the
    // first document of the list is the one just sent.
    const auto intoKnowledge = [&](const char *label, const QByteArray &fileName, const QByteArray &file,
                                   bool othersWrite = false) {
        return measure(port, label, [&] {
            OtherWriter writer(port, seeded.owner, seeded.importWorkspace, othersWrite);
            bench::Connection connection(port);
            const auto target = bench::call(connection, "POST", "/workspaces/create", seeded.owner,
                                            {{u"name"_s, QString::fromLatin1(fileName)}})
                                    .value(u"id"_s)
                                    .toString();
            const auto start = Clock::now();
            const auto reply = sendMultipart(connection, "/kb/documents/upload", seeded.owner,
                                             multipart({{"workspace_id", target.toLatin1()}}, fileName, file));
            // A refused upload is not waited for. The result then reads "not indexed", as it does
            // when the time limit passes; otherwise it shows the document's own status.
            const bool indexed = reply.status == 200 && indexingDone(connection, seeded.owner, target);
            const auto documents = documentsOf(connection, seeded.owner, target);
            const auto status = documents.isEmpty() ? u"none"_s : documents.first().toObject().value(u"status"_s).toString();
            // Read before writer.stop(), which may wait for a last post and would lengthen the
            // time.
            const auto ms = msSince(start);
            auto what = u"%1, %2"_s.arg(reply.status).arg(indexed ? status : u"not indexed"_s);
            if (othersWrite)
                what += u", %1 posts"_s.arg(writer.stop());
            return Heavy{what, ms};
        });
    };
    if (only.wants("kbcsv")) {
        QByteArray csv = "platform,status,title,text\r\n";
        // The header stands once at the top, and mid(28) cuts it off each further block. The size
        // is checked before a block is added, so the file ends up to one block of 5,000 rows above
        // knowledgeCsvBytes.
        for (int row = 0; csv.size() < knowledgeCsvBytes; row += importRowsPerFile)
            csv += postsCsv(importRowsPerFile, row, true).mid(28);
        allMet &= intoKnowledge("9 MB CSV into the knowledge base", "orders.csv", csv);
    }
    if (only.wants("kbdocx") || only.wants("kbdocxwrites")) {
        // Packed once for both cases, so they upload the same bytes and differ just in the other
        // client's writes.
        const auto docx = largeDocx();
        if (only.wants("kbdocx"))
            allMet &= intoKnowledge("DOCX of 30 MB text into the knowledge base", "handbook.docx", docx);
        if (only.wants("kbdocxwrites"))
            allMet &= intoKnowledge("the same DOCX while another client writes", "handbook.docx", docx, true);
    }
    if (only.wants("kbput")) {
        const auto newText = documentText(77, documentBytes);
        allMet &= measure(port, "a document's new 8 MB text, others writing", [&] {
            // The writer runs through the preparation as well, so its number of posts covers more
            // than the timed request.
            OtherWriter writer(port, seeded.owner, seeded.importWorkspace, true);
            bench::Connection connection(port);
            const auto target = bench::call(connection, "POST", "/workspaces/create", seeded.owner, {{u"name"_s, u"Edited"_s}})
                                    .value(u"id"_s)
                                    .toString();
            const auto id = bench::call(connection, "POST", "/kb/documents/text", seeded.owner,
                                        {{u"workspace_id"_s, target}, {u"text"_s, u"A short note to be replaced."_s}})
                                .value(u"id"_s)
                                .toString();
            const QJsonObject body{{u"workspace_id"_s, target}, {u"text"_s, newText}};
            // The clock starts before the 8 MB are turned into JSON and stops after the answer is
            // parsed, so the heavy time holds a small share of this program's own work.
            const auto start = Clock::now();
            const auto reply = connection.send(bench::requestText("PUT", "/kb/documents/" + id.toLatin1(),
                                                                  {{"Authorization", "Bearer " + seeded.owner},
                                                                   {"Content-Type", "application/json"}},
                                                                  QJsonDocument(body).toJson(QJsonDocument::Compact)));
            const auto status = QJsonDocument::fromJson(reply.body).object().value(u"status"_s).toString();
            const auto ms = msSince(start);
            return Heavy{u"%1, %2, %3 posts"_s.arg(reply.status).arg(status).arg(writer.stop()), ms};
        });
    }
    if (only.wants("kbpdf"))
        allMet &= intoKnowledge("1,500-page PDF into the knowledge base", "handbook.pdf", longPdf());
    if (only.wants("figures")) {
        const auto workspace = seeded.figuresWorkspace.toLatin1();
        allMet &= measure(port, "analytics over 20,000 posts", [&] { return timed("GET", "/analytics/workspace/" + workspace, seeded.owner); });
        allMet &= measure(port, "best times over 20,000 posts",
                          [&] { return timed("GET", "/analytics/workspace/" + workspace + "/best-times", seeded.owner); });
        allMet &= measure(port, "post-mortem over 20,000 posts",
                          [&] { return timed("POST", "/workspaces/" + workspace + "/post-mortem/run", seeded.owner, "{}", "application/json"); });
        allMet &= measure(port, "velocity over every workspace's posts",
                          [&] { return timed("GET", "/analytics/velocity", seeded.owner); });
    }
    if (only.wants("export"))
        allMet &= measure(port, "data export of every post", [&] { return timed("GET", "/user/export-data", seeded.owner); });
    if (only.wants("thumbnail")) {
        // Some 187 MB of pixels are compressed here, ahead of the probing, and the upload field
        // for it is "image", not the default "file".
        const auto png = largePng(thumbnailSide);
        allMet &= measure(port, "7900x7900 thumbnail", [&] {
            return timed("POST", "/thumbnail/predict-ctr", seeded.owner,
                         multipart({{"title", "Harbour at dawn"}}, "thumbnail.png", png, "image"), multipartType);
        });
    }
    if (only.wants("stranger"))
        allMet &= measure(port, "a stranger's note beside 48 MB: add, read, remove", [&] {
        bench::Connection connection(port);
        double slowest = 0;
        // Times a single call and keeps the longest so far. It returns the answer because the
        // first step's id is needed by the two that follow; those hand back an empty object.
        const auto step = [&](const std::function<QJsonObject()> &call) {
            const auto begun = Clock::now();
            const auto answer = call();
            slowest = std::max(slowest, msSince(begun));
            return answer;
        };
        const auto note = step([&] {
            return bench::call(connection, "POST", "/kb/documents/text", seeded.member,
                               {{u"workspace_id"_s, seeded.strangerWorkspace}, {u"text"_s, u"Call the ferry office on Monday."_s}});
        });
        const QByteArray id = note.value(u"id"_s).toString().toLatin1();
        const QByteArray query = "?workspace_id=" + seeded.strangerWorkspace.toLatin1();
        step([&] {
            connection.send(bench::requestText("GET", "/kb/documents/" + id + query, {{"Authorization", "Bearer " + seeded.member}}));
            return QJsonObject();
        });
        step([&] {
            connection.send(bench::requestText("DELETE", "/kb/documents/" + id + query, {{"Authorization", "Bearer " + seeded.member}}));
            return QJsonObject();
        });
        // The time reported is that of the slowest of the three steps, not their sum.
        return Heavy{u"slowest step"_s, slowest};
    });
    if (only.wants("remove"))
        allMet &= measure(port, "removing a workspace, 24 MB and 20,000 posts", [&] {
        // timed() has fixed the request's own time by now, so the pause below lengthens the
        // probing but not the heavy time in the output.
        auto removed = timed("DELETE", "/workspaces/" + seeded.removedWorkspace.toLatin1(), seeded.owner);
        // What is left to take out goes after the answer: probed too.
        std::this_thread::sleep_for(3s);
        return removed;
    });
    // 3 means that a case missed the bar, which sets it apart from the 1 that main() returns when
    // the bench itself could not run.
    return allMet ? 0 : 3;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Measures how long GET /health waits while vantrel_backend does heavy work."_s);
    parser.addHelpOption();
    const QCommandLineOption backendOption(u"backend"_s, u"The vantrel_backend program to measure."_s, u"PATH"_s,
                                           QString::fromUtf8(BACKEND_STALL_BACKEND_PATH));
    parser.addOption(backendOption);
    const QCommandLineOption onlyOption(u"only"_s, u"Runs only these cases, comma-separated: signin, pdf, csv, chat, signup, list, unstopped, contract, "
                                           "kbcsv, kbdocx, kbdocxwrites, kbput, kbpdf, figures, export, thumbnail, stranger, remove."_s,
                                        u"NAMES"_s);
    parser.addOption(onlyOption);
    const QCommandLineOption logOption(u"backend-log"_s, u"Writes the backend's log to this file instead of dropping it."_s,
                                       u"FILE"_s);
    parser.addOption(logOption);
    // Ends the program by itself for --help and for options it does not know.
    parser.process(application);
    try {
        // Empty parts must be skipped: without --only, split() would otherwise give one empty
        // name, Selection would no longer be empty, and no case would be chosen. Spaces are not
        // trimmed, so in "pdf, csv" the second name matches nothing.
        return runBench(parser.value(backendOption), parser.value(logOption), {parser.value(onlyOption).split(u',', Qt::SkipEmptyParts)});
    } catch (const std::exception &error) {
        // Failures of seeding, connecting and zlib arrive here as exceptions, after the
        // destructors in runBench() have run, so the backend object and the data folder have been
        // dealt with by then.
        std::fprintf(stderr, "backend_stall: %s\n", error.what());
        return 1;
    }
}
