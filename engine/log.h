#pragma once

#include <QLoggingCategory>

// The studio's log, one category per area; QT_LOGGING_RULES quiets an area by its name, such as
// "vantrel.network.debug=false". No line carries a password, token, key or code.
Q_DECLARE_LOGGING_CATEGORY(lcApp)            // vantrel.app: start-up, configuration, failures nothing caught
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)        // vantrel.network: backend requests and answers, connectivity
Q_DECLARE_LOGGING_CATEGORY(lcSession)        // vantrel.session: sign-in, accounts, device sessions
Q_DECLARE_LOGGING_CATEGORY(lcJobs)           // vantrel.jobs: generation jobs and their progress
Q_DECLARE_LOGGING_CATEGORY(lcMedia)          // vantrel.media: playback, video, QR codes, picture cache
Q_DECLARE_LOGGING_CATEGORY(lcStorage)        // vantrel.storage: preferences, keychain, local boxes and copies
Q_DECLARE_LOGGING_CATEGORY(lcIntegrations)   // vantrel.integrations: connected services, bots, desktop editors
Q_DECLARE_LOGGING_CATEGORY(lcSpeech)         // vantrel.speech: dictation
Q_DECLARE_LOGGING_CATEGORY(lcUi)             // vantrel.ui: screens, fonts, theme, notifications, opened links

namespace studio_log {

// Writes every message of the process to stderr, one line each: the time in UTC, the level, the
// category and the message.
void install();

} // namespace studio_log
