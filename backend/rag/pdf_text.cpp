#include "rag/pdf_text.h"

#include <QDeadlineTimer>
#include <QList>

#include <zlib.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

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
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    Inflated result;
    constexpr qsizetype piece = 256 * 1024;
    int status = Z_OK;
    while (status == Z_OK) {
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

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{'
        || c == '}' || c == '/' || c == '%';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A literal string starting after "(", with its escapes; moves pos past the closing ")".
QByteArray literalString(const QByteArray &s, qsizetype &pos)
{
    QByteArray out;
    int depth = 1;
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '\\' && pos < s.size()) {
            const char e = s[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case '\r':
                if (pos < s.size() && s[pos] == '\n')
                    ++pos;
                break;
            case '\n': break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int i = 0; i < 2 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++i)
                        value = value * 8 + (s[pos++] - '0');
                    out += char(value & 0xff);
                } else {
                    out += e;
                }
            }
        } else if (c == '(') {
            ++depth;
            out += c;
        } else if (c == ')') {
            if (--depth == 0)
                break;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray hexString(const QByteArray &s, qsizetype &pos)
{
    QByteArray digits;
    while (pos < s.size() && s[pos] != '>')
        digits += s[pos++];
    ++pos;
    digits = digits.simplified().replace(' ', "");
    if (digits.size() % 2)
        digits += '0';
    return QByteArray::fromHex(digits);
}

QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFE\xFF")) {
        QString text;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
        return text;
    }
    return QString::fromLatin1(bytes);
}

// The text drawn by one content stream.
QString textOfContent(const QByteArray &s)
{
    QString text;
    QList<QByteArray> operands;  // strings seen since the last operator
    QByteArray arrayText;
    bool inArray = false;
    bool inText = false;
    qsizetype pos = 0;
    auto newline = [&] {
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
    };
    while (pos < s.size()) {
        const char c = s[pos];
        if (isSpace(c)) {
            ++pos;
        } else if (c == '%') {
            while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r')
                ++pos;
        } else if (c == '(') {
            ++pos;
            const auto value = literalString(s, pos);
            if (inArray)
                arrayText += value;
            else
                operands.append(value);
        } else if (c == '<' && pos + 1 < s.size() && s[pos + 1] == '<') {
            pos += 2;
        } else if (c == '>' && pos + 1 < s.size() && s[pos + 1] == '>') {
            pos += 2;
        } else if (c == '<') {
            ++pos;
            const auto value = hexString(s, pos);
            if (inArray)
                arrayText += value;
            else
                operands.append(value);
        } else if (c == '[') {
            inArray = true;
            arrayText.clear();
            ++pos;
        } else if (c == ']') {
            inArray = false;
            operands.append(arrayText);
            ++pos;
        } else {
            const qsizetype start = pos;
            while (pos < s.size() && !isSpace(s[pos]) && !isDelimiter(s[pos]))
                ++pos;
            if (pos == start)
                ++pos;  // a lone delimiter such as "/" or "{"
            const QByteArray token = s.mid(start, pos - start);
            if (inArray) {
                // A large negative kerning in a TJ array stands for a word gap.
                bool isNumber = false;
                const double kern = token.toDouble(&isNumber);
                if (isNumber && kern < -200)
                    arrayText += ' ';
                continue;
            }
            if (token.isEmpty() || token[0] == '/' || (token[0] >= '0' && token[0] <= '9')
                || token[0] == '-' || token[0] == '.' || token[0] == '+')
                continue;
            if (token == "BT") {
                inText = true;
            } else if (token == "ET") {
                inText = false;
                newline();
            } else if (inText && (token == "Tj" || token == "TJ")) {
                if (!operands.isEmpty())
                    text += decodeText(operands.last());
            } else if (inText && (token == "'" || token == "\"")) {
                newline();
                if (!operands.isEmpty())
                    text += decodeText(operands.last());
            } else if (inText && (token == "T*" || token == "Td" || token == "TD")) {
                newline();
            }
            operands.clear();
        }
    }
    return text;
}

} // namespace

std::optional<QString> extractPdfText(const QByteArray &pdf, const PdfLimits &limits)
{
    if (!pdf.startsWith("%PDF-") || pdf.contains("/Encrypt"))
        return std::nullopt;
    const QDeadlineTimer deadline(limits.maxTime);
    QString text;
    qsizetype inflatedTotal = 0;
    qsizetype from = 0;
    while (true) {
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
        if (start < pdf.size() && pdf[start] == '\r')
            ++start;
        if (start < pdf.size() && pdf[start] == '\n')
            ++start;
        const auto end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        const auto dictionaryStart = pdf.lastIndexOf("<<", keyword);
        const QByteArray dictionary = dictionaryStart >= 0 ? pdf.mid(dictionaryStart, keyword - dictionaryStart)
                                                           : QByteArray();
        QByteArray data = pdf.mid(start, end - start);
        from = end + 9;
        if (dictionary.contains("/FlateDecode")) {
            const auto left = limits.maxTotalBytes - inflatedTotal;
            const auto inflated = inflate(data, std::min(limits.maxStreamBytes, left));
            if (!inflated)
                continue;
            if (inflated->overCap && left < limits.maxStreamBytes)
                throw PdfLimitError(QString(u"This PDF unpacks to more than "_s + megabytes(limits.maxTotalBytes)
                                            + u" MB, so it was not read."_s).toStdString());
            if (inflated->overCap)
                throw PdfLimitError(QString(u"A part of this PDF unpacks to more than "_s
                                            + megabytes(limits.maxStreamBytes) + u" MB, so it was not read."_s)
                                        .toStdString());
            inflatedTotal += inflated->bytes.size();
            data = inflated->bytes;
        } else if (dictionary.contains("/Filter")) {
            continue;  // other filters hold images or fonts, not text we can read
        }
        const auto part = textOfContent(data);
        if (!part.trimmed().isEmpty()) {
            if (!text.isEmpty())
                text += u'\n';
            text += part;
        }
    }
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace backend::rag
