/*
 * Creates, sizes, themes and tears down a native top-level window and routes its messages to the
 * object that owns it. CreateTopLevel passes the object to the window, WindowProcedure stores it
 * on WM_NCCREATE, and later messages go through the virtual HandleMessage, where
 * win32_rules::baseMessageAction picks the response. One registry shared by the window objects
 * decides when the window class is registered and unregistered. Teardown can start from the object
 * or from WM_DESTROY, so DestroyTopLevel has to cope with being entered again.
 */
#include "win32_window.h"

#include "host_rules.h"
#include "ui_engine.h"

#include <dwmapi.h>

namespace {

constexpr wchar_t kClassName[] = L"VANTREL_STUDIO_WINDOW";
constexpr int kIconResource = 101;
// Not in every SDK's headers; the number is the system's.
constexpr DWORD kUseImmersiveDarkMode = 20;

win32_rules::WindowClassRegistry &classRegistry()
{
    static win32_rules::WindowClassRegistry registry;
    return registry;
}

void registerWindowClass()
{
    // The registry counts the class as registered from this call on, so later creations skip the
    // rest.
    if (!classRegistry().registerOnCreate())
        return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Win32Window::WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
}

void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableScaling = BOOL(WINAPI *)(HWND);
    // Looked up at run time because older Windows versions do not export it; there the call is
    // skipped.
    if (auto enable = reinterpret_cast<EnableScaling>(
            reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    classRegistry().windowConstructed();
}

Win32Window::~Win32Window()
{
    // Counted out first, so that the teardown below can see when no object is left and unregister
    // the class.
    classRegistry().windowDestructed();
    DestroyTopLevel();
}

int Win32Window::LiveWindows()
{
    return classRegistry().liveWindows();
}

bool Win32Window::CreateTopLevel(const std::wstring &title, int x, int y, int width, int height)
{
    // Teardown comes first: it drops a window held from before and may unregister the class, which
    // the next line then registers again.
    DestroyTopLevel();
    registerWindowClass();
    HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    // At 120 DPI an origin of 10 becomes 12 (12.5 truncated) and a width of 1280 becomes 1600.
    const win32_rules::PixelRect rect = win32_rules::scaledToDpi(x, y, width, height, ui_engine::MonitorDpi(monitor));
    HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, rect.x, rect.y,
                                  rect.width, rect.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    ApplySystemTheme(window);
    // WM_NCCREATE has already set _window during CreateWindowExW, so overrides can use it. A false
    // result leaves the native window in place until the next teardown.
    return OnWindowCreated();
}

void Win32Window::ShowNormal()
{
    ShowWindow(_window, SW_SHOWNORMAL);
}

// DestroyWindow sends WM_DESTROY before it returns, and that handler clears _window and comes back
// here. OnWindowDestroyed can therefore run twice for one window, and also before there was one,
// so overrides must tolerate both.
void Win32Window::DestroyTopLevel()
{
    OnWindowDestroyed();
    if (_window) {
        DestroyWindow(_window);
        _window = nullptr;
    }
    if (classRegistry().unregisterOnTeardown())
        UnregisterClassW(kClassName, nullptr);
}

void Win32Window::EmbedChild(HWND content)
{
    _child = content;
    SetParent(content, _window);
    const RECT area = ClientArea();
    MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::ClientArea() const
{
    RECT area{};
    GetClientRect(_window, &area);
    return area;
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages that precede WM_NCCREATE find no object yet and get the default handling.
    if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    using win32_rules::MessageAction;
    switch (win32_rules::baseMessageAction(message, _child != nullptr)) {
    case MessageAction::ForgetHandleAndDestroy:
        // The native window is already going: forget it before the teardown would destroy it.
        _window = nullptr;
        DestroyTopLevel();
        if (_quitWhenClosed)
            PostQuitMessage(0);
        return 0;
    case MessageAction::ApplySuggestedRect: {
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        // The suggestion holds edges, not a size: left 100 and right 2020 give a width of 1920.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case MessageAction::FitChild: {
        const RECT area = ClientArea();
        MoveWindow(_child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        return 0;
    }
    case MessageAction::FocusChild:
        SetFocus(_child);
        return 0;
    case MessageAction::ApplyTheme:
        ApplySystemTheme(window);
        return 0;
    case MessageAction::Handled:
        return 0;
    case MessageAction::Default:
        break;
    }
    // The message's window is this object's own; it is still named after WM_DESTROY forgot it.
    return DefWindowProcW(window, message, wparam, lparam);
}

void ApplySystemTheme(HWND window)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes a value of another type fail the read, so it counts as unreadable
    // too.
    const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    const std::optional<bool> dark = win32_rules::darkTitleBar(
        read == ERROR_SUCCESS ? std::optional<std::uint32_t>(value) : std::nullopt);
    if (!dark)
        return;
    const BOOL useDark = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &useDark, sizeof(useDark));
}
