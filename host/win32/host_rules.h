#pragma once

// The Windows host's decisions, kept apart from the Win32 calls that act on them so that they
// build and are tested on any system. Nothing here includes <windows.h>.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win32_rules {

// A window rectangle in physical pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

// Logical pixels at a monitor's DPI: each number times DPI / 96, truncated towards zero.
PixelRect scaledToDpi(int x, int y, int width, int height, unsigned dpi);

// The title bar from the "AppsUseLightTheme" value: dark when it is 0, light otherwise, and
// nothing to change when the value could not be read.
std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme);

// The system's UTF-16 to UTF-8 conversion, shaped like WideCharToMultiByte with CP_UTF8 and
// WC_ERR_INVALID_CHARS: a length of -1 counts the terminator; an output size of 0 asks for
// the size; 0 is returned for text that cannot be converted.
using Utf8Converter = int (*)(const char16_t *text, int length, char *output, int outputSize);

// One wide text to UTF-8: empty for a null text and for one the converter refuses.
std::string utf16ToUtf8(const char16_t *text, Utf8Converter convert);

// The arguments after the program path, each converted; one that cannot be converted keeps
// its place as an empty text. No split command line gives no arguments.
std::vector<std::string> argumentsAfterProgram(const char16_t *const *argv, int argc, Utf8Converter convert);

// A strict converter of our own with the system's contract, for systems without it.
int portableUtf8Convert(const char16_t *text, int length, char *output, int outputSize);

// What the base window does with a message.
enum class MessageAction {
    ForgetHandleAndDestroy,   // WM_DESTROY
    ApplySuggestedRect,       // WM_DPICHANGED
    FitChild,                 // WM_SIZE with a child
    FocusChild,               // WM_ACTIVATE with a child
    ApplyTheme,               // WM_DWMCOLORIZATIONCOLORCHANGED
    Handled,                  // a sizing or activation message without a child: nothing to do
    Default,                  // DefWindowProcW
};

// The Win32 message numbers the base window knows (they are fixed by the system).
namespace message {
inline constexpr std::uint32_t destroy = 0x0002;
inline constexpr std::uint32_t size = 0x0005;
inline constexpr std::uint32_t activate = 0x0006;
inline constexpr std::uint32_t ncCreate = 0x0081;
inline constexpr std::uint32_t fontChange = 0x001D;
inline constexpr std::uint32_t dpiChanged = 0x02E0;
inline constexpr std::uint32_t dwmColorizationColorChanged = 0x0320;
} // namespace message

MessageAction baseMessageAction(std::uint32_t message, bool hasChild);

// The window class lives while window objects do: the first creation registers it, the last
// object to go unregisters it, so that a later creation registers it again.
class WindowClassRegistry {
public:
    void windowConstructed() { ++_liveWindows; }
    void windowDestructed() { --_liveWindows; }
    int liveWindows() const { return _liveWindows; }

    // Whether a creation must register the class first; it is registered from then on.
    bool registerOnCreate();
    // Whether a window's teardown must unregister the class; it is unregistered from then on.
    bool unregisterOnTeardown();
    bool registered() const { return _registered; }

private:
    int _liveWindows = 0;
    bool _registered = false;
};

// The system as the program entry sees it, so that the start-up and teardown order is one
// function that a test can drive.
class HostSystem {
public:
    virtual ~HostSystem() = default;
    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    virtual void openDebugConsole() = 0;
    virtual void initialiseCom() = 0;
    virtual void makeProject(std::vector<std::string> entryArguments) = 0;
    virtual std::vector<std::string> commandLineArguments() = 0;
    virtual bool createWindow(const std::u16string &title, int x, int y, int width, int height) = 0;
    virtual void setQuitWhenClosed() = 0;
    virtual void runMessageLoop() = 0;
    virtual void uninitialiseCom() = 0;
    virtual void destroyWindow() = 0;
    virtual void releaseProject() = 0;
};

// The window's title, origin and size in logical pixels.
inline constexpr char16_t kWindowTitle[] = u"Vantrel AI";
inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

// The program's life from console to teardown; the exit code.
int runHost(HostSystem &system);

// A new console for a process started under a debugger, as the runtime sees it.
class ConsoleSystem {
public:
    virtual ~ConsoleSystem() = default;
    virtual bool allocateConsole() = 0;
    virtual bool reopenStandardOutput() = 0;   // on "CONOUT$"
    virtual bool reopenStandardError() = 0;
    virtual void duplicateStandardOutputOnto(int descriptor) = 0;
    virtual void synchroniseStreams() = 0;
    virtual void resynchroniseEngineStreams() = 0;
};

void openDebugConsole(ConsoleSystem &system);

// The engine as the host window's creation sees it.
class WindowEngine {
public:
    virtual ~WindowEngine() = default;
    virtual bool baseCreated() = 0;
    virtual void createController(int width, int height) = 0;   // releases one held before
    virtual bool controllerHasEngineAndView() = 0;
    virtual void registerPlugins() = 0;
    virtual void embedView() = 0;
    virtual void showAfterNextFrame() = 0;
    virtual void forceRedraw() = 0;
};

// The host window's part of creation: whether the window may go on.
bool hostWindowCreated(WindowEngine &engine, int clientWidth, int clientHeight);

} // namespace win32_rules
