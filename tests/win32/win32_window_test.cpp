// The host window on a real window system (run under wine on Linux), with the stand-in engine.

#include "host_entry.h"
#include "host_window.h"
#include "stub_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Empties the thread's queue without blocking. It does not stop at WM_QUIT but removes it like any
// other message, so a test that asks quitPosted must do so before pumping again.
void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Takes the quit message out of the queue when it finds one, so a second call returns false unless
// another quit was posted.
bool quitPosted()
{
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

HWND childOf(HWND window)
{
    return GetWindow(window, GW_CHILD);
}

// The stub engine's state is shared by all tests, so it is reset on both sides of each one.
// TearDown runs after the windows local to the test body are gone, and drains the queue so that no
// leftover message or quit reaches the next test.
class HostWindowTest : public testing::Test {
protected:
    void SetUp() override { stub_engine::state() = {}; }
    void TearDown() override
    {
        stub_engine::state() = {};
        pumpMessages();
        quitPosted();
    }
    // A member, so it outlives the windows that the test bodies build from it.
    EngineProject project{L"data"};
};

TEST_F(HostWindowTest, IsCreatedAtTheMonitorsScaleTruncatedTowardsZero)
{
    struct Case {
        unsigned dpi;
        RECT expected;   // left, top, right, bottom
    };
    // At 144 dpi the scale is 1.5: 10 becomes 15, and the width 1280 becomes 1920, so the right
    // edge is 1935. Only 120 dpi shows the truncation: 10 * 1.25 is 12.5, which must give 12.
    for (const Case &c : {Case{96, {10, 10, 1290, 730}}, Case{144, {15, 15, 1935, 1095}}, Case{120, {12, 12, 1612, 912}}}) {
        // Set before the window is created, since the scale is applied during creation.
        stub_engine::state().dpiOverride = c.dpi;
        HostWindow window(project);
        ASSERT_TRUE(window.CreateTopLevel(L"Vantrel AI", 10, 10, 1280, 720)) << c.dpi;
        RECT rect{};
        GetWindowRect(window.Handle(), &rect);
        EXPECT_EQ(rect.left, c.expected.left) << c.dpi;
        EXPECT_EQ(rect.top, c.expected.top) << c.dpi;
        EXPECT_EQ(rect.right - rect.left, c.expected.right - c.expected.left) << c.dpi;
        EXPECT_EQ(rect.bottom - rect.top, c.expected.bottom - c.expected.top) << c.dpi;
    }
}

TEST_F(HostWindowTest, StaysHiddenUntilTheEnginesFirstFrameAndHoldsTheViewAsItsOnlyChild)
{
    HostWindow window(project);
    ASSERT_TRUE(window.CreateTopLevel(L"Vantrel AI", 10, 10, 1280, 720));
    EXPECT_FALSE(IsWindowVisible(window.Handle())) << "shown before a frame was drawn";
    ASSERT_NE(childOf(window.Handle()), nullptr);
    // The first frame arrives through the message queue, so the window has to be still hidden
    // before this call and visible after it.
    pumpMessages();
    EXPECT_EQ(stub_engine::state().framesDrawn, 1);
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    const std::vector<std::string> order{"deep_links", "connectivity", "file_selector", "identity", "firebase_core",
                                         "secure_storage", "gallery_saver", "speech_recognition", "url_launcher"};
    // Comparing whole vectors checks the order and also that nothing is registered twice or in
    // addition.
    EXPECT_EQ(stub_engine::state().pluginsRegistered, order);
}

TEST_F(HostWindowTest, AnEngineWithoutAViewFailsTheCreationAndNothingIsShown)
{
    stub_engine::state().failControllers = true;
    HostWindow window(project);
    EXPECT_FALSE(window.CreateTopLevel(L"Vantrel AI", 10, 10, 1280, 720));
    pumpMessages();
    // Both outcomes are accepted: no handle at all, or a window that exists but stays hidden.
    // Pumping first gives a late show the chance to happen.
    EXPECT_FALSE(window.Handle() && IsWindowVisible(window.Handle()));
    EXPECT_TRUE(stub_engine::state().pluginsRegistered.empty());
}

TEST_F(HostWindowTest, TheViewFillsTheClientAreaAfterAResizeAndFontChangesReachTheEngine)
{
    HostWindow window(project);
    ASSERT_TRUE(window.CreateTopLevel(L"Vantrel AI", 10, 10, 1280, 720));
    pumpMessages();
    // SWP_NOMOVE makes the zero position ignored. The 700 by 500 is the outer size, frame
    // included, so the view is compared with the client area and not with these numbers.
    SetWindowPos(window.Handle(), nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE);
    pumpMessages();
    RECT client{}, child{};
    GetClientRect(window.Handle(), &client);
    GetClientRect(childOf(window.Handle()), &child);
    EXPECT_EQ(child.right, client.right);
    EXPECT_EQ(child.bottom, client.bottom);

    // SendMessageW runs the window procedure before it returns, so the count can be read without
    // pumping.
    SendMessageW(window.Handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(stub_engine::state().fontReloads, 1);
}

TEST_F(HostWindowTest, ClosingReleasesTheEngineBeforeTheQuitAndOnlyWhenAsked)
{
    for (const bool quitWhenClosed : {true, false}) {
        // The release count is expected to be 1 in each round, so it has to start again from zero.
        stub_engine::state() = {};
        HostWindow window(project);
        ASSERT_TRUE(window.CreateTopLevel(L"Vantrel AI", 10, 10, 1280, 720));
        window.SetQuitWhenClosed(quitWhenClosed);
        pumpMessages();
        SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(window.Handle(), nullptr) << quitWhenClosed;
        EXPECT_EQ(stub_engine::state().controllersReleased, 1) << quitWhenClosed;
        // Asked without pumping in between, because pumpMessages would swallow the quit. Taking it
        // here also leaves the queue clear for the second round, which expects none.
        EXPECT_EQ(quitPosted(), quitWhenClosed);
    }
}

TEST_F(HostWindowTest, TheLastWindowObjectUnregistersTheClassAndALaterOneRegistersItAgain)
{
    // The counts are compared with this starting value, so the test does not assume that it is
    // zero.
    const int before = Win32Window::LiveWindows();
    WNDCLASSW found{};
    {
        HostWindow first(project);
        HostWindow second(project);
        // Counted before either native window is created: it is the objects that count, not their
        // handles. That is why the class must survive first.DestroyTopLevel() below.
        EXPECT_EQ(Win32Window::LiveWindows(), before + 2);
        ASSERT_TRUE(first.CreateTopLevel(L"one", 10, 10, 300, 200));
        ASSERT_TRUE(second.CreateTopLevel(L"two", 10, 10, 300, 200));
        first.DestroyTopLevel();
        EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"VANTREL_STUDIO_WINDOW", &found))
            << "another window object still lives";
    }
    EXPECT_EQ(Win32Window::LiveWindows(), before);
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), L"VANTREL_STUDIO_WINDOW", &found));
    HostWindow again(project);
    EXPECT_TRUE(again.CreateTopLevel(L"again", 10, 10, 300, 200));
}

TEST(Utf16ToUtf8OnWindows, ConvertsWithTheSystemAndGivesNothingForInvalidText)
{
    EXPECT_EQ(Utf16ToUtf8(nullptr), "");
    EXPECT_EQ(Utf16ToUtf8(L""), "");
    // The second character lies beyond 16 bits, so in UTF-16 it is the pair D83C DFAC, which must
    // become one sequence of four bytes and not two of three.
    EXPECT_EQ(Utf16ToUtf8(L"caf\u00e9 \U0001F3AC"), "caf\xc3\xa9 \xf0\x9f\x8e\xac");
    // A high surrogate followed by an ordinary letter. It is built as an array because a string
    // literal may not name a lone surrogate. The valid letters around it must not survive either:
    // the whole result is empty.
    const wchar_t unpaired[] = {L'a', wchar_t(0xD800), L'b', 0};
    EXPECT_EQ(Utf16ToUtf8(unpaired), "");
}

TEST(CommandLineOnWindows, ThePathOfTheProgramIsNeverAnArgument)
{
    // The name is searched for anywhere in an argument, so running the tests with an option that
    // contains it, such as an output path, fails here.
    for (const std::string &argument : CommandLineArgumentsUtf8())
        EXPECT_EQ(argument.find("win32_host_tests"), std::string::npos) << argument;
}

} // namespace
