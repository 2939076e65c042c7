/*
 * Holds one process-wide object whose setters store what they are given; later reads and feedback
 * signals use the latest value.
 */
#include "UI/kit_settings.h"

KitSettings &KitSettings::instance()
{
    static KitSettings *settings = new KitSettings;   // lives for the process
    return *settings;
}

void KitSettings::setReducedMotion(bool on)
{
    if (on == _reducedMotion)
        return;
    // Stored before the signal goes out, so a slot calling reducedMotion() reads the new value.
    _reducedMotion = on;
    Q_EMIT reducedMotionChanged(on);
}

void KitSettings::feedback(KitFeedback signal) const
{
    if (_feedback)
        _feedback(signal);
}

void KitSettings::setFeedbackHandler(std::function<void(KitFeedback)> handler)
{
    _feedback = std::move(handler);
}
