#include "native_plugins.h"

#include "engine/engine.h"

void RegisterNativePlugins(engine::Engine &engine)
{
    Q_UNUSED(engine);
}
