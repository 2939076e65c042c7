/*
 * Registers a fixed table of native plugins with the engine, handing each entry function the
 * registrar that the engine gives out for its name.
 */
#include "native_plugins.h"

namespace {

struct PluginEntry {
    const char *name;
    void (*registerWith)(ui_engine::PluginRegistrar *);
};

// The names are the Linux host's, so the app finds each facility under one name everywhere.
constexpr PluginEntry kPlugins[] = {
    {"deep_links", DeepLinksPluginRegisterWithRegistrar},
    {"connectivity", ConnectivityPluginRegisterWithRegistrar},
    {"file_selector", FileSelectorPluginRegisterWithRegistrar},
    {"identity", IdentityPluginRegisterWithRegistrar},
    {"firebase_core", FirebaseCorePluginRegisterWithRegistrar},
    {"secure_storage", SecureStoragePluginRegisterWithRegistrar},
    {"gallery_saver", GallerySaverPluginRegisterWithRegistrar},
    {"speech_recognition", SpeechRecognitionPluginRegisterWithRegistrar},
    {"url_launcher", UrlLauncherPluginRegisterWithRegistrar},
};

} // namespace

void RegisterNativePlugins(ui_engine::Engine *engine)
{
    // Table order is registration order. The name goes only to the engine, so a further plugin
    // needs a row above and a declaration in the header.
    for (const PluginEntry &plugin : kPlugins)
        plugin.registerWith(ui_engine::GetRegistrarForPlugin(engine, plugin.name));
}
