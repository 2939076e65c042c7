#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace backend::rag {

// The text shown by a simple PDF: content streams stored plainly or with FlateDecode, text
// drawn with Tj, TJ, ' and ". None for an encrypted file, a file that is not a PDF, or one
// whose text cannot be read this way (other filters, no text operators).
std::optional<QString> extractPdfText(const QByteArray &pdf);

} // namespace backend::rag
