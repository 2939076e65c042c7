#pragma once

// The stand-in engine's state, for the window tests.

#include <string>
#include <vector>

namespace stub_engine {

struct State {
    unsigned dpiOverride = 0;          // 0: the monitor's own
    bool failControllers = false;      // a controller without engine and view
    int controllersReleased = 0;
    int fontReloads = 0;
    int framesDrawn = 0;
    std::vector<std::string> pluginsRegistered;
};

State &state();

} // namespace stub_engine
