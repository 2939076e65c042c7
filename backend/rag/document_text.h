#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace backend::rag {

// A file whose text cannot be read; what() is the sentence for the person who sent it.
class DocumentTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of a Word document's body, one paragraph a line.
QString docxText(const QByteArray &docx);
// The cells of a workbook's sheets, a row a line with its cells separated by tabs, each sheet
// under its name.
QString xlsxText(const QByteArray &xlsx);

// The text of an uploaded file, by its name's extension (else its content): PDF, DOCX, XLSX,
// or CSV, plain text and Markdown as UTF-8. Raises DocumentTextError, or PdfLimitError for a
// PDF past its limits. A PDF is read by a child process (readPdfApart): call from a worker.
QString documentText(const QByteArray &bytes, const QString &fileName, const QByteArray &contentType);

} // namespace backend::rag
