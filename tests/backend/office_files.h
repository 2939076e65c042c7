#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace backend_tests {

// Small real files of the kinds the knowledge base reads.
// A Word document with one paragraph per entry (a tab inside a paragraph stays a tab).
QByteArray docxOf(const QStringList &paragraphs);
// A workbook with one sheet of rows of cells; text cells go through the shared strings, cells
// that read as numbers are stored as numbers.
QByteArray xlsxOf(const QString &sheetName, const QList<QStringList> &rows);
// A PDF of pages of text, drawn with a font (QPdfWriter).
QByteArray pdfOf(const QStringList &pages);
// A PDF whose page draws only a shape, as a scan without its text does.
QByteArray pdfWithoutText();

} // namespace backend_tests
