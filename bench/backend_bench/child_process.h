#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench {

// A child process that prints its port on its first line, after `marker`. Stopped with
// SIGTERM when it goes; what it writes to stderr goes to `logFile`, or is dropped when that is
// empty. Raises std::runtime_error when it does not start.
class Child {
public:
    Child(const QString &program, const QStringList &arguments, const QString &marker, const QString &logFile = {});
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    quint16 port() const { return _port; }

private:
    QProcess _process;
    quint16 _port = 0;
};

} // namespace bench
