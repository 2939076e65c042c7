/*
 * Holds interface switches in memory, backed by preferences, and turns events in the interface
 * into feedback signals that the switches allow. A setter changes the field, announces it and then
 * writes it, while the feedback operations pass their signal through give() to a replaceable
 * platform. When a generation ends, the notification service reads the same switches, plays
 * through the same platform, and adds a desktop notification if the application is not active.
 */
#include "Services/State/studio_ergonomics_service.h"

#include "Platform/desktop_bus.h"
#include "Platform/media_backend.h"
#include "Services/Storage/preferences.h"
#include "engine/log.h"

#include <QDebug>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The studio's main window, restored and over the others.
void bringStudioToFront()
{
    // Acts on the first top-level window whose type is exactly Qt::Window, then stops; dialogs,
    // popups and tool windows have other types and are passed over.
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->type() != Qt::Window)
            continue;
        // Clearing only the minimized bit keeps a maximized or full-screen window in that state
        // when it comes back.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
        return;
    }
}

// Plays the bundled click and chime. Haptic signals have no desktop equivalent.
class DesktopFeedbackPlatform final : public FeedbackPlatform {
public:
    void play(FeedbackSignal signal) override
    {
        switch (signal) {
        case FeedbackSignal::clickSound: playSound(_click, u"qrc:/sounds/click.wav"_s, 0.45); break;
        case FeedbackSignal::alertSound: playSound(_chime, u"qrc:/sounds/chime.wav"_s, 0.6); break;
        default: break;   // haptics: nothing to do on a desktop
        }
    }

private:
    void playSound(std::unique_ptr<media::SoundEffect> &effect, const QString &url, double volume)
    {
        try {
            // No audio device (a server, a test run): no sound and no error.
            if (!media::hasAudioOutput())
                return;
            // The effect is created at its first play and reused, so source and volume are set
            // once. The device check comes first, so without audio output nothing is created and a
            // later call can still succeed.
            if (!effect) {
                effect.reset(media::createSoundEffect());
                effect->setSource(QUrl(url));
                effect->setVolume(volume);
            }
            effect->play();
        } catch (...) {
        }
    }

    std::unique_ptr<media::SoundEffect> _click;
    std::unique_ptr<media::SoundEffect> _chime;
};

} // namespace

StudioErgonomicsService::StudioErgonomicsService()
    : _platform(std::make_unique<DesktopFeedbackPlatform>())
{
}

StudioErgonomicsService &StudioErgonomicsService::instance()
{
    static StudioErgonomicsService *service = new StudioErgonomicsService;   // lives for the process
    return *service;
}

QCoro::Task<> StudioErgonomicsService::ensureLoaded()
{
    if (_loaded)
        co_return;
    // Unreadable preferences leave the fields as they are, and an exception partway keeps the
    // switches read so far. Either way _loaded becomes true below, so the read is not tried again
    // and callers can go on with the defaults.
    try {
        const Preferences &prefs = Preferences::instance();
        if (prefs.isReadable()) {
            _reducedMotion = prefs.boolValue(QString::fromLatin1(ergonomics_keys::reducedMotion), false);
            _compactAssetGrid = prefs.boolValue(QString::fromLatin1(ergonomics_keys::compactGrid), false);
            _autoScrollOutput = prefs.boolValue(QString::fromLatin1(ergonomics_keys::autoScroll), true);
            _uiSoundEffects = prefs.boolValue(QString::fromLatin1(ergonomics_keys::soundEffects), true);
            _hapticFeedback = prefs.boolValue(QString::fromLatin1(ergonomics_keys::hapticFeedback), true);
        }
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << u"Ergonomics settings not loaded: "_s + QString::fromUtf8(e.what());
    }
    _loaded = true;
    Q_EMIT changed();
}

// The field is assigned before the signal so that a slot calling the getter already sees the new
// value. The signal is sent even if the value did not change.
void StudioErgonomicsService::setSwitch(bool &field, bool on, const char *key)
{
    field = on;
    Q_EMIT changed();
    Preferences::instance().setValue(QString::fromLatin1(key), on);
}

void StudioErgonomicsService::setReducedMotion(bool on) { setSwitch(_reducedMotion, on, ergonomics_keys::reducedMotion); }
void StudioErgonomicsService::setCompactAssetGrid(bool on) { setSwitch(_compactAssetGrid, on, ergonomics_keys::compactGrid); }
void StudioErgonomicsService::setAutoScrollOutput(bool on) { setSwitch(_autoScrollOutput, on, ergonomics_keys::autoScroll); }
void StudioErgonomicsService::setUiSoundEffects(bool on) { setSwitch(_uiSoundEffects, on, ergonomics_keys::soundEffects); }
void StudioErgonomicsService::setHapticFeedback(bool on) { setSwitch(_hapticFeedback, on, ergonomics_keys::hapticFeedback); }

void StudioErgonomicsService::give(FeedbackSignal signal)
{
    try {
        platform().play(signal);
    } catch (...) {
        // A platform failure never reaches the caller.
    }
}

// Tap and selection give the same signal, as do light and copy; the separate names only tell the
// callers' intentions apart.
void StudioErgonomicsService::feedbackTap() { if (_hapticFeedback) give(FeedbackSignal::selectionClick); }
void StudioErgonomicsService::feedbackSelection() { if (_hapticFeedback) give(FeedbackSignal::selectionClick); }
void StudioErgonomicsService::feedbackLight() { if (_hapticFeedback) give(FeedbackSignal::lightImpact); }
void StudioErgonomicsService::feedbackCopy() { if (_hapticFeedback) give(FeedbackSignal::lightImpact); }
void StudioErgonomicsService::feedbackError() { if (_hapticFeedback) give(FeedbackSignal::heavyImpact); }

// The two switches are tested independently: with haptics off and sounds on, only the click is
// given.
void StudioErgonomicsService::feedbackSuccess()
{
    if (_hapticFeedback)
        give(FeedbackSignal::mediumImpact);
    if (_uiSoundEffects)
        give(FeedbackSignal::clickSound);
}

void StudioErgonomicsService::setPlatform(std::unique_ptr<FeedbackPlatform> platform)
{
    // A null argument falls back to the default, so _platform is never left null; platform()
    // dereferences it without a check.
    _platform = platform ? std::move(platform) : std::make_unique<DesktopFeedbackPlatform>();
}

FeedbackPlatform &StudioErgonomicsService::platform()
{
    return *_platform;
}

// Clearing _loaded makes the next ensureLoaded() read the preferences again. A platform installed
// with setPlatform() stays in place.
void StudioErgonomicsService::resetForTesting()
{
    _loaded = false;
    _reducedMotion = false;
    _compactAssetGrid = false;
    _autoScrollOutput = true;
    _uiSoundEffects = true;
    _hapticFeedback = true;
    // Whatever follows the switches drops the values of the last case too.
    Q_EMIT changed();
}

GenerationNotificationService &GenerationNotificationService::instance()
{
    static GenerationNotificationService service;
    return service;
}

// With both switches on, the platform receives alertSound, then mediumImpact and clickSound from
// feedbackSuccess(). With haptics off it receives alertSound alone, and with sounds off
// mediumImpact alone. The desktop notification depends on neither switch, only on the application
// state.
void GenerationNotificationService::notifyGenerationComplete()
{
    auto &ergonomics = StudioErgonomicsService::instance();
    if (ergonomics.uiSoundEffects())
        GenerationNotificationPlatform::playCompletionChime();
    if (ergonomics.hapticFeedback())
        ergonomics.feedbackSuccess();
    // The page that shows the result is the one the user left: opening it is showing the window.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        notifier().notify(u"Generation complete"_s, u"Your result is ready."_s, u"Open"_s, &bringStudioToFront);
}

void GenerationNotificationService::useBusForTesting(const QString &busName)
{
    _notifier = std::make_unique<desktop_bus::Notifier>(busName);
}

desktop_bus::Notifier &GenerationNotificationService::notifier()
{
    // Created at the first notification, unless useBusForTesting() has already supplied one, which
    // is then kept.
    if (!_notifier)
        _notifier = std::make_unique<desktop_bus::Notifier>();
    return *_notifier;
}

namespace GenerationNotificationPlatform {

// Tests no switch itself; notifyGenerationComplete() checks the sound switch before calling.
void playCompletionChime()
{
    try {
        StudioErgonomicsService::instance().platform().play(FeedbackSignal::alertSound);
    } catch (...) {
    }
}

} // namespace GenerationNotificationPlatform
