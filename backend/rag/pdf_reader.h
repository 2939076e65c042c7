#pragma once

#include "rag/pdf_text.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace backend::rag {

// PDFs are read by a child process: poppler can spend many seconds and much memory on a
// crafted page, and a child can be stopped where a thread cannot. The child is killed at the
// deadline (PdfLimitError "took too long") and cannot grow past the memory limit (PdfLimitError
// "more memory"). Call from a worker thread: the call waits for the child.
PdfRead readPdfApart(const QByteArray &pdf, const PdfLimits &limits = {});

// What readPdfApart starts: this program in its reader mode unless set otherwise (tests set a
// stand-in). The PDF goes to its standard input, the limits follow the arguments.
struct PdfReaderCommand {
    QString program{};  // empty: this program
    QStringList arguments{};
    std::optional<std::chrono::milliseconds> maxTime{};  // in place of every caller's own
};
void setPdfReaderCommand(PdfReaderCommand command);

// The argument that starts a program in its reader mode, and that mode: reads a PDF on standard
// input within the limits given after the argument and writes the result to standard output.
inline constexpr char pdfReaderArgument[] = "--read-pdf";
bool isPdfReaderCall(int argc, char **argv);
int runPdfReader(int argc, char **argv);

} // namespace backend::rag
