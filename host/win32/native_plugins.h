#pragma once

#include "ui_engine.h"

// Registers the host's nine native plugins with the engine, in their fixed order.
void RegisterNativePlugins(ui_engine::Engine *engine);

// Each plugin's registration entry, provided by its library beside the program (the two
// identity entries are the host's own).
extern "C" {
void DeepLinksPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void ConnectivityPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void FileSelectorPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void IdentityPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void FirebaseCorePluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void SecureStoragePluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void GallerySaverPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void SpeechRecognitionPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
void UrlLauncherPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *registrar);
}
