#pragma once

namespace engine { class Engine; }

// Registers the host's nine native plugins with the engine, in their fixed order.
void RegisterNativePlugins(engine::Engine &engine);
