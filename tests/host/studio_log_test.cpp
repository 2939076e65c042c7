/*
 * Checks the log at three levels: the text log_line::format builds, the line the installed handler
 * writes to stderr, and the effect of filter rules on single categories. Message handlers and
 * filter rules belong to the whole process, so the tests put both back when done.
 */
#include "engine/log.h"
#include "engine/log_line.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StudioLog, LinesCarryTimeLevelAndCategoryOnOneLine)
{
    const auto time = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5, 42), Qt::UTC);
    struct Case {
        QtMsgType type;
        const char *category;
        QString message;
        QString line;
    };
    // Milliseconds are padded to three digits, so 42 becomes .042. A line break turns into one
    // space, and "\r\n" counts as one break. Without a category the colon goes as well.
    const Case cases[] = {
        {QtWarningMsg, "vantrel.network", u"answer refused"_s, u"2026-03-01T09:30:05.042Z WARN vantrel.network: answer refused"_s},
        {QtDebugMsg, "vantrel.session", u"two\nlines\r\nhere"_s, u"2026-03-01T09:30:05.042Z DEBUG vantrel.session: two lines here"_s},
        {QtCriticalMsg, "qt.core", u"Qt's own"_s, u"2026-03-01T09:30:05.042Z ERROR qt.core: Qt's own"_s},
        // The backend's lines name no category.
        {QtInfoMsg, nullptr, u"GET /health 200 1 ms"_s, u"2026-03-01T09:30:05.042Z INFO GET /health 200 1 ms"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(log_line::format(c.type, c.category, c.message, time), c.line);
}

// Whatever the process writes to stderr while it lives.
class StudioLogStderr {
public:
    // Text still buffered is flushed before the switch, or it would land in the file. The
    // duplicate keeps the real stderr open for restore().
    StudioLogStderr()
    {
        _file.open();
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        ::dup2(_file.handle(), STDERR_FILENO);
    }
    ~StudioLogStderr() { restore(); }
    // Restoring first flushes the last output into the file and lets later test failures reach the
    // real stderr. The file is opened anew by name so that reading starts at its beginning.
    QStringList lines()
    {
        restore();
        QFile written(_file.fileName());
        written.open(QIODevice::ReadOnly);
        return QString::fromUtf8(written.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    void restore()
    {
        // A negative value means stderr is already back, so the destructor does nothing after
        // lines() has run.
        if (_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        _saved = -1;
    }
    QTemporaryFile _file;
    int _saved = -1;
};

TEST(StudioLog, TheInstalledHandlerWritesEachMessageAsOneLineOfItsArea)
{
    // Passing null brings in Qt's default handler and returns the current one, which is put back
    // below.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    StudioLogStderr output;
    studio_log::install();
    qCWarning(lcStorage) << "no keychain\nanswered";
    qInstallMessageHandler(previous);
    const QStringList lines = output.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.first().endsWith(u"Z WARN vantrel.storage: no keychain answered"_s)) << lines.first().toStdString();
    // The part before the first space must parse as a timestamp.
    EXPECT_TRUE(QDateTime::fromString(lines.first().section(u' ', 0, 0), Qt::ISODateWithMs).isValid());
}

// The handler is a plain function without captures, so it finds the running test's list through
// this pointer; null means nothing is kept.
QStringList *studioLogLines = nullptr;
void keepStudioLogLine(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (studioLogLines)
        studioLogLines->append(QString::fromLatin1(context.category) + u": "_s + message);
}

// QT_LOGGING_RULES and the rules set here are read alike: quieting the network's debug lines
// leaves its warnings and every other area's lines alone.
TEST(StudioLog, ARuleQuietsOneAreaAndNotAnother)
{
    // Of the six messages the first network debug line and none other is dropped. Once the rules
    // are cleared, the same category's debug line comes through again, leaving five expected, of
    // which lcNetwork's warning is one.
    QStringList lines;
    studioLogLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(keepStudioLogLine);
    QLoggingCategory::setFilterRules(u"vantrel.network.debug=false"_s);
    qCDebug(lcNetwork) << "answer read";
    qCWarning(lcNetwork) << "answer refused";
    qCDebug(lcSession) << "session refreshed";
    qCDebug(lcJobs) << "job advanced";
    QLoggingCategory::setFilterRules(QString());
    qCDebug(lcNetwork) << "answer read again";
    qInstallMessageHandler(previous);
    studioLogLines = nullptr;
    EXPECT_EQ(lines, (QStringList{u"vantrel.network: answer refused"_s, u"vantrel.session: session refreshed"_s,
                                  u"vantrel.jobs: job advanced"_s, u"vantrel.network: answer read again"_s}));
}

} // namespace
