/*
 * Keeps the user's e-mail choices as seven switches held in memory, in the local preference store
 * and in the backend's record. Loading fills the switches from the store and starts a sync, which
 * sends an unsent change first and then takes over the backend's record. An update goes the other
 * way: memory, store, a pending mark, then a push that clears the mark on success. Sync and push
 * talk to each other through that stored mark and the change counter. The sample e-mails use only
 * the signed-in user and leave the switches alone.
 */
#include "Services/State/email_notification_settings_service.h"

#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "engine/engine.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// One switch: its key in the local store, its member in the backend's JSON and its value when
// nothing is stored. The index in kTopics ties it to _topics, to the getters in the header and to
// the array in updatePreference, so a new or moved topic must change in all of them together.
struct Topic {
    const char *preferenceKey;
    const char *backendMember;
    bool fallback;
};

// In the order of the page, which is also the order they are stored and sent in.
constexpr Topic kTopics[7] = {
    {"email_pref_video_render_ready", "video_render_ready", true},
    {"email_pref_social_post_published", "social_post_published", true},
    {"email_pref_social_post_failed", "social_post_failed", true},
    {"email_pref_token_expiring_alert", "token_expiring_alert", true},
    {"email_pref_weekly_growth_digest", "weekly_growth_digest", true},
    {"email_pref_workspace_invites", "workspace_invites", true},
    {"email_pref_product_updates", "product_updates_and_tips", false},
};

// Set while a change of the switches has not reached the backend.
constexpr char kPushPendingKey[] = "email_pref_push_pending";

QString latin(const char *text) { return QString::fromLatin1(text); }

void logLine(const QString &prefix, const std::exception &error)
{
    qCWarning(lcNetwork).noquote() << u"E-mail notification settings: "_s + prefix + QString::fromUtf8(error.what());
}

// The signed-in user and their token, or none when either is missing.
struct Caller {
    engine::IdentityUser user{};
    QString token{};
};

QCoro::Task<std::optional<Caller>> caller()
{
    // The client may be absent from the engine, which counts here as nobody being signed in.
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    if (!identity || !identity->currentUser())
        co_return std::nullopt;
    Caller found;
    // The user is copied before the wait for the token, so the result does not depend on who is
    // signed in when the token arrives.
    found.user = *identity->currentUser();
    found.token = co_await identity->idToken();
    if (found.token.isEmpty())
        co_return std::nullopt;
    co_return found;
}

QString orFallback(const QString &name, const QString &fallback) { return name.isEmpty() ? fallback : name; }

} // namespace

EmailNotificationSettingsService::EmailNotificationSettingsService()
{
    // _topics has no initial values in the class, so this loop must run before any getter reads
    // it.
    for (int i = 0; i < 7; ++i)
        _topics[i] = kTopics[i].fallback;
}

EmailNotificationSettingsService &EmailNotificationSettingsService::instance()
{
    static EmailNotificationSettingsService *service = new EmailNotificationSettingsService;   // lives for the process
    return *service;
}

QCoro::Task<> EmailNotificationSettingsService::ensureLoaded()
{
    if (_loaded)
        co_return;
    // Set before any work, so a second call returns at once even while the first sync is still
    // running. It also stays set when the store cannot be read; the switches then keep their
    // defaults and no sync starts.
    _loaded = true;
    const Preferences &store = Preferences::instance();
    if (!store.isReadable())
        co_return;
    for (int i = 0; i < 7; ++i)
        _topics[i] = store.boolValue(latin(kTopics[i].preferenceKey), kTopics[i].fallback);
    // Listeners get the local copy here, before the network is asked.
    Q_EMIT changed();
    // Not awaited: the task starts at once and goes on by itself, so loading ends without waiting
    // for the backend. The sync turns its exceptions into _readFailure, so no caller is needed to
    // catch them.
    syncWithBackend();
}

QCoro::Task<> EmailNotificationSettingsService::syncWithBackend()
{
    // Each way out of this method must clear _reading again and emit changed, or a page would go
    // on showing a read in progress.
    _reading = true;
    Q_EMIT changed();
    try {
        const std::optional<Caller> who = co_await caller();
        // With nobody signed in there is no record to read. That is not a failure, so _readFailure
        // keeps what it held and local changes stay possible if it was empty.
        if (!who) {
            _reading = false;
            Q_EMIT changed();
            co_return;
        }
        // A change the backend has not taken yet goes first: taking the backend's record now
        // would undo it.
        if (Preferences::instance().boolValue(latin(kPushPendingKey), false)) {
            // The push reports no error to its caller, so the mark is read again to learn the
            // outcome. If it is still set, the exception ends up in _readFailure and the backend's
            // record is not fetched.
            co_await _pushToBackend();
            if (Preferences::instance().boolValue(latin(kPushPendingKey), false))
                throw AppError(u"Your last change could not be saved to your account yet."_s);
        }
        const backend_request::Request request{.method = "GET",
                                               .path = u"/api/user/email-preferences"_s,
                                               .givenToken = who->token,
                                               .headers = backend_request::HeaderSet::Plain,
                                               .timeout = syncTimeout};
        // Taken just before the request leaves. If the counter is 2 here and a switch is flipped
        // during the wait, it is 3 afterwards and the answer is dropped, even if that flip's own
        // push has already cleared the mark.
        const int changesBefore = _changes;
        const backend_request::Answer answer = co_await backend_request::send(request);
        if (answer.status != 200)
            throw AppError(backend_request::detailOf(answer).value_or(u"Failed to read your email notification settings"_s));
        // A switch changed while the record was on its way (pushed by now or not): the record is
        // older than it.
        if (_changes != changesBefore || Preferences::instance().boolValue(latin(kPushPendingKey), false)) {
            _reading = false;
            _readFailure.reset();
            Q_EMIT changed();
            co_return;
        }
        const QJsonObject record = answer.object();
        for (int i = 0; i < 7; ++i) {
            // A member that is missing or null leaves the switch as it was, so a record that knows
            // fewer topics does not reset the others.
            const QJsonValue value = record.value(latin(kTopics[i].backendMember));
            if (value.isUndefined() || value.isNull())
                continue;
            if (!value.isBool())
                throw AppError(u"\"%1\" is not a boolean"_s.arg(latin(kTopics[i].backendMember)));
            _topics[i] = value.toBool();
        }
        // Stored before the failure is cleared: an exception from the store lands in the catch
        // below and counts as a failed read.
        storeAll();
        _readFailure.reset();
    } catch (const std::exception &error) {
        logLine(u"Sync error: "_s, error);
        // From here on updatePreference refuses changes with this text, until a later sync gets
        // through.
        _readFailure = QString::fromUtf8(error.what());
    }
    _reading = false;
    Q_EMIT changed();
}

void EmailNotificationSettingsService::storeAll()
{
    Preferences &store = Preferences::instance();
    for (int i = 0; i < 7; ++i)
        store.setValue(latin(kTopics[i].preferenceKey), _topics[i]);
}

QCoro::Task<> EmailNotificationSettingsService::updatePreference(EmailPreferenceChange change)
{
    // Every push carries all the switches: after a failed read they would be defaults sent over
    // the user's record.
    if (_readFailure)
        throw AppError(*_readFailure);
    // Must be in the order of kTopics, since the loop below matches the two by index. An empty
    // entry leaves its switch untouched.
    const std::optional<bool> given[7] = {change.videoRenderReady,   change.socialPostPublished, change.socialPostFailed,
                                          change.tokenExpiringAlert, change.weeklyGrowthDigest,  change.workspaceInvites,
                                          change.productUpdatesAndTips};
    for (int i = 0; i < 7; ++i) {
        if (given[i])
            _topics[i] = *given[i];
    }
    // Raised before the first suspension, so a sync waiting for its answer sees that its record is
    // out of date.
    ++_changes;
    Q_EMIT changed();
    try {
        // The values go first and the mark second, both before the push. If the push then fails or
        // the program ends, the next sync finds the mark and sends the stored switches. If storing
        // throws, the change stays in memory only and nothing is pushed.
        storeAll();
        Preferences::instance().setValue(latin(kPushPendingKey), true);
    } catch (const std::exception &error) {
        logLine(u"Save local error: "_s, error);
        co_return;
    }
    co_await _pushToBackend();
}

QJsonObject EmailNotificationSettingsService::backendRecord() const
{
    QJsonObject record;
    for (int i = 0; i < 7; ++i) {
        // This member has no switch and is sent as true with each record, next to the seven
        // topics.
        if (i == 6)
            record.insert(u"security_alerts"_s, true);
        record.insert(latin(kTopics[i].backendMember), _topics[i]);
    }
    return record;
}

// Sends all the switches and logs a failure instead of raising it; callers that need the outcome
// look at the pending mark afterwards.
QCoro::Task<> EmailNotificationSettingsService::_pushToBackend()
{
    try {
        const std::optional<Caller> who = co_await caller();
        // Without a user and token nothing is sent and the mark stays set, so the change waits for
        // a later sync.
        if (who) {
            // The body is built after the wait for the token, so it carries the switches as they
            // are at the moment of sending.
            const backend_request::Request request{.method = "POST",
                                                   .path = u"/api/user/email-preferences"_s,
                                                   .body = backendRecord(),
                                                   .givenToken = who->token,
                                                   .headers = backend_request::HeaderSet::Plain,
                                                   .timeout = pushTimeout};
            const backend_request::Answer answer = co_await backend_request::send(request);
            // Any 2xx answer clears the mark, 204 as well as 200. A 500 is only logged and leaves
            // the mark for the next sync.
            if (answer.status >= 200 && answer.status < 300)
                Preferences::instance().setValue(latin(kPushPendingKey), false);
            else
                logLine(u"Push error: "_s, AppError(u"HTTP %1"_s.arg(answer.status)));
        }
    } catch (const std::exception &error) {
        logLine(u"Push error: "_s, error);
    }
    Q_EMIT changed();
}

QCoro::Task<QJsonObject> EmailNotificationSettingsService::sendSample(Sample sample)
{
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    // Passing this check also proves that identity is not null, as user stays empty without it;
    // the token call below relies on that.
    if (!user || user->email.isEmpty())
        throw AppError(u"Please sign in to send a test email."_s);
    const QString token = co_await identity->idToken();
    const QString name = user->displayName;
    QString path;
    QString failure;
    QJsonObject body;
    // Each case fills the path, the start of the error text and the body; the request after the
    // switch is common to all. Apart from the user's address and name and the links, the contents
    // are fixed sample values.
    switch (sample) {
    case Sample::brandVoice:
        path = u"/send-brand-voice-trained"_s;
        failure = u"Failed to send test brand voice email: "_s;
        body = {{u"email"_s, user->email}, {u"name"_s, orFallback(name, u"Creator"_s)},
                {u"persona_name"_s, u"My Tech Founder Persona"_s}, {u"document_count"_s, 3}};
        break;
    case Sample::workspaceInvite:
        path = u"/send-workspace-invite"_s;
        failure = u"Failed to send test workspace invite: "_s;
        // Resolving "/workspaces" against the sign-in address keeps its scheme and host and
        // replaces its path, so the link follows the configured host.
        body = {{u"recipient_email"_s, user->email}, {u"inviter_name"_s, orFallback(name, u"Studio Admin"_s)},
                {u"workspace_name"_s, u"Viral Growth Lab"_s}, {u"role"_s, u"Editor"_s},
                {u"invite_link"_s, QUrl(ApiConfig::hostedSignInUrl()).resolved(QUrl(u"/workspaces"_s)).toString()}};
        break;
    case Sample::tokenExpiring:
        path = u"/send-channel-token-expiring"_s;
        failure = u"Failed to send test token expiring email: "_s;
        body = {{u"email"_s, user->email}, {u"name"_s, orFallback(name, u"Creator"_s)},
                {u"platform"_s, u"YouTube Channel"_s}, {u"days_remaining"_s, 3}};
        break;
    case Sample::videoReady:
        path = u"/send-video-export-download"_s;
        failure = u"Failed to send test video export email: "_s;
        body = {{u"email"_s, user->email}, {u"name"_s, orFallback(name, u"Creator"_s)},
                {u"video_title"_s, u"Batch Viral Short #104 - 10 AI Secrets"_s}, {u"download_url"_s, ApiConfig::downloadUrl()},
                {u"resolution"_s, u"1080x1920 (9:16 HD)"_s}, {u"file_size"_s, u"38.4 MB"_s}};
        break;
    case Sample::weeklyDigest:
        path = u"/send-weekly-digest"_s;
        failure = u"Failed to send test weekly digest: "_s;
        body = {{u"email"_s, user->email}, {u"name"_s, orFallback(name, u"Creator"_s)}, {u"total_views"_s, 24890},
                {u"videos_published"_s, 6}, {u"hours_saved"_s, 22.4},
                {u"top_hook"_s, u"How I gained 50k followers using AI batch scheduling..."_s}};
        break;
    }
    const backend_request::Request request{
        .method = "POST", .path = path, .body = body, .givenToken = token, .headers = backend_request::HeaderSet::Plain};
    const backend_request::Answer answer = co_await backend_request::send(request);
    // Anything below 400 counts as sent. From 400 up, the answer's text is appended to the case's
    // own message.
    if (answer.status >= 400)
        throw AppError(failure + answer.text());
    co_return answer.objectOrEmpty();
}

// Sample is private to the class, so these wrappers are the way for outside code to choose one.
QCoro::Task<QJsonObject> EmailNotificationSettingsService::sendTestBrandVoiceEmail() { return sendSample(Sample::brandVoice); }
QCoro::Task<QJsonObject> EmailNotificationSettingsService::sendTestWorkspaceInvite() { return sendSample(Sample::workspaceInvite); }
QCoro::Task<QJsonObject> EmailNotificationSettingsService::sendTestTokenExpiringAlert() { return sendSample(Sample::tokenExpiring); }
QCoro::Task<QJsonObject> EmailNotificationSettingsService::sendTestVideoReadyEmail() { return sendSample(Sample::videoReady); }
QCoro::Task<QJsonObject> EmailNotificationSettingsService::sendTestWeeklyDigest() { return sendSample(Sample::weeklyDigest); }

// Resets memory only: stored preferences, including the pending mark, stay. _changes is kept too,
// as it is only compared with an earlier value of itself.
void EmailNotificationSettingsService::resetForTesting()
{
    for (int i = 0; i < 7; ++i)
        _topics[i] = kTopics[i].fallback;
    _loaded = false;
    _reading = false;
    _readFailure.reset();
}
