#pragma once

// The studio's few words with the desktop over the session bus: the colour scheme the user
// chose (the desktop portal's appearance setting) and desktop notifications. Each takes the
// name of a bus connection so that tests can point it at a private bus.

#include <QObject>

#include <functional>
#include <map>
#include <optional>

namespace desktop_bus {

// The session bus's connection name, as QDBusConnection knows it.
QString sessionBusName();

enum class ColorScheme { noPreference, dark, light };

// The portal's org.freedesktop.appearance color-scheme value: 1 prefers dark, 2 light, anything
// else states no preference.
ColorScheme colorSchemeOf(uint portalValue);

// Follows the desktop's colour scheme: asks the portal once, then listens for its changes.
// Without a portal (or a bus) the scheme stays unknown and nothing is emitted.
class ColorSchemeWatcher final : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemeWatcher(const QString &busName = sessionBusName(), QObject *parent = nullptr);

    // The last scheme the portal stated; empty until it answers.
    std::optional<ColorScheme> scheme() const { return _scheme; }

Q_SIGNALS:
    void changed(desktop_bus::ColorScheme scheme);

private:
    void take(const QVariant &value);

    QString _busName;
    std::optional<ColorScheme> _scheme;
};

// Desktop notifications (org.freedesktop.Notifications) with one action each. Without a
// notification service, notify() does nothing.
class Notifier final : public QObject {
    Q_OBJECT
public:
    explicit Notifier(const QString &busName = sessionBusName(), QObject *parent = nullptr);

    // Shows the notification; activated() runs when the user clicks it or its action.
    void notify(const QString &summary, const QString &body, const QString &actionLabel,
                std::function<void()> activated);

private:
    void actionInvoked(uint id, const QString &actionKey);

    QString _busName;
    std::map<uint, std::function<void()>> _pending;
};

} // namespace desktop_bus
