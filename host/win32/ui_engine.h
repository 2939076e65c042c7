#pragma once

// What the host needs of the UI engine's Windows library. The library itself lies outside the
// host; the cross build links a stand-in (stub_engine.cpp) that hosts a plain child window.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the engine is started from: the folder of the app library, its ICU data and assets.
struct EngineProject {
    explicit EngineProject(const std::wstring &folder);

    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appLibraryPath;
    std::string entryPointName;   // empty: the app's default entry point
    std::vector<std::string> entryArguments;
};

namespace ui_engine {

struct ViewController;
struct Engine;
struct View;
struct PluginRegistrar;

unsigned MonitorDpi(HMONITOR monitor);
// A controller of a view of the given size whose engine runs the project; null when it fails.
ViewController *CreateViewController(int width, int height, const EngineProject &project);
Engine *ControllerEngine(ViewController *controller);
View *ControllerView(ViewController *controller);
HWND ViewWindow(View *view);
// The engine's first look at a top-level message: a result, or nothing when it declines.
std::optional<LRESULT> HandleTopLevelMessage(ViewController *controller, HWND window, UINT message,
                                             WPARAM wparam, LPARAM lparam);
void ForceRedraw(View *view);
// Runs once, on the message-loop thread, after the engine's next frame.
void SetNextFrameCallback(Engine *engine, std::function<void()> callback);
void ReloadSystemFonts(Engine *engine);
// Releases the controller together with its engine.
void ReleaseViewController(ViewController *controller);
// After the process's console changed.
void ResyncOutputStreams();
PluginRegistrar *GetRegistrarForPlugin(Engine *engine, const char *pluginName);

} // namespace ui_engine
