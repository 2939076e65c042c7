/*
 * Turns the bytes of an added file into plain text, or throws DocumentTextError with a message
 * about what is wrong. The reader is chosen by the PDF signature first, then by file name, and by
 * content type last. Word and Excel files are unpacked as zip archives and their XML is read as a
 * stream; a spreadsheet needs its shared strings and sheet list before its cells make sense. The
 * lookups return pointers and references into the unpacked contents, which must outlive them.
 */
#include "rag/document_text.h"

#include "Utils/zip_archive.h"
#include "rag/pdf_reader.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <exception>

using namespace Qt::StringLiterals;

// With C linkage the symbol carries no parameter types, so a mismatch with the definition would
// still link. Keep the two signatures the same by hand.
extern "C" bool vantrel_zip_read(const QByteArray &archive, const zip_archive::ReadLimits &limits,
                                 zip_archive::Contents &contents, QString &error);

namespace backend::rag {

namespace {

// Names are compared exactly, including case, and the first of several equal ones wins. The
// pointer is valid only while the contents live unchanged.
const zip_archive::Entry *findEntry(const zip_archive::Contents &contents, const QString &name)
{
    for (const auto &entry : contents.entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

zip_archive::Contents unpack(const QByteArray &bytes, const char *what)
{
    zip_archive::Contents contents;
    QString error;
    // Turns the reader's false and its error text into an exception, so callers only ever hold
    // contents that were read.
    if (!vantrel_zip_read(bytes, zip_archive::ReadLimits{}, contents, error))
        throw DocumentTextError(QString(u"This %1 could not be opened: %2"_s.arg(QLatin1StringView(what), error))
                                    .toStdString());
    return contents;
}

// For entries the format cannot do without; optional ones go through findEntry, where a null
// result is an ordinary case.
const QByteArray &entry(const zip_archive::Contents &contents, const QString &name, const char *what)
{
    const auto *found = findEntry(contents, name);
    if (!found)
        throw DocumentTextError(QString(u"This is not a %1: it has no %2."_s.arg(QLatin1StringView(what), name)).toStdString());
    return found->bytes;
}

void failOnXmlError(const QXmlStreamReader &xml, const char *what)
{
    // The reading loops stop on an error just as they do at the end of the document. Without this
    // check after them, half a document would pass for a whole one.
    if (xml.hasError())
        throw DocumentTextError(QString(u"This %1 is damaged: %2"_s.arg(QLatin1StringView(what), xml.errorString()))
                                    .toStdString());
}

// "B12" -> 1 (columns count from 0); -1 for a reference without letters.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        // Base 26 with A as 1 and no zero digit: "AA7" gives 1 * 26 + 1 = 27, which is column 26
        // when counted from 0. The first character that is not a capital ends the column part.
        column = column * 26 + (c.unicode() - u'A' + 1);
        ++letters;
    }
    return letters ? column - 1 : -1;
}

QStringList sharedStrings(const zip_archive::Contents &contents)
{
    QStringList strings;
    const auto *found = findEntry(contents, u"xl/sharedStrings.xml"_s);
    // A workbook may have no shared strings, for instance when its cells are all numbers, so this
    // is no error.
    if (!found)
        return strings;
    QXmlStreamReader xml(found->bytes);
    QString current;
    bool inItem = false;
    bool inPhonetic = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.name() == u"rPh") {
                inPhonetic = true;  // reading aids, not the cell's text
            } else if (xml.name() == u"t" && inItem && !inPhonetic) {
                // Text with mixed formatting is stored as several runs in one item, so they are
                // added up until the item ends.
                current += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"si") {
                // Empty items are kept too: cells refer to strings by position, and skipping one
                // would shift all that follow.
                strings.append(current);
                inItem = false;
            } else if (xml.name() == u"rPh") {
                inPhonetic = false;
            }
        }
    }
    failOnXmlError(xml, "spreadsheet");
    return strings;
}

// The sheets' names and the entries that hold them, in workbook order.
QList<std::pair<QString, QString>> sheetsOf(const zip_archive::Contents &contents)
{
    QHash<QString, QString> targets;  // relationship id -> entry name
    if (const auto *rels = findEntry(contents, u"xl/_rels/workbook.xml.rels"_s)) {
        QXmlStreamReader xml(rels->bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship") {
                QString target = xml.attributes().value(u"Target"_s).toString();
                // Targets are relative to the xl folder unless they start with a slash:
                // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" name the same entry, and
                // entry names have no leading slash.
                target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
                targets.insert(xml.attributes().value(u"Id"_s).toString(), target);
            }
        }
    }
    QList<std::pair<QString, QString>> sheets;
    QXmlStreamReader xml(entry(contents, u"xl/workbook.xml"_s, "spreadsheet"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet") {
            const auto attributes = xml.attributes();
            QString id;
            // The id carries a namespace prefix. Comparing the local name finds it whatever prefix
            // the file uses.
            for (const auto &attribute : attributes) {
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            }
            // A sheet without a known relationship is looked for under the usual name for its
            // position, so the third becomes sheet3.xml.
            const QString target = targets.value(id, u"xl/worksheets/sheet%1.xml"_s.arg(sheets.size() + 1));
            sheets.append({attributes.value(u"name"_s).toString(), target});
        }
    }
    failOnXmlError(xml, "spreadsheet");
    return sheets;
}

QString sheetText(const QByteArray &bytes, const QStringList &strings)
{
    QXmlStreamReader xml(bytes);
    QStringList rows;
    // Ordered by column, so the last key gives the width of the row.
    QMap<int, QString> row;
    QString type, reference, value;
    bool inCell = false;
    const auto endRow = [&] {
        if (row.isEmpty())
            return;
        // Gaps become empty cells, so columns line up between rows: values in B and D alone give
        // four cells, the first and third empty. Rows without any text leave no line.
        QStringList cells(row.lastKey() + 1);
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            cells[it.key()] = it.value();
        rows.append(cells.join(u'\t'));
        row.clear();
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"c") {
                inCell = true;
                type = xml.attributes().value(u"t"_s).toString();
                reference = xml.attributes().value(u"r"_s).toString();
                value.clear();
            } else if (inCell && (xml.name() == u"v" || xml.name() == u"t")) {
                value += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"c") {
                inCell = false;
                QString text = value;
                if (type == u"s") {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    // For this type the value is a position in the shared strings. One that is not
                    // a number or lies out of range makes the cell empty instead of reading past
                    // the list.
                    text = ok && index >= 0 && index < strings.size() ? strings.at(index) : QString();
                } else if (type == u"b") {
                    text = value == u"1" ? u"TRUE"_s : u"FALSE"_s;
                }
                // Also removes tabs and line breaks inside a cell, which would otherwise read as
                // new columns and rows.
                text = text.simplified();
                if (!text.isEmpty()) {
                    const int column = columnOf(reference);
                    // A cell without a usable reference goes right after the last filled one, or
                    // into the first column. The cap matters because endRow allocates a list as
                    // wide as the highest column.
                    row.insert(column >= 0 ? std::min(column, 16383) : (row.isEmpty() ? 0 : row.lastKey() + 1), text);
                }
            } else if (xml.name() == u"row") {
                endRow();
            }
        }
    }
    failOnXmlError(xml, "spreadsheet");
    endRow();
    return rows.join(u'\n');
}

QString utf8Text(const QByteArray &bytes)
{
    // Stateless makes a sequence broken off at the end of the bytes an error; otherwise the
    // decoder would keep it, waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString: decode returns a lazy result, and the bytes are only decoded on
    // conversion. With auto, the error check below would come too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DocumentTextError("The file is not UTF-8 text.");
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

QString docxText(const QByteArray &docx)
{
    const auto contents = unpack(docx, "Word document");
    QXmlStreamReader xml(entry(contents, u"word/document.xml"_s, "Word document"));
    QStringList paragraphs;
    QString paragraph;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Names are compared without their prefix. Only text elements add characters, so the
            // white space between tags stays out.
            if (xml.name() == u"t")
                paragraph += xml.readElementText();
            else if (xml.name() == u"tab")
                paragraph += u'\t';
            else if (xml.name() == u"br" || xml.name() == u"cr")
                paragraph += u'\n';
        } else if (xml.isEndElement() && xml.name() == u"p") {
            // An empty paragraph is added too and becomes a blank line. Table cells hold
            // paragraphs of their own, so each comes out on its own line.
            paragraphs.append(paragraph);
            paragraph.clear();
        }
    }
    failOnXmlError(xml, "Word document");
    if (!paragraph.isEmpty())
        paragraphs.append(paragraph);
    // Empty paragraphs are spacing; more than one blank line in a row says nothing.
    return paragraphs.join(u'\n').replace(QRegularExpression(u"\n{3,}"_s), u"\n\n"_s).trimmed();
}

QString xlsxText(const QByteArray &xlsx)
{
    const auto contents = unpack(xlsx, "spreadsheet");
    const QStringList strings = sharedStrings(contents);
    QStringList parts;
    for (const auto &[name, target] : sheetsOf(contents)) {
        const auto *sheet = findEntry(contents, target);
        // A sheet that the workbook lists but the archive does not hold is passed over, and the
        // others are still read.
        if (!sheet)
            continue;
        const QString text = sheetText(sheet->bytes, strings);
        // A sheet without text is left out together with its name, so a workbook of empty sheets
        // yields an empty string.
        if (!text.trimmed().isEmpty())
            parts.append(name.isEmpty() ? text : name + u'\n' + text);
    }
    return parts.join(u"\n\n"_s).trimmed();
}

QString documentText(const QByteArray &bytes, const QString &fileName, const QByteArray &contentType)
{
    const QString name = fileName.toLower();
    QString text;
    // The signature comes first, so a PDF named "notes.txt" is still read as one. A file that only
    // has the name goes the same way and gets the PDF reader's own message.
    if (bytes.startsWith("%PDF-") || name.endsWith(u".pdf"_s)) {
        const auto read = readPdfApart(bytes);
        // There is no default, so a compiler can warn when a new problem is not handled here. Such
        // a value would leave the text empty and end in the general message below.
        switch (read.problem) {
        case PdfProblem::none:
            text = read.text;
            break;
        case PdfProblem::encrypted:
            throw DocumentTextError("This PDF is encrypted or password-protected, so its text cannot be read. "
                                    "Remove the protection or paste the text instead.");
        case PdfProblem::noText:
            throw DocumentTextError("This PDF has no text to read: it may be a scanned image. "
                                    "Paste the text instead.");
        case PdfProblem::notPdf:
            throw DocumentTextError("This file could not be read as a PDF.");
        }
    } else if (name.endsWith(u".docx"_s)) {
        text = docxText(bytes);
    } else if (name.endsWith(u".xlsx"_s)) {
        text = xlsxText(bytes);
    } else if (name.endsWith(u".txt"_s) || name.endsWith(u".md"_s) || name.endsWith(u".markdown"_s)
               || name.endsWith(u".csv"_s) || contentType.startsWith("text/")) {
        // The content type counts only when the name matched none of the formats above: a ".docx"
        // sent as text/plain is still unpacked as a Word document.
        text = utf8Text(bytes);
    } else {
        throw DocumentTextError("Only PDF, Word (.docx), Excel (.xlsx), CSV, plain text and Markdown files can be added.");
    }
    // Covers every reader above, such as a blank text file or a workbook without cells. The
    // trimmed copy serves the test only; the text is returned as it was read.
    if (text.trimmed().isEmpty())
        throw DocumentTextError("The file holds no text.");
    return text;
}

} // namespace backend::rag
