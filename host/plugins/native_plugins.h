#pragma once

#include <QStringList>

namespace engine { class Engine; }

// Registers the host's nine native plugins with the engine, in their fixed order: deep links,
// connectivity, file selection, identity, Firebase core, secure storage, gallery saving,
// speech recognition, URL launching. Each publishes its facility under its own name.
void RegisterNativePlugins(engine::Engine &engine);

// The plugins' registrar names, in registration order.
QStringList nativePluginNames();
