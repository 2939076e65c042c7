/*
 * Builds small Word, Excel and PDF files in memory and returns their bytes, so tests need no
 * sample files on disk. The two Office kinds write their XML parts as strings, escape the caller's
 * text on the way in and have zipOf pack the parts. The PDF kinds pass a drawing function to a
 * shared helper that owns the page setup and finishes the document before its bytes are read.
 */
#include "office_files.h"

#include "Utils/zip_archive.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

// Declared by hand with C linkage, which leaves the parameter types out of the symbol name: a
// signature that drifts from the definition would still link, so both must be changed together.
extern "C" bool vantrel_zip_write(const QList<zip_archive::Entry> &entries, QByteArray &archive, QString &error);

namespace backend_tests {

namespace {

// A failure ends the test process through qFatal, so callers need not check for a broken or empty
// archive.
QByteArray zipOf(const QList<zip_archive::Entry> &entries)
{
    QByteArray archive;
    QString error;
    if (!vantrel_zip_write(entries, archive, error))
        qFatal("zip: %s", qPrintable(error));
    return archive;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Turns a zero-based index into letters, where no letter stands for zero, hence the minus one in
// each step. Index 26 becomes 27, gives A, leaves 1, gives A again and ends as AA; 25 gives Z.
QString column(int index)
{
    QString name;
    for (++index; index > 0; index = (index - 1) / 26)
        name.prepend(QChar(u'A' + (index - 1) % 26));
    return name;
}

QByteArray paint(const std::function<void(QPainter &, QPdfWriter &)> &draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter and then the writer before the buffer is read. The
        // PDF is completed only when painting ends, so reading earlier would return a truncated
        // file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one unit is one point, which makes an A4 page about 595 by 842; the
        // rectangles of the callers are chosen in these units.
        writer.setResolution(72);
        QPainter painter(&writer);
        draw(painter, writer);
    }
    return buffer.data();
}

} // namespace

QByteArray docxOf(const QStringList &paragraphs)
{
    QString body;
    for (const auto &paragraph : paragraphs) {
        body += u"<w:p>"_s;
        const auto parts = paragraph.split(u'\t');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                body += u"<w:r><w:tab/></w:r>"_s;
            body += u"<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">%1</w:t></w:r>"_s.arg(escaped(parts.at(i)));
        }
        body += u"</w:p>"_s;
    }
    const QString document =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>%1"
        "<w:sectPr/></w:body></w:document>"_s.arg(body);
    return zipOf({
        {u"[Content_Types].xml"_s,
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
         "wordprocessingml.document.main+xml\"/></Types>"},
        {u"word/document.xml"_s, document.toUtf8()},
    });
}

QByteArray xlsxOf(const QString &sheetName, const QList<QStringList> &rows)
{
    QStringList strings;
    QString sheetRows;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        sheetRows += u"<row r=\"%1\">"_s.arg(r + 1);
        for (qsizetype c = 0; c < rows.at(r).size(); ++c) {
            const QString &value = rows.at(r).at(c);
            const QString reference = column(int(c)) + QString::number(r + 1);
            bool number = false;
            value.toDouble(&number);
            // An empty cell is left out, but later cells keep their own reference: with an empty
            // B1, the third value is still stored as C1.
            if (value.isEmpty())
                continue;
            if (number) {
                sheetRows += u"<c r=\"%1\"><v>%2</v></c>"_s.arg(reference, value);
            } else {
                strings.append(value);
                // The cell holds the position of its text in the shared table, which is the last
                // one right after the append. Repeated texts are stored again, each with its own
                // position.
                sheetRows += u"<c r=\"%1\" t=\"s\"><v>%2</v></c>"_s.arg(reference).arg(strings.size() - 1);
            }
        }
        sheetRows += u"</row>"_s;
    }
    QString shared;
    for (const auto &text : strings)
        shared += u"<si><t>%1</t></si>"_s.arg(escaped(text));
    const auto main = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;
    const auto rel = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
    // The parts find each other by name: rId1 in the workbook leads through the relationships to
    // worksheets/data.xml, relative to xl. Renaming one side alone breaks the chain.
    return zipOf({
        {u"xl/workbook.xml"_s,
         u"<?xml version=\"1.0\"?><workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets><sheet name=\"%3\" sheetId=\"1\" "
         "r:id=\"rId1\"/></sheets></workbook>"_s.arg(main, rel, escaped(sheetName)).toUtf8()},
        {u"xl/_rels/workbook.xml.rels"_s,
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/data.xml\"/></Relationships>"},
        {u"xl/sharedStrings.xml"_s,
         u"<?xml version=\"1.0\"?><sst xmlns=\"%1\">%2</sst>"_s.arg(main, shared).toUtf8()},
        {u"xl/worksheets/data.xml"_s,
         u"<?xml version=\"1.0\"?><worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>"_s.arg(main, sheetRows).toUtf8()},
    });
}

QByteArray pdfOf(const QStringList &pages)
{
    return paint([&](QPainter &painter, QPdfWriter &writer) {
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(14);
        painter.setFont(font);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawText(QRect(40, 40, 500, 700), Qt::TextWordWrap, pages.at(i));
        }
    });
}

QByteArray pdfWithoutText()
{
    return paint([](QPainter &painter, QPdfWriter &) { painter.fillRect(QRect(40, 40, 300, 300), Qt::darkGray); });
}

} // namespace backend_tests
