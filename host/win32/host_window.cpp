/*
 * Joins the native top-level window to the UI engine. Once the base window exists, an adapter
 * offers the engine's steps to win32_rules::hostWindowCreated, which gets the client size and
 * decides whether the window may go on. While a controller is held, it sees each message before
 * the base window does. It is released when the window is destroyed or, at the latest, in the
 * destructor.
 */
#include "host_window.h"

#include "host_rules.h"
#include "native_plugins.h"

#include <utility>

EngineProject::EngineProject(const std::wstring &folder)
    : assetsPath(folder + L"\\app_assets"), icuDataPath(folder + L"\\icudtl.dat"), appLibraryPath(folder + L"\\app.so")
{
}

namespace {

// The creation steps on the real engine.
class EngineCreation final : public win32_rules::WindowEngine {
public:
    // The controller is taken by reference, so a new one lands in the window's own member and
    // outlives this short-lived adapter.
    EngineCreation(Win32Window &window, ui_engine::ViewController *&controller, const EngineProject &project)
        : _window(window), _controller(controller), _project(project)
    {
    }

    // True without a check: OnWindowCreated builds the adapter only after the base step has
    // succeeded.
    bool baseCreated() override { return true; }
    void createController(int width, int height) override
    {
        // The member is nulled before the release runs, so a message that arrives while the view
        // goes down finds no controller.
        if (_controller)
            ui_engine::ReleaseViewController(std::exchange(_controller, nullptr));
        _controller = ui_engine::CreateViewController(width, height, _project);
    }
    bool controllerHasEngineAndView() override
    {
        return _controller && ui_engine::ControllerEngine(_controller) && ui_engine::ControllerView(_controller);
    }
    void registerPlugins() override { RegisterNativePlugins(ui_engine::ControllerEngine(_controller)); }
    void embedView() override { _window.EmbedChild(ui_engine::ViewWindow(ui_engine::ControllerView(_controller))); }
    void showAfterNextFrame() override
    {
        // The callback outlives the adapter, so it captures the window itself and not this.
        Win32Window *window = &_window;
        ui_engine::SetNextFrameCallback(ui_engine::ControllerEngine(_controller), [window] { window->ShowNormal(); });
    }
    void forceRedraw() override { ui_engine::ForceRedraw(ui_engine::ControllerView(_controller)); }

private:
    Win32Window &_window;
    ui_engine::ViewController *&_controller;
    const EngineProject &_project;
};

} // namespace

HostWindow::HostWindow(const EngineProject &project) : _project(project)
{
}

HostWindow::~HostWindow()
{
    // Needed here because the base destructor's teardown no longer reaches this class's
    // OnWindowDestroyed.
    releaseController();
}

void HostWindow::releaseController()
{
    if (_controller)
        ui_engine::ReleaseViewController(std::exchange(_controller, nullptr));
}

bool HostWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated())
        return false;
    const RECT area = ClientArea();
    EngineCreation creation(*this, _controller, _project);
    return win32_rules::hostWindowCreated(creation, area.right - area.left, area.bottom - area.top);
}

void HostWindow::OnWindowDestroyed()
{
    releaseController();
    Win32Window::OnWindowDestroyed();
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (_controller) {
        if (const std::optional<LRESULT> result = ui_engine::HandleTopLevelMessage(_controller, window, message, wparam, lparam))
            return *result;
    }
    // There is no return here: the base window still gets the message.
    if (message == WM_FONTCHANGE && _controller)
        ui_engine::ReloadSystemFonts(ui_engine::ControllerEngine(_controller));
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
