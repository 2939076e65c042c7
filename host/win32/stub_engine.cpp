// A stand-in for the UI engine's Windows library: its view is a plain child window and a
// "frame" is drawn when a redraw is asked for, off the message that asked.

#include "native_plugins.h"
#include "stub_engine.h"
#include "ui_engine.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace ui_engine {

// Holds at most one waiting callback; empty when no one waits for a frame.
struct Engine {
    std::function<void()> nextFrame;
};

// A null window marks a controller without a usable view, and ControllerView then returns null.
struct View {
    HWND window = nullptr;
    Engine *engine = nullptr;
};

// Engine and view are held by value, so pointers to either die with the controller. The view's
// engine pointer and its window's user data both point in here, so a controller must stay at its
// heap address.
struct ViewController {
    Engine engine;
    View view;
};

struct PluginRegistrar {
    std::string name;
};

} // namespace ui_engine

namespace stub_engine {

// One state for the whole process. Tests set the switches and read the counters; nothing in this
// code resets them, so counts add up from one window to the next.
State &state()
{
    static State current;
    return current;
}

} // namespace stub_engine

namespace {

constexpr wchar_t kViewClass[] = L"VANTREL_STUB_VIEW";
constexpr UINT kDrawFrame = WM_APP + 1;

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kDrawFrame) {
        // Null until CreateViewController has stored the engine, hence the check before the
        // callback. The frame is counted either way.
        auto *engine = reinterpret_cast<ui_engine::Engine *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        ++stub_engine::state().framesDrawn;
        // The slot is emptied before the callback runs, so it runs once and can set a new callback
        // that is not wiped afterwards.
        if (engine && engine->nextFrame)
            std::exchange(engine->nextFrame, nullptr)();
        return 0;
    }
    if (message == WM_PAINT) {
        // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
        // Painting does not count as a frame.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void registerViewClass()
{
    static bool registered = false;
    // The flag is set on the first call, and the class then stays registered until the process
    // ends.
    if (std::exchange(registered, true))
        return;
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = kViewClass;
    RegisterClassW(&viewClass);
}

void recordPlugin(ui_engine::PluginRegistrar *registrar)
{
    stub_engine::state().pluginsRegistered.push_back(registrar->name);
}

} // namespace

namespace ui_engine {

unsigned MonitorDpi(HMONITOR)
{
    // An override such as 144 is returned as it is; 0 falls through to the screen's own value.
    if (const unsigned dpi = stub_engine::state().dpiOverride)
        return dpi;
    HDC screen = GetDC(nullptr);
    // This is the DPI of the whole screen, whichever monitor was asked for, with 96 when the
    // system reports nothing above 0.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? unsigned(dpi) : 96;
}

ViewController *CreateViewController(int width, int height, const EngineProject &)
{
    auto controller = std::make_unique<ViewController>();
    if (stub_engine::state().failControllers)
        return controller.release();   // no view: the host must refuse it
    registerViewClass();
    // Parked under the message-only window until the host embeds it.
    controller->view.window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                              HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    controller->view.engine = &controller->engine;
    // Stored before any redraw can be asked for, so the first frame already finds the engine.
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&controller->engine));
    return controller.release();
}

Engine *ControllerEngine(ViewController *controller)
{
    // The switch is read on each call, so turning it on also hides the engine of controllers made
    // earlier.
    return controller && !stub_engine::state().failControllers ? &controller->engine : nullptr;
}

View *ControllerView(ViewController *controller)
{
    return controller && controller->view.window ? &controller->view : nullptr;
}

HWND ViewWindow(View *view)
{
    return view->window;
}

std::optional<LRESULT> HandleTopLevelMessage(ViewController *, HWND, UINT, WPARAM, LPARAM)
{
    return std::nullopt;
}

void ForceRedraw(View *view)
{
    // Posted, not sent: the frame is drawn from the message loop after the current handler
    // returns, so a callback set right after this call still catches it.
    PostMessageW(view->window, kDrawFrame, 0, 0);
}

void SetNextFrameCallback(Engine *engine, std::function<void()> callback)
{
    // Replaces a callback that is still waiting; the earlier one then never runs.
    engine->nextFrame = std::move(callback);
}

void ReloadSystemFonts(Engine *)
{
    ++stub_engine::state().fontReloads;
}

void ReleaseViewController(ViewController *controller)
{
    ++stub_engine::state().controllersReleased;
    // The window goes before the controller is deleted, because its user data points to the engine
    // inside. The controller itself must not be null.
    if (controller->view.window)
        DestroyWindow(controller->view.window);
    delete controller;
}

void ResyncOutputStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

PluginRegistrar *GetRegistrarForPlugin(Engine *, const char *pluginName)
{
    // Registrars live as long as the process, as the engine's do.
    static std::vector<std::unique_ptr<PluginRegistrar>> registrars;
    // Each call adds a registrar, even for a repeated name. Holding them by pointer keeps earlier
    // addresses valid when the vector grows.
    registrars.push_back(std::make_unique<PluginRegistrar>(PluginRegistrar{pluginName}));
    return registrars.back().get();
}

} // namespace ui_engine

extern "C" {
// These entries all just record the registrar's name, so a test can read from the state which
// plugins were registered and in what order.
void DeepLinksPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void ConnectivityPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void FileSelectorPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void IdentityPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void FirebaseCorePluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void SecureStoragePluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void GallerySaverPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void SpeechRecognitionPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
void UrlLauncherPluginRegisterWithRegistrar(ui_engine::PluginRegistrar *r) { recordPlugin(r); }
}
