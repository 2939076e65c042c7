#pragma once

#include <windows.h>

#include <string>

// A DPI-aware top-level window that routes its messages to this object, keeps one child
// filling its client area and follows the system's apps theme in its title bar.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Hidden until shown; the numbers are logical pixels, scaled by the monitor's DPI.
    bool CreateTopLevel(const std::wstring &title, int x, int y, int width, int height);
    void ShowNormal();
    void DestroyTopLevel();
    void EmbedChild(HWND content);
    RECT ClientArea() const;
    void SetQuitWhenClosed(bool quitWhenClosed) { _quitWhenClosed = quitWhenClosed; }
    HWND Handle() const { return _window; }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    // The live window objects, which keep the window class registered.
    static int LiveWindows();

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    HWND _window = nullptr;
    HWND _child = nullptr;
    bool _quitWhenClosed = false;
};

// Sets the window's title bar dark or light from the apps theme; an unreadable theme leaves it.
void ApplySystemTheme(HWND window);
