#include "firebase_core_plugin.h"

QCoro::Task<> FirebaseCorePlugin::initializeApp(engine::FirebaseOptions options)
{
    // Like the default app of the SDK: a second initialisation finds the app already made.
    if (!_options)
        _options = std::move(options);
    co_return;
}

bool FirebaseCorePlugin::isInitialized() const
{
    return _options.has_value();
}

engine::FirebaseOptions FirebaseCorePlugin::options() const
{
    return _options.value_or(engine::FirebaseOptions{});
}
