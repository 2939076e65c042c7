#pragma once

#include "ui_engine.h"
#include "win32_window.h"

// The main window: owns the engine, whose view is its only child, and shows itself once the
// engine has drawn its first frame.
class HostWindow final : public Win32Window {
public:
    explicit HostWindow(const EngineProject &project);
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    void releaseController();

    EngineProject _project;
    ui_engine::ViewController *_controller = nullptr;
};
