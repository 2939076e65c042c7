/*
 * Holds the decisions of the Windows host apart from the system calls, which come in through
 * converter functions and the HostSystem, ConsoleSystem and WindowEngine interfaces. runHost,
 * openDebugConsole and hostWindowCreated fix the order of calls on those interfaces, and the other
 * functions compute scaling, theme, text conversion, message handling and window class
 * registration from their inputs or a little state.
 */
#include "host_rules.h"

#include <utility>

namespace win32_rules {

PixelRect scaledToDpi(int x, int y, int width, int height, unsigned dpi)
{
    // 96 dpi is a scale of 1: at 144 dpi the factor is 1.5 and 1280 × 720 becomes 1920 × 1080. At
    // 120 dpi a value of 15 gives 18.75 and ends as 18.
    const double scale = double(dpi) / 96.0;
    // The cast truncates towards zero, as the system's own scaling does.
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(x), scaled(y), scaled(width), scaled(height)};
}

std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme)
{
    // An unknown setting stays unknown, so the caller can tell it from a choice of light.
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

std::string utf16ToUtf8(const char16_t *text, Utf8Converter convert)
{
    if (!text)
        return {};
    // The first call only measures, terminator included: "é" measures 3, leaving a length of 2. A
    // failed conversion measures 0 and an empty text 1, so both end in the test below.
    const int sizeWithTerminator = convert(text, -1, nullptr, 0);
    const int length = sizeWithTerminator - 1;
    if (length <= 0)
        return {};
    // Passing the exact length to the second call keeps the terminator out, so the output fits the
    // string's length exactly.
    int wideLength = 0;
    while (text[wideLength] != 0)
        ++wideLength;
    std::string result(std::size_t(length), '\0');
    if (convert(text, wideLength, result.data(), length) == 0)
        return {};
    return result;
}

std::vector<std::string> argumentsAfterProgram(const char16_t *const *argv, int argc, Utf8Converter convert)
{
    std::vector<std::string> arguments;
    if (!argv)
        return arguments;
    // An argument that cannot be converted stays in the list as an empty string, so those after it
    // keep their positions.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(utf16ToUtf8(argv[i], convert));
    return arguments;
}

namespace {

// The lead byte tells how many bytes follow, and each following byte carries six bits: 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

// Keeps the contract utf16ToUtf8 expects of a converter: a negative length reads up to the null
// and counts it, an output size of 0 asks for the size, and 0 means failure.
int portableUtf8Convert(const char16_t *text, int length, char *output, int outputSize)
{
    if (!text)
        return 0;
    const bool withTerminator = length < 0;
    if (withTerminator) {
        length = 0;
        while (text[length] != 0)
            ++length;
    }
    std::string encoded;
    for (int i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate without its low half fails the whole text, as a stray low one does
            // below.
            if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return 0;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            appendUtf8(encoded, code);
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return 0;
        } else {
            appendUtf8(encoded, unit);
        }
    }
    if (withTerminator)
        encoded += '\0';
    const int size = int(encoded.size());
    if (outputSize == 0)
        return size;
    // Checked before copying, so a buffer that is too small is left untouched.
    if (outputSize < size)
        return 0;
    encoded.copy(output, encoded.size());
    return size;
}

MessageAction baseMessageAction(std::uint32_t message, bool hasChild)
{
    switch (message) {
    case message::destroy: return MessageAction::ForgetHandleAndDestroy;
    case message::dpiChanged: return MessageAction::ApplySuggestedRect;
    case message::size: return hasChild ? MessageAction::FitChild : MessageAction::Handled;
    case message::activate: return hasChild ? MessageAction::FocusChild : MessageAction::Handled;
    case message::dwmColorizationColorChanged: return MessageAction::ApplyTheme;
    default: return MessageAction::Default;
    }
}

bool WindowClassRegistry::registerOnCreate()
{
    // The exchange returns the earlier state, so only the first call, or the first after an
    // unregistration, tells the caller to register.
    return !std::exchange(_registered, true);
}

bool WindowClassRegistry::unregisterOnTeardown()
{
    // The class must outlive its last window, and a second teardown finds nothing registered.
    if (_liveWindows > 0 || !_registered)
        return false;
    _registered = false;
    return true;
}

int runHost(HostSystem &system)
{
    // A start from a prompt writes to the prompt; a start under a debugger gets a console of
    // its own; a start from the desktop has none.
    if (!system.attachParentConsole() && system.debuggerPresent())
        system.openDebugConsole();
    system.initialiseCom();   // its result changes nothing
    system.makeProject(system.commandLineArguments());
    if (!system.createWindow(kWindowTitle, kWindowX, kWindowY, kWindowWidth, kWindowHeight)) {
        // The window object can exist although its creation failed, so it is dropped here too.
        system.destroyWindow();
        return 1;
    }
    system.setQuitWhenClosed();
    system.runMessageLoop();
    system.uninitialiseCom();
    system.destroyWindow();
    system.releaseProject();
    return 0;
}

void openDebugConsole(ConsoleSystem &system)
{
    if (!system.allocateConsole())
        return;
    if (!system.reopenStandardOutput())
        system.duplicateStandardOutputOnto(1);
    if (!system.reopenStandardError())
        system.duplicateStandardOutputOnto(2);
    // Comes after both streams have their final targets, so the C++ and engine streams pick up the
    // new ones.
    system.synchroniseStreams();
    system.resynchroniseEngineStreams();
}

bool hostWindowCreated(WindowEngine &engine, int clientWidth, int clientHeight)
{
    if (!engine.baseCreated())
        return false;
    engine.createController(clientWidth, clientHeight);
    // Plugins and the view need a working engine, so a controller lacking either part stops the
    // creation here.
    if (!engine.controllerHasEngineAndView())
        return false;
    engine.registerPlugins();
    engine.embedView();
    // Shown only once the engine has drawn; the redraw makes a frame pending even when the
    // first one was drawn before the callback was set.
    engine.showAfterNextFrame();
    engine.forceRedraw();
    return true;
}

} // namespace win32_rules
