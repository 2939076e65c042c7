/*
 * Starts a program, waits up to 15 seconds at a time for its first line of output and takes the
 * port from it; destruction stops the program again.
 */
#include "child_process.h"

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace bench {

namespace {
constexpr auto startLimit = 15s;
}

Child::Child(const QString &program, const QStringList &arguments, const QString &marker, const QString &logFile)
{
    _process.setProgram(program);
    _process.setArguments(arguments);
    // Never to a terminal: a line a request written there would be measured too.
    _process.setStandardErrorFile(logFile.isEmpty() ? QProcess::nullDevice() : logFile);
    _process.start();
    if (!_process.waitForStarted(int(std::chrono::milliseconds(startLimit).count())))
        throw std::runtime_error("cannot start " + program.toStdString());
    QByteArray line;
    // Output can arrive in pieces, so it is gathered until a newline shows.
    while (!line.contains('\n')) {
        if (!_process.waitForReadyRead(int(std::chrono::milliseconds(startLimit).count())))
            throw std::runtime_error(program.toStdString() + " printed no port");
        line += _process.readAllStandardOutput();
    }
    line = line.left(line.indexOf('\n'));
    // With the marker ":" a line ending in ":8123" gives 8123; a missing marker or an unreadable
    // number becomes 0 and raises below.
    const auto at = line.lastIndexOf(marker.toLatin1());
    _port = at < 0 ? 0 : quint16(line.mid(at + marker.size()).trimmed().toUInt());
    if (_port == 0)
        throw std::runtime_error("unexpected first line: " + line.toStdString());
}

Child::~Child()
{
    // A program still running 5 seconds after the polite request is killed, then waited for again.
    _process.terminate();
    if (!_process.waitForFinished(5000))
        _process.kill();
    _process.waitForFinished(5000);
}

} // namespace bench
