#pragma once

#include <QObject>

#include <functional>

// The short signals a kit control gives when it is used.
enum class KitFeedback { tap, light, success, error };

// What the kit follows of the user's interface settings: the reduced-motion switch, under which
// its animations end at once, and where its feedback signals go. The settings themselves live
// above the kit, which is told of them from there; until then motion is on and the signals go
// nowhere.
class KitSettings final : public QObject {
    Q_OBJECT
public:
    static KitSettings &instance();

    bool reducedMotion() const { return _reducedMotion; }
    // Notifies only when the value changes.
    void setReducedMotion(bool on);

    // Hands the signal to the installed handler; does nothing without one.
    void feedback(KitFeedback signal) const;
    // An empty handler stops the signals.
    void setFeedbackHandler(std::function<void(KitFeedback)> handler);

Q_SIGNALS:
    void reducedMotionChanged(bool on);

private:
    KitSettings() = default;

    bool _reducedMotion = false;
    std::function<void(KitFeedback)> _feedback;
};
