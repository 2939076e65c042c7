/*
 * Keeps one registrar per plugin name for the whole process, each owning the facility published to
 * it. Lookups by type walk the registrars in creation order, so the earliest match wins.
 */
#include "engine/engine.h"

namespace engine {

Facility::~Facility() = default;

FacilityUnavailable::FacilityUnavailable(const QString &facility)
    : std::runtime_error(QString(facility + QStringLiteral(" is not available")).toStdString())
    , _facility(facility)
{
}

PluginRegistrar::PluginRegistrar(QString pluginName)
    : _pluginName(std::move(pluginName))
{
}

PluginRegistrar::~PluginRegistrar() = default;

void PluginRegistrar::publish(std::unique_ptr<Facility> facility)
{
    // Publishing again destroys the previous facility.
    _facility = std::move(facility);
}

Engine &Engine::instance()
{
    static Engine engine;
    return engine;
}

PluginRegistrar &Engine::registrarForPlugin(const QString &pluginName)
{
    for (const auto &registrar : _registrars) {
        if (registrar->pluginName() == pluginName)
            return *registrar;
    }
    // Held by pointer, so references handed out earlier survive the vector's growth, though not a
    // reset.
    return *_registrars.emplace_back(std::make_unique<PluginRegistrar>(pluginName));
}

QStringList Engine::pluginNames() const
{
    QStringList names;
    for (const auto &registrar : _registrars)
        names << registrar->pluginName();
    return names;
}

void Engine::reset()
{
    _registrars.clear();
}

} // namespace engine
