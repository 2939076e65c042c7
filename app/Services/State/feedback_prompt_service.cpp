/*
 * Decides when the feedback prompt shows, from counters kept in the preference store and mirrored
 * in one process-wide state. Each finished generation raises the counters and may switch on a
 * notifier that the interface listens to; sharing or dismissing switches it off and restarts the
 * count. Storage and network errors are logged or swallowed, so feedback cannot disturb the work
 * that triggered it.
 */
#include "Services/State/feedback_prompt_service.h"

#include "Services/Backend/backend_request.h"
#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "engine/engine.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonObject>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The copy in memory of what is stored, plus whether it was read. The total number of generations
// is not held here; recordGeneration reads it from the store each time.
struct State {
    bool optedOut = false;
    bool hasShared = false;
    int sinceLastPrompt = 0;
    bool initialised = false;
};

State &state()
{
    static State held;
    return held;
}

QString describe(const std::exception &error) { return QString::fromUtf8(error.what()); }

// Stores a value and ignores a failure, as every answer of the prompt does.
void storeQuietly(const QString &key, const QVariant &value)
{
    try {
        Preferences::instance().setValue(key, value);
    } catch (const std::exception &) {
    }
}

} // namespace

void FlagNotifier::setValue(bool value)
{
    // An equal value ends here, so listeners hear only real changes. The new value is in place
    // before the signal, so a listener that calls value() gets it.
    if (_value == value)
        return;
    _value = value;
    Q_EMIT valueChanged(value);
}

FlagNotifier &FeedbackPromptService::shouldShowNotifier()
{
    static FlagNotifier *notifier = new FlagNotifier;   // lives for the process
    return *notifier;
}

bool FeedbackPromptService::isInitialised() { return state().initialised; }
int FeedbackPromptService::sinceLastPrompt() { return state().sinceLastPrompt; }

QCoro::Task<> FeedbackPromptService::init()
{
    State &s = state();
    if (s.initialised)
        co_return;
    try {
        const Preferences &store = Preferences::instance();
        // Thrown only to reach the catch below. initialised then stays false, so the next call
        // tries to read again.
        if (!store.isReadable())
            throw AppError(u"the preference store cannot be read"_s);
        s.optedOut = store.boolValue(optedOutKey, false);
        s.hasShared = store.boolValue(hasSharedKey, false);
        s.sinceLastPrompt = store.intValue(sinceLastPromptKey, 0);
        s.initialised = true;
        if (s.optedOut || s.hasShared)
            shouldShowNotifier().setValue(false);
    } catch (const std::exception &error) {
        qCWarning(lcStorage).noquote() << u"Feedback prompt state not loaded (non-fatal): "_s + describe(error);
    }
}

QCoro::Task<> FeedbackPromptService::recordGeneration()
{
    State &s = state();
    // If loading fails, counting goes on with the values in memory, which are the defaults in a
    // fresh run.
    if (!s.initialised)
        co_await init();
    if (s.optedOut || s.hasShared)
        co_return;
    try {
        Preferences &store = Preferences::instance();
        const int total = store.intValue(generationCountKey, 0) + 1;
        ++s.sinceLastPrompt;
        store.setValue(generationCountKey, total);
        store.setValue(sinceLastPromptKey, s.sinceLastPrompt);
        // Tests for equality, so the e-mail goes out when the total reaches exactly 3 and not on
        // later generations. It is not awaited and catches its own errors, so the prompt does not
        // wait for it.
        if (total == feedbackEmailAt)
            _dispatchFeedbackEmail();
        // Generation 1 shows the prompt. If it is dismissed, the count restarts at 0, generations
        // 2 to 6 bring it to 5, and the prompt shows again at the sixth. An unanswered prompt lets
        // the count run past 5, which is why the test is >= and not ==.
        if (total == 1 || s.sinceLastPrompt >= promptEvery)
            shouldShowNotifier().setValue(true);
    } catch (const std::exception &error) {
        qCWarning(lcStorage).noquote() << u"Feedback prompt: generation not recorded (non-fatal): "_s + describe(error);
    }
}

QCoro::Task<> FeedbackPromptService::markShared()
{
    State &s = state();
    shouldShowNotifier().setValue(false);
    // Set in memory as well as in the store, so the user is not asked again in this run even if
    // storing fails.
    s.hasShared = true;
    s.sinceLastPrompt = 0;
    storeQuietly(hasSharedKey, true);
    storeQuietly(sinceLastPromptKey, 0);
    co_return;
}

QCoro::Task<> FeedbackPromptService::dismiss(bool optOut)
{
    State &s = state();
    shouldShowNotifier().setValue(false);
    s.sinceLastPrompt = 0;
    storeQuietly(sinceLastPromptKey, 0);
    // Without the opt-out only the count restarts, and the prompt returns after five more
    // generations.
    if (optOut) {
        s.optedOut = true;
        storeQuietly(optedOutKey, true);
    }
    co_return;
}

QCoro::Task<> FeedbackPromptService::_dispatchFeedbackEmail()
{
    try {
        auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
        const auto user = identity ? identity->currentUser() : std::nullopt;
        if (!user || user->email.isEmpty())
            co_return;
        const QJsonObject body{
            {u"email"_s, user->email},
            {u"name"_s, user->displayName.isEmpty() ? u"Creator"_s : user->displayName},
            {u"feature_used"_s, u"Vantrel AI"_s},
        };
        const backend_request::Request request{
            .method = "POST", .path = u"/send-feedback-email"_s, .body = body, .headers = backend_request::HeaderSet::Plain};
        // The answer is not looked at, so an error status changes nothing here.
        co_await backend_request::send(request);
    } catch (const std::exception &) {
        // the e-mail is a courtesy; the cadence goes on without it
    }
}

void FeedbackPromptService::resetForTesting()
{
    // The stored values stay, and as initialised is false again the next init reads them back.
    state() = State{};
    shouldShowNotifier().setValue(false);
}
