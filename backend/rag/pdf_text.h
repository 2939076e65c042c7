#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace backend::rag {

// How much reading one PDF may take. A stream that inflates past its cap, or a file whose
// streams together do, is not read on: a few MB of zeros can inflate to GBs.
struct PdfLimits {
    qsizetype maxStreamBytes = 32 * 1024 * 1024;  // one stream, inflated
    qsizetype maxTotalBytes = 64 * 1024 * 1024;   // all streams, inflated
    std::chrono::milliseconds maxTime{10'000};
    int maxPages = 0;  // 0: any number
    qint64 maxMemoryBytes = 1024LL * 1024 * 1024;  // of the child that reads it (readPdfApart)
};

// A PDF that went past one of its limits; what() says which, for the person who sent it.
class PdfLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PdfProblem { none, notPdf, encrypted, noText };

struct PdfRead {
    QString text{};
    PdfProblem problem = PdfProblem::none;
};

// The text of a PDF's pages, read by poppler, after its compressed streams were checked against
// the limits (PdfLimitError past them). `noText`: the pages draw no text, as a scan does.
PdfRead readPdf(const QByteArray &pdf, const PdfLimits &limits = {});

// The same, none for any problem.
std::optional<QString> extractPdfText(const QByteArray &pdf, const PdfLimits &limits = {});

} // namespace backend::rag
