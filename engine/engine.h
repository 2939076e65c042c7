#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class QWidget;

namespace engine {

// One native facility, answered by a plugin. Interfaces derive from it so that the app can
// find an implementation by type.
class Facility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Facility() override;
};

// Raised by a facility that this platform does not provide, and by a lookup that finds none.
class FacilityUnavailable : public std::runtime_error {
public:
    explicit FacilityUnavailable(const QString &facility);
    QString facility() const { return _facility; }
private:
    QString _facility;
};

// What a plugin receives when it is registered: the place to publish its facility.
class PluginRegistrar {
public:
    explicit PluginRegistrar(QString pluginName);
    ~PluginRegistrar();
    PluginRegistrar(const PluginRegistrar &) = delete;
    PluginRegistrar &operator=(const PluginRegistrar &) = delete;

    const QString &pluginName() const { return _pluginName; }
    void publish(std::unique_ptr<Facility> facility);
    Facility *facility() const { return _facility.get(); }

private:
    QString _pluginName;
    std::unique_ptr<Facility> _facility;
};

// Where the app puts its root view: the host's main window.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual QWidget *window() const = 0;
    virtual void setRootView(QWidget *view) = 0;   // takes ownership
};

// The process-wide engine: the plugin registrars in the order the host asked for them.
class Engine {
public:
    static Engine &instance();

    // The registrar of a plugin, created on the first request for its name.
    PluginRegistrar &registrarForPlugin(const QString &pluginName);
    QStringList pluginNames() const;

    template<typename T>
    T *find() const
    {
        for (const auto &registrar : _registrars) {
            if (auto *found = qobject_cast<T *>(registrar->facility()))
                return found;
        }
        return nullptr;
    }

    // Forgets every plugin; tests start each case from an empty engine.
    void reset();

private:
    Engine() = default;
    std::vector<std::unique_ptr<PluginRegistrar>> _registrars;
};

// The registered facility of type T; raises FacilityUnavailable when no plugin answers it.
template<typename T>
T &facility()
{
    if (auto *found = Engine::instance().find<T>())
        return *found;
    throw FacilityUnavailable(QString::fromLatin1(T::staticMetaObject.className()));
}

// The name under which data/app.so exports its entry.
inline constexpr char appEntrySymbol[] = "vantrel_app_entry";
using AppEntry = void (*)(AppHost *host, const QStringList *arguments);
// And the registering of the fonts it carries, which the host runs on its font thread once the
// system's fonts are listed, before the entry; the entry registers any it finds missing.
inline constexpr char appFontsEntrySymbol[] = "vantrel_app_fonts_entry";
using AppFontsEntry = void (*)();

} // namespace engine
