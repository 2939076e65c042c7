/*
 * Pins down the decisions of the Windows host that need no window: scaling, theme, text
 * conversion, message routing, window class lifetime and the order of start-up steps. The plain
 * rules are called with values and compared with a table. The ordered procedures run against
 * recording subclasses of the host's interfaces, which append a word for each call and answer with
 * flags the test has set. Comparing the whole list of calls then catches a step that is missing,
 * added or moved, and a flag set to false shows where a procedure stops or takes another way.
 */
#include "host/win32/host_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win32_rules;

namespace {

// Each of the four numbers is multiplied by dpi / 96, so 96 changes nothing. At 144 the factor is
// 1.5 and 1280x720 becomes 1920x1080; at 168 it is 1.75, where 10 gives 17.5 and is cut to 17.
TEST(Win32HostRules, TheWindowIsScaledByTheMonitorsDpiAndTruncatedTowardsZero)
{
    struct Case {
        unsigned dpi;
        PixelRect expected;
    };
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {144, {15, 15, 1920, 1080}},
        {120, {12, 12, 1600, 900}},   // 12.5 becomes 12
        {168, {17, 17, 2240, 1260}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scaledToDpi(10, 10, 1280, 720, c.dpi), c.expected) << c.dpi;
    // The factor is 1.25, so -5 gives -6.25. Truncation makes that -6 where rounding down would
    // make it -7, a difference that only negative positions can show.
    EXPECT_EQ(scaledToDpi(-5, -5, 100, 100, 120), (PixelRect{-6, -6, 125, 125})) << "towards zero, not down";
}

TEST(Win32HostRules, TheTitleBarFollowsTheAppsThemeValue)
{
    EXPECT_EQ(darkTitleBar(0u), std::optional<bool>(true));
    EXPECT_EQ(darkTitleBar(1u), std::optional<bool>(false));
    // Zero alone means dark here: 7 gives a light bar just as 1 does.
    EXPECT_EQ(darkTitleBar(7u), std::optional<bool>(false));
    EXPECT_EQ(darkTitleBar(std::nullopt), std::nullopt) << "an unreadable value leaves the title bar";
}

// A converter that answers the sizing call, the one with an output size of 0, and then reports
// failure by returning 0 when asked to write. It shows that the conversion is done in two calls
// and that the second result is checked as well.
int refusingSecondCall(const char16_t *text, int length, char *output, int outputSize)
{
    return outputSize == 0 ? portableUtf8Convert(text, length, output, outputSize) : 0;
}

TEST(Win32HostRules, WideTextBecomesUtf8AndInvalidTextBecomesEmpty)
{
    const char16_t unpairedHigh[] = {u'a', char16_t(0xD800), u'b', 0};
    const char16_t unpairedLow[] = {char16_t(0xDC00), 0};
    struct Case {
        const char *name;
        const char16_t *text;
        std::string expected;
    };
    const Case cases[] = {
        {"null", nullptr, ""},
        {"empty", u"", ""},
        {"ascii", u"--open", "--open"},
        {"accents", u"caf\u00e9", "caf\xc3\xa9"},
        {"outside the basic plane", u"\U0001F3AC clip", "\xf0\x9f\x8e\xac clip"},
        {"unpaired high surrogate", unpairedHigh, ""},
        {"unpaired low surrogate", unpairedLow, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf16ToUtf8(c.text, portableUtf8Convert), c.expected) << c.name;
    // The text itself is valid, so the empty result can only come from the failed second call and
    // not from the input.
    EXPECT_EQ(utf16ToUtf8(u"sized but not converted", refusingSecondCall), "");
}

TEST(Win32HostRules, ArgumentsAfterTheProgramPathKeepTheirPlaces)
{
    const char16_t bad[] = {char16_t(0xD83C), 0};
    const char16_t *argv[] = {u"C:\\Program Files\\Vantrel\\vantrelai_studio.exe", u"one", bad, u"thr\u00e9e"};
    // The unconvertible argument stays as an empty string at index 1, so the one after it is still
    // at index 2. The expected literal is split before its last letter because a hex escape would
    // otherwise take that e as another digit.
    EXPECT_EQ(argumentsAfterProgram(argv, 4, portableUtf8Convert), (std::vector<std::string>{"one", "", "thr\xc3\xa9" "e"}));
    EXPECT_TRUE(argumentsAfterProgram(argv, 1, portableUtf8Convert).empty()) << "no arguments: never the program path";
    EXPECT_TRUE(argumentsAfterProgram(nullptr, 0, portableUtf8Convert).empty()) << "a command line that could not be split";
}

// The same message can lead to different actions depending on whether a child window exists. Size
// and activate have work to do only with a child; without one they still count as handled and do
// not fall through to the default. Font changes and painting go to the default even when a child
// is there.
TEST(Win32HostRules, TheBaseWindowRoutesEachMessage)
{
    struct Case {
        std::uint32_t message;
        bool hasChild;
        MessageAction expected;
    };
    const Case cases[] = {
        {message::destroy, false, MessageAction::ForgetHandleAndDestroy},
        {message::dpiChanged, true, MessageAction::ApplySuggestedRect},
        {message::size, true, MessageAction::FitChild},
        {message::size, false, MessageAction::Handled},
        {message::activate, true, MessageAction::FocusChild},
        {message::activate, false, MessageAction::Handled},
        {message::dwmColorizationColorChanged, false, MessageAction::ApplyTheme},
        {message::fontChange, true, MessageAction::Default},
        {0x000F /* paint */, true, MessageAction::Default},
    };
    for (const Case &c : cases)
        EXPECT_EQ(baseMessageAction(c.message, c.hasChild), c.expected) << std::hex << c.message << " " << c.hasChild;
}

TEST(Win32HostRules, TheWindowClassLivesAsLongAsWindowObjectsDo)
{
    // The registry combines a count of live objects with whether the class is registered.
    // Registering succeeds once until it is undone, and undoing it needs a count of zero as well
    // as a registration to undo.
    WindowClassRegistry registry;
    registry.windowConstructed();
    registry.windowConstructed();
    EXPECT_TRUE(registry.registerOnCreate()) << "the first creation registers";
    EXPECT_FALSE(registry.registerOnCreate());
    EXPECT_FALSE(registry.unregisterOnTeardown()) << "two objects live";
    registry.windowDestructed();
    EXPECT_FALSE(registry.unregisterOnTeardown()) << "one object lives";
    registry.windowDestructed();
    EXPECT_EQ(registry.liveWindows(), 0);
    EXPECT_TRUE(registry.unregisterOnTeardown()) << "the last one unregisters";
    // The count is still zero, but the class was already unregistered by the call above, so there
    // is nothing left to do.
    EXPECT_FALSE(registry.unregisterOnTeardown());
    registry.windowConstructed();
    EXPECT_TRUE(registry.registerOnCreate()) << "a later creation registers again";
}

// Records the calls of the program entry in order.
class RecordingSystem final : public HostSystem {
public:
    bool attached = false;
    bool debugger = false;
    bool windowCreates = true;
    std::vector<std::string> calls;
    std::vector<std::string> projectArguments;

    // The call is noted whatever the answer, so a refused attach still shows up in the list.
    bool attachParentConsole() override { return record("attach", attached); }
    bool debuggerPresent() override { return record("debugger?", debugger); }
    void openDebugConsole() override { calls.push_back("open console"); }
    void initialiseCom() override { calls.push_back("com"); }
    void makeProject(std::vector<std::string> arguments) override
    {
        projectArguments = std::move(arguments);
        calls.push_back("project");
    }
    std::vector<std::string> commandLineArguments() override
    {
        calls.push_back("arguments");
        return {"--x"};
    }
    bool createWindow(const std::u16string &title, int x, int y, int width, int height) override
    {
        // The title and the rectangle are checked inside the fake, so each run that gets as far as
        // creating the window checks them. The numbers are the unscaled ones: scaling is not part
        // of this call.
        EXPECT_EQ(title, u"Vantrel AI");
        EXPECT_EQ((PixelRect{x, y, width, height}), (PixelRect{10, 10, 1280, 720}));
        return record("create", windowCreates);
    }
    void setQuitWhenClosed() override { calls.push_back("quit when closed"); }
    void runMessageLoop() override { calls.push_back("loop"); }
    void uninitialiseCom() override { calls.push_back("uncom"); }
    void destroyWindow() override { calls.push_back("destroy"); }
    void releaseProject() override { calls.push_back("release"); }

private:
    bool record(const char *call, bool result)
    {
        calls.push_back(call);
        return result;
    }
};

TEST(Win32HostRules, TheProgramStartsAndEndsInItsOrder)
{
    using Calls = std::vector<std::string>;
    struct Case {
        const char *name;
        bool attached, debugger, creates;
        int exitCode;
        Calls calls;
    };
    // The part shared by the runs that get a window. COM is closed after the message loop and
    // before the window is destroyed, and the project is released last.
    const Calls tail{"com", "arguments", "project", "create", "quit when closed", "loop", "uncom", "destroy", "release"};
    const auto with = [&tail](Calls head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // A debugger is looked for only when attaching to a parent console failed, and a console is
    // opened only when one is found. Without a window the run skips the loop, destroys the window
    // object and ends with exit code 1.
    const Case cases[] = {
        {"from a prompt", true, true, true, 0, with({"attach"})},
        {"from the desktop", false, false, true, 0, with({"attach", "debugger?"})},
        {"under a debugger", false, true, true, 0, with({"attach", "debugger?", "open console"})},
        {"no window", true, false, false, 1, {"attach", "com", "arguments", "project", "create", "destroy"}},
    };
    for (const Case &c : cases) {
        RecordingSystem system;
        system.attached = c.attached;
        system.debugger = c.debugger;
        system.windowCreates = c.creates;
        EXPECT_EQ(runHost(system), c.exitCode) << c.name;
        EXPECT_EQ(system.calls, c.calls) << c.name;
        EXPECT_EQ(system.projectArguments, Calls{"--x"}) << c.name;
    }
}

// Answers each step of opening a console as the test has set it; by default all three succeed, so
// a case changes only what it is about.
class RecordingConsole final : public ConsoleSystem {
public:
    bool allocates = true, outputReopens = true, errorReopens = true;
    std::vector<std::string> calls;

    bool allocateConsole() override { return record("alloc", allocates); }
    bool reopenStandardOutput() override { return record("stdout", outputReopens); }
    bool reopenStandardError() override { return record("stderr", errorReopens); }
    // The descriptor becomes part of the recorded word, as in "dup 2", so using the wrong stream
    // fails the comparison.
    void duplicateStandardOutputOnto(int descriptor) override { calls.push_back("dup " + std::to_string(descriptor)); }
    void synchroniseStreams() override { calls.push_back("sync"); }
    void resynchroniseEngineStreams() override { calls.push_back("engine"); }

private:
    bool record(const char *call, bool result)
    {
        calls.push_back(call);
        return result;
    }
};

TEST(Win32HostRules, ADebugConsoleTakesTheStandardStreams)
{
    using Calls = std::vector<std::string>;
    struct Case {
        const char *name;
        bool allocates, outputReopens, errorReopens;
        Calls calls;
    };
    // Without a console nothing further is tried. A stream that cannot be reopened does not end
    // the sequence: standard output is duplicated onto its descriptor, 1 for output and 2 for
    // error, and the remaining steps follow.
    const Case cases[] = {
        {"opened", true, true, true, {"alloc", "stdout", "stderr", "sync", "engine"}},
        {"no console", false, true, true, {"alloc"}},
        {"output not reopened", true, false, true, {"alloc", "stdout", "dup 1", "stderr", "sync", "engine"}},
        {"error not reopened", true, true, false, {"alloc", "stdout", "stderr", "dup 2", "sync", "engine"}},
    };
    for (const Case &c : cases) {
        RecordingConsole console;
        console.allocates = c.allocates;
        console.outputReopens = c.outputReopens;
        console.errorReopens = c.errorReopens;
        openDebugConsole(console);
        EXPECT_EQ(console.calls, c.calls) << c.name;
    }
}

// Stands in for the engine side of the window; base and complete are the two answers that can stop
// its creation.
class RecordingEngine final : public WindowEngine {
public:
    bool base = true, complete = true;
    std::vector<std::string> calls;

    bool baseCreated() override { return record("base", base); }
    void createController(int width, int height) override
    {
        calls.push_back("controller " + std::to_string(width) + "x" + std::to_string(height));
    }
    bool controllerHasEngineAndView() override { return record("complete?", complete); }
    void registerPlugins() override { calls.push_back("plugins"); }
    void embedView() override { calls.push_back("embed"); }
    void showAfterNextFrame() override { calls.push_back("show after frame"); }
    void forceRedraw() override { calls.push_back("redraw"); }

private:
    bool record(const char *call, bool result)
    {
        calls.push_back(call);
        return result;
    }
};

TEST(Win32HostRules, TheHostWindowPutsTheEngineInPlaceBeforeItIsShown)
{
    using Calls = std::vector<std::string>;
    struct Case {
        const char *name;
        bool base, complete, created;
        Calls calls;
    };
    // The size must reach the controller unchanged. Plugins and the view follow only after the
    // engine and view are confirmed, and the redraw is asked for after the wait for the next frame
    // is set up. A refusal at either check ends the list there and makes the function return
    // false.
    const Case cases[] = {
        {"created", true, true, true,
         {"base", "controller 1264x681", "complete?", "plugins", "embed", "show after frame", "redraw"}},
        {"no engine or view", true, false, false, {"base", "controller 1264x681", "complete?"}},
        {"the base refused", false, true, false, {"base"}},
    };
    for (const Case &c : cases) {
        RecordingEngine engine;
        engine.base = c.base;
        engine.complete = c.complete;
        EXPECT_EQ(hostWindowCreated(engine, 1264, 681), c.created) << c.name;
        EXPECT_EQ(engine.calls, c.calls) << c.name;
    }
}

} // namespace
