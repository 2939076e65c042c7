/*
 * Creates the host's plugins and hands each to the engine under the name its class declares. The
 * plugin names are also given as a list, without creating any plugin. Identity depends on secure
 * storage but is registered before it, so those two are built ahead of the first registration.
 */
#include "native_plugins.h"

#include "connectivity_plugin.h"
#include "deep_links_plugin.h"
#include "file_selector_plugin.h"
#include "firebase_core_plugin.h"
#include "gallery_saver_plugin.h"
#include "identity_plugin.h"
#include "secure_storage_plugin.h"
#include "speech_recognition_plugin.h"
#include "url_launcher_plugin.h"

#include "engine/engine.h"

namespace {

// The plugin's type is deduced from the pointer, so the name comes from the concrete class, which
// must declare kPluginName. Ownership passes to publish().
template<typename Plugin>
void registerPlugin(engine::Engine &engine, std::unique_ptr<Plugin> plugin)
{
    engine.registrarForPlugin(QString::fromLatin1(Plugin::kPluginName)).publish(std::move(plugin));
}

} // namespace

// This order is kept by hand to match the calls in RegisterNativePlugins; a plugin added or moved
// there has to change here too.
QStringList nativePluginNames()
{
    return {
        QString::fromLatin1(DeepLinksPlugin::kPluginName),
        QString::fromLatin1(ConnectivityPlugin::kPluginName),
        QString::fromLatin1(FileSelectorPlugin::kPluginName),
        QString::fromLatin1(IdentityPlugin::kPluginName),
        QString::fromLatin1(FirebaseCorePlugin::kPluginName),
        QString::fromLatin1(SecureStoragePlugin::kPluginName),
        QString::fromLatin1(GallerySaverPlugin::kPluginName),
        QString::fromLatin1(SpeechRecognitionPlugin::kPluginName),
        QString::fromLatin1(UrlLauncherPlugin::kPluginName),
    };
}

void RegisterNativePlugins(engine::Engine &engine)
{
    // The identity client keeps its session in the secure store, which is registered after
    // it; make every plugin first, then register them in the fixed order.
    auto secureStorage = std::make_unique<SecureStoragePlugin>();
    // The pointer is taken before secureStorage is moved from below, after which get() would give
    // null. The move hands over the plugin without changing its address.
    auto identity = std::make_unique<IdentityPlugin>(secureStorage.get());
    identity->setSessionNote(IdentityPlugin::settingsNote());

    registerPlugin(engine, std::make_unique<DeepLinksPlugin>());
    registerPlugin(engine, std::make_unique<ConnectivityPlugin>());
    registerPlugin(engine, std::make_unique<FileSelectorPlugin>());
    registerPlugin(engine, std::move(identity));
    registerPlugin(engine, std::make_unique<FirebaseCorePlugin>());
    registerPlugin(engine, std::move(secureStorage));
    registerPlugin(engine, std::make_unique<GallerySaverPlugin>());
    registerPlugin(engine, std::make_unique<SpeechRecognitionPlugin>());
    registerPlugin(engine, std::make_unique<UrlLauncherPlugin>());
}
