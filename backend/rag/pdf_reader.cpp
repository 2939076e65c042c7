/*
 * Runs PDF text extraction in a child process and holds both ends of it. The parent side checks
 * the header, starts the configured command, feeds the PDF through standard input, waits under one
 * deadline and turns the child's answer back into a result or an exception. The child side reads
 * standard input to its end, extracts the text and writes one tag byte followed by its payload.
 * Both ends depend on the same tag bytes and argument names, so a change to one needs the other.
 */
#include "rag/pdf_reader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

// The first byte the reader writes; the text or the refusal follows it.
constexpr char answeredText = 'T';
constexpr char answeredNotPdf = 'N';
constexpr char answeredEncrypted = 'E';
constexpr char answeredNoText = 'X';
constexpr char answeredRefusal = 'L';

// Thrown by the parent after it kills a child at the deadline; the memory text below is used on
// both sides, for a crash seen by the parent and for a failed allocation caught in the child.
constexpr const char *tookTooLong = "Reading this PDF took too long, so it was not read.";
constexpr const char *tookTooMuch = "Reading this PDF needed more memory than it may use, so it was not read.";

QMutex commandLock;

// Hands out a reference to the one shared command, so callers must hold commandLock for as long as
// they use it.
PdfReaderCommand &configuredCommand()
{
    static PdfReaderCommand command;
    return command;
}

// Returns a copy, so the lock is free again before a child runs and a later setPdfReaderCommand
// does not touch a read under way.
PdfReaderCommand currentCommand()
{
    QMutexLocker lock(&commandLock);
    return configuredCommand();
}

// The names must match those limitsFrom compares. maxMemoryBytes is not passed on: the parent sets
// it on the child process itself.
QStringList limitArguments(const PdfLimits &limits)
{
    return {u"--max-stream-bytes"_s, QString::number(limits.maxStreamBytes),
            u"--max-total-bytes"_s,  QString::number(limits.maxTotalBytes),
            u"--max-pages"_s,        QString::number(limits.maxPages),
            u"--max-ms"_s,           QString::number(limits.maxTime.count())};
}

PdfLimits limitsFrom(int argc, char **argv)
{
    PdfLimits limits;
    // Pairs start at 2, after the program and the mode argument. With "--read-pdf --max-pages 50",
    // argc is 4 and one pair is read; a name without a value is dropped, and limits not given keep
    // their defaults.
    for (int i = 2; i + 1 < argc; i += 2) {
        const auto name = std::string_view(argv[i]);
        const auto value = QByteArray(argv[i + 1]).toLongLong();
        if (name == "--max-stream-bytes")
            limits.maxStreamBytes = qsizetype(value);
        else if (name == "--max-total-bytes")
            limits.maxTotalBytes = qsizetype(value);
        else if (name == "--max-pages")
            limits.maxPages = int(value);
        else if (name == "--max-ms")
            limits.maxTime = std::chrono::milliseconds(value);
    }
    return limits;
}

// The running program's own image: its file by name is missing or half written while a build
// links it anew, and then the child would not start or would be another build.
QString selfProgram()
{
#ifdef Q_OS_LINUX
    return u"/proc/self/exe"_s;
#else
    return QCoreApplication::applicationFilePath();
#endif
}

// QProcess takes its waits as an int and reads -1 as waiting without end, so the value is held
// between 0 and the largest int.
int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

} // namespace

void setPdfReaderCommand(PdfReaderCommand command)
{
    QMutexLocker lock(&commandLock);
    configuredCommand() = std::move(command);
}

PdfRead readPdfApart(const QByteArray &pdf, const PdfLimits &limits)
{
    // Spares starting a process for data that readPdf would turn down by the same test.
    if (!pdf.startsWith("%PDF-"))
        return {{}, PdfProblem::notPdf};
    const auto command = currentCommand();
    PdfLimits childLimits = limits;
    // The child checks this time itself, and the parent's deadline below uses it too, so a child
    // stuck where it makes no check is still stopped.
    childLimits.maxTime = command.maxTime.value_or(limits.maxTime);

    QProcess child;
    const bool self = command.program.isEmpty();
    child.setProgram(self ? selfProgram() : command.program);
    // The mode argument has to come first: isPdfReaderCall looks for it in argv[1].
    child.setArguments((self ? QStringList{QString::fromLatin1(pdfReaderArgument)} : command.arguments)
                       + limitArguments(childLimits));
    // poppler's complaints about damaged files are no news for the log.
    child.setStandardErrorFile(QProcess::nullDevice());
    // AddressSanitizer maps terabytes of shadow address space at start, which no limit on the
    // address space admits: a build with it reads without one.
#if defined(Q_OS_UNIX) && !defined(__SANITIZE_ADDRESS__)
    child.setChildProcessModifier([bytes = rlim_t(limits.maxMemoryBytes)] {
        // Runs in the child before the reader program starts, so the parent keeps its own limit.
        // Soft and hard limit are equal, which keeps an unprivileged child from raising it.
        const rlimit memory{bytes, bytes};
        setrlimit(RLIMIT_AS, &memory);
    });
#endif
    // One deadline spans start, hand-over and reading: if starting takes 2 s of 10, 8 s are left
    // for the rest.
    const QDeadlineTimer deadline(childLimits.maxTime);
    child.start();
    if (!child.waitForStarted(std::max(1, remainingMs(deadline))))
        throw std::runtime_error("the PDF reader did not start: " + child.errorString().toStdString());
    child.write(pdf);
    // The child reads until end of input, so without this it would wait for more until the
    // deadline. Data still buffered is written before the channel closes.
    child.closeWriteChannel();
    if (!child.waitForFinished(std::max(1, remainingMs(deadline)))) {
        child.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        child.waitForFinished();
        throw PdfLimitError(tookTooLong);
    }
    // Comes before the exit code is looked at, since that code means something only after a normal
    // exit.
    if (child.exitStatus() == QProcess::CrashExit)
        throw PdfLimitError(tookTooMuch);  // what the memory limit does to a reader that wants more
    const auto out = child.readAllStandardOutput();
    // The empty check also protects out.front() below, which needs at least one byte.
    if (child.exitCode() != 0 || out.isEmpty())
        throw std::runtime_error("the PDF reader failed with exit code " + std::to_string(child.exitCode()));
    const auto payload = out.mid(1);
    switch (out.front()) {
    case answeredText: return {QString::fromUtf8(payload), PdfProblem::none};
    case answeredNotPdf: return {{}, PdfProblem::notPdf};
    case answeredEncrypted: return {{}, PdfProblem::encrypted};
    case answeredNoText: return {{}, PdfProblem::noText};
    case answeredRefusal: throw PdfLimitError(payload.toStdString());
    default: throw std::runtime_error("the PDF reader gave an answer it should not");
    }
}

bool isPdfReaderCall(int argc, char **argv)
{
    return argc > 1 && std::strcmp(argv[1], pdfReaderArgument) == 0;
}

int runPdfReader(int argc, char **argv)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    // Blocks until the parent closes its end of the pipe.
    const auto pdf = in.readAll();
    QByteArray out;
    try {
        const auto read = readPdf(pdf, limitsFrom(argc, argv));
        switch (read.problem) {
        // A text "Hi" goes out as "THi"; the other problems are a lone tag byte.
        case PdfProblem::none: out = answeredText + read.text.toUtf8(); break;
        case PdfProblem::notPdf: out = QByteArray(1, answeredNotPdf); break;
        case PdfProblem::encrypted: out = QByteArray(1, answeredEncrypted); break;
        case PdfProblem::noText: out = QByteArray(1, answeredNoText); break;
        }
    } catch (const PdfLimitError &refused) {
        // A refusal is an answer, not a failure: the exit code stays 0 and the parent throws the
        // message again as PdfLimitError.
        out = answeredRefusal + QByteArray(refused.what());
    } catch (const std::bad_alloc &) {
        out = answeredRefusal + QByteArray(tookTooMuch);
    }
    // Output is buffered, so a write error may show only at the flush; either failure gives exit
    // code 1, and the parent then ignores what arrived.
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) && std::fflush(stdout) == 0
               ? 0
               : 1;
}

} // namespace backend::rag
