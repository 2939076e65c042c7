/*
 * Defines the log categories and sends Qt's messages through one handler, which stamps each with
 * the current time before formatting and writing it.
 */
#include "engine/log.h"

#include "engine/log_line.h"

#include <QDateTime>
#include <QString>

Q_LOGGING_CATEGORY(lcApp, "vantrel.app")
Q_LOGGING_CATEGORY(lcNetwork, "vantrel.network")
Q_LOGGING_CATEGORY(lcSession, "vantrel.session")
Q_LOGGING_CATEGORY(lcJobs, "vantrel.jobs")
Q_LOGGING_CATEGORY(lcMedia, "vantrel.media")
Q_LOGGING_CATEGORY(lcStorage, "vantrel.storage")
Q_LOGGING_CATEGORY(lcIntegrations, "vantrel.integrations")
Q_LOGGING_CATEGORY(lcSpeech, "vantrel.speech")
Q_LOGGING_CATEGORY(lcUi, "vantrel.ui")

namespace studio_log {

namespace {

void writeStudioLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    log_line::write(type, log_line::format(type, context.category, message, QDateTime::currentDateTimeUtc()));
}

} // namespace

// Replaces the handler for the whole process; messages logged before this call go to the previous
// one.
void install()
{
    qInstallMessageHandler(writeStudioLine);
}

} // namespace studio_log
