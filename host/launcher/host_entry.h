#pragma once

#include <thread>

// What the launcher calls in the host library: the studio's main. fontConfiguration reads the
// system's font configuration (FcInit) when the launcher started it; the host starts it
// itself when it did not.
extern "C" {
inline constexpr char kHostMainSymbol[] = "vantrel_host_main";
using HostMain = int (*)(int argc, char **argv, std::jthread *fontConfiguration);
}
