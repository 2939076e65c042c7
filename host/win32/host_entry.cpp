/*
 * Connects the platform-neutral rules in win32_rules to the real Windows calls. RunHost hands a
 * Win32System to runHost, which decides the order of the steps, while the class carries out each
 * one and owns the project and window. OpenDebugConsole does the same with a RuntimeConsole, and
 * the text functions lend the rules the system's UTF-8 converter.
 */
#include "host_entry.h"

#include "host_rules.h"
#include "host_window.h"
#include "ui_engine.h"

#include <windows.h>

#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <memory>

// The casts between wchar_t and char16_t pointers below, and the unit-by-unit copy of the window
// title, depend on this.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace {

int systemUtf8Convert(const char16_t *text, int length, char *output, int outputSize)
{
    // With this flag an unpaired surrogate makes the call return 0 rather than being replaced. A
    // length of -1 means the text ends at its null, which is then counted in the result.
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, reinterpret_cast<const wchar_t *>(text), length,
                               output, outputSize, nullptr, nullptr);
}

class RuntimeConsole final : public win32_rules::ConsoleSystem {
public:
    bool allocateConsole() override { return AllocConsole(); }
    bool reopenStandardOutput() override { return reopen(stdout); }
    bool reopenStandardError() override { return reopen(stderr); }
    void duplicateStandardOutputOnto(int descriptor) override { _dup2(_fileno(stdout), descriptor); }
    void synchroniseStreams() override { std::ios::sync_with_stdio(); }
    void resynchroniseEngineStreams() override { ui_engine::ResyncOutputStreams(); }

private:
    static bool reopen(FILE *stream)
    {
        FILE *reopened = nullptr;
        // CONOUT$ names the output buffer of the attached console, so one must exist first;
        // freopen_s returns 0 on success.
        return freopen_s(&reopened, "CONOUT$", "w", stream) == 0;
    }
};

class Win32System final : public win32_rules::HostSystem {
public:
    bool attachParentConsole() override { return AttachConsole(ATTACH_PARENT_PROCESS); }
    bool debuggerPresent() override { return IsDebuggerPresent(); }
    void openDebugConsole() override { OpenDebugConsole(); }
    void initialiseCom() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void makeProject(std::vector<std::string> entryArguments) override
    {
        _project = std::make_unique<EngineProject>(L"data");
        _project->entryArguments = std::move(entryArguments);
    }
    std::vector<std::string> commandLineArguments() override { return CommandLineArgumentsUtf8(); }
    bool createWindow(const std::u16string &title, int x, int y, int width, int height) override
    {
        // The window is built from the project, so makeProject must have run before this.
        _window = std::make_unique<HostWindow>(*_project);
        return _window->CreateTopLevel(std::wstring(title.begin(), title.end()), x, y, width, height);
    }
    void setQuitWhenClosed() override { _window->SetQuitWhenClosed(true); }
    void runMessageLoop() override
    {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    void uninitialiseCom() override { CoUninitialize(); }
    void destroyWindow() override { _window.reset(); }
    void releaseProject() override { _project.reset(); }

private:
    // Members are destroyed in reverse order, so the window goes before the project it was built
    // from, even when runHost returns early without releaseProject.
    std::unique_ptr<EngineProject> _project;
    std::unique_ptr<HostWindow> _window;
};

} // namespace

void OpenDebugConsole()
{
    RuntimeConsole console;
    win32_rules::openDebugConsole(console);
}

std::string Utf16ToUtf8(const wchar_t *text)
{
    return win32_rules::utf16ToUtf8(reinterpret_cast<const char16_t *>(text), systemUtf8Convert);
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return {};
    std::vector<std::string> arguments =
        win32_rules::argumentsAfterProgram(reinterpret_cast<const char16_t *const *>(argv), argc, systemUtf8Convert);
    // The pointers and their strings are one allocation, freed by this single call. The arguments
    // were copied into strings of their own above.
    LocalFree(argv);
    return arguments;
}

int RunHost()
{
    Win32System system;
    return win32_rules::runHost(system);
}
