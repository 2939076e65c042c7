#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace ergonomics_keys {
inline constexpr char reducedMotion[] = "vantrelai_ergonomics_reduced_motion";
inline constexpr char compactGrid[] = "vantrelai_ergonomics_compact_grid";
inline constexpr char autoScroll[] = "vantrelai_ergonomics_auto_scroll";
inline constexpr char soundEffects[] = "vantrelai_ergonomics_sound_effects";
inline constexpr char hapticFeedback[] = "vantrelai_ergonomics_haptic_feedback";
} // namespace ergonomics_keys

// The signals that the feedback operations can give.
enum class FeedbackSignal { selectionClick, lightImpact, mediumImpact, heavyImpact, clickSound, alertSound };

// Where the signals go. Haptics do nothing on a desktop; the sounds play through QtMultimedia
// when an audio device exists. Tests install a recorder instead.
class FeedbackPlatform {
public:
    virtual ~FeedbackPlatform() = default;
    virtual void play(FeedbackSignal signal) = 0;
};

// Five interface switches of this installation and the short feedback signals of controls.
class StudioErgonomicsService final : public QObject {
    Q_OBJECT
public:
    static StudioErgonomicsService &instance();

    // Reads the five switches once per run; never fails.
    QCoro::Task<> ensureLoaded();
    bool loaded() const { return _loaded; }

    bool reducedMotion() const { return _reducedMotion; }
    bool compactAssetGrid() const { return _compactAssetGrid; }
    bool autoScrollOutput() const { return _autoScrollOutput; }
    bool uiSoundEffects() const { return _uiSoundEffects; }
    bool hapticFeedback() const { return _hapticFeedback; }

    // Set, notify, then write; a failed write raises AppError and the value stays in memory.
    void setReducedMotion(bool on);
    void setCompactAssetGrid(bool on);
    void setAutoScrollOutput(bool on);
    void setUiSoundEffects(bool on);
    void setHapticFeedback(bool on);

    void feedbackTap();
    void feedbackSelection();
    void feedbackLight();
    void feedbackCopy();
    void feedbackSuccess();
    void feedbackError();

    // Replaces the platform (tests record the signals); nullptr restores the default one.
    void setPlatform(std::unique_ptr<FeedbackPlatform> platform);
    FeedbackPlatform &platform();
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    StudioErgonomicsService();
    void give(FeedbackSignal signal);
    void setSwitch(bool &field, bool on, const char *key);

    bool _loaded = false;
    bool _reducedMotion = false;
    bool _compactAssetGrid = false;
    bool _autoScrollOutput = true;
    bool _uiSoundEffects = true;
    bool _hapticFeedback = true;
    std::unique_ptr<FeedbackPlatform> _platform;
};

namespace desktop_bus {
class Notifier;
}

// Signals the end of a long generation: the alert sound and the success signal, and a desktop
// notification while the studio's window is hidden or behind others, which brings it back.
class GenerationNotificationService final {
public:
    static GenerationNotificationService &instance();
    void notifyGenerationComplete();

    // Sends the desktop notifications over this bus connection instead of the session bus.
    void useBusForTesting(const QString &busName);

private:
    desktop_bus::Notifier &notifier();

    std::unique_ptr<desktop_bus::Notifier> _notifier;
};

namespace GenerationNotificationPlatform {
// The completion chime; failures of the platform are ignored.
void playCompletionChime();
} // namespace GenerationNotificationPlatform
