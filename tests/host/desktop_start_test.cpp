/*
 * Checks what a start of the studio decides early on: whether it only prints, which arguments are
 * links, whether it uses the portal's dialogs, and whether a running studio takes over its
 * arguments. The first three are plain tables of inputs and expected answers. The single-instance
 * tests use real local sockets, whose path follows HOME and XDG_RUNTIME_DIR, so a sender reaches a
 * listener only while both variables are as they were when it began to listen. Listener and sender
 * share one process, and signals arrive while the test waits in the event loop.
 */
#include "host/command_line.h"
#include "host/portal_dialogs.h"
#include "host/single_instance.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(CommandLine, OnlyHelpAndVersionEndTheStartBeforeAWindow)
{
    // An option counts wherever it stands, even after a link, but only as a whole word:
    // "--versions" does not end the start.
    struct Case { std::vector<const char *> arguments; bool printOnly; };
    const Case cases[] = {
        {{"studio"}, false},
        {{"studio", "--version"}, true},
        {{"studio", "-v"}, true},
        {{"studio", "--help"}, true},
        {{"studio", "-h"}, true},
        {{"studio", "vantrelai://tools/teleprompter"}, false},
        {{"studio", "https://app.example/preview/tok", "--help"}, true},
        {{"studio", "--versions"}, false},
    };
    for (const auto &c : cases) {
        auto arguments = c.arguments;
        // Behind the cast are string literals, so the callee may only read them. No null pointer
        // closes the list as in a real argv; the count is its only end.
        EXPECT_EQ(command_line::asksToPrintOnly(int(arguments.size()), const_cast<char **>(arguments.data())), c.printOnly)
            << arguments.back();
    }
}

TEST(CommandLine, LinksReachTheAppAndUnknownOptionsDoNotStopThem)
{
    // The program name and unknown options are left out and the rest keeps its order. "a" and "b"
    // show that an argument need not look like a link to be passed on.
    struct Case { QStringList arguments; QStringList links; };
    const QList<Case> cases{
        {{u"studio"_s}, {}},
        {{u"studio"_s, u"vantrelai://tools/teleprompter"_s}, {u"vantrelai://tools/teleprompter"_s}},
        {{u"studio"_s, u"--unknown"_s, u"https://app.example/preview/tok"_s}, {u"https://app.example/preview/tok"_s}},
        {{u"studio"_s, u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(command_line::positionalArguments(c.arguments), c.links) << c.arguments.join(u' ').toStdString();
}

TEST(PortalDialogs, ThePortalIsChosenOnlyWhenTheSessionHasOneAndTheUserChoseNoTheme)
{
    // Meets every condition for the portal. Each refused row changes one field of it, so a failure
    // points at that one condition.
    const portal_dialogs::Session ready{.chosenTheme = {}, .platform = u"xcb"_s, .hasSessionBus = true,
                                        .portalInstalled = true, .themeInstalled = true};
    struct Case { const char *name; portal_dialogs::Session session; bool portal; };
    // Works on a copy, so a change made for one row does not carry over to the next.
    auto with = [&](auto change) { auto session = ready; change(session); return session; };
    const Case cases[] = {
        {"a desktop session with a portal", ready, true},
        {"no platform named", with([](auto &s) { s.platform.clear(); }), true},
        {"the user's own theme", with([](auto &s) { s.chosenTheme = u"gtk3"_s; }), false},
        {"no session bus", with([](auto &s) { s.hasSessionBus = false; }), false},
        {"no portal service", with([](auto &s) { s.portalInstalled = false; }), false},
        {"no portal theme plugin", with([](auto &s) { s.themeInstalled = false; }), false},
        {"offscreen", with([](auto &s) { s.platform = u"offscreen"_s; }), false},
        {"minimal", with([](auto &s) { s.platform = u"minimal"_s; }), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(portal_dialogs::shouldUsePortal(c.session), c.portal) << c.name;
}

// Each case has a home and runtime folder of its own, as a walk or a test start has.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        // The XDG rules want the runtime folder open to its owner alone, mode 0700.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The environment belongs to the whole process, so both variables are set anew for each
        // test and before any socket path is asked for.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    // Both folders are fixture members and so outlive the SingleInstance objects inside a test;
    // they are deleted only after the listener is gone.
    QTemporaryDir home;
    QTemporaryDir runtime;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheRunningStudio)
{
    EXPECT_FALSE(SingleInstance::handOff({u"first"_s}, 200)) << "no studio runs yet";
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    EXPECT_TRUE(running.socketPath().startsWith(runtime.path()));
    // Set up before the hand-off, since a spy records only what is emitted after it was made.
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);

    // The space and the "ü" show that an argument arrives whole and is neither split nor changed
    // on the way.
    const QStringList links{u"vantrelai://tools/teleprompter"_s, u"with space ü"_s};
    ASSERT_TRUE(SingleInstance::handOff(links));
    // wait() counts only signals that come while it runs, so handOff has to return before the
    // running studio has reported the arguments.
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.first().first().toStringList(), links);

    // A start with nothing to open still reaches it: it raises the window.
    ASSERT_TRUE(SingleInstance::handOff({}));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(received.last().first().toStringList().isEmpty());

    SingleInstance second;
    EXPECT_FALSE(second.listen()) << "a second studio must not take over the first one's socket";
}

TEST_F(SingleInstanceTest, TheSocketOfAStudioThatCrashedIsTakenOver)
{
    {
        // A plain file at the socket's path plays what a crash leaves behind: the name is taken,
        // but nobody answers.
        QFile stale(SingleInstance::socketPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(SingleInstance::handOff({u"lost"_s}, 200));
    SingleInstance running;
    // listen() has to tell a dead path from a live one: it replaces this file, yet in the test
    // above it refuses while the first studio answers.
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);
    ASSERT_TRUE(SingleInstance::handOff({u"found"_s}));
    ASSERT_TRUE(received.wait(5000));
    // "found" comes first, so the arguments of the failed hand-off were not kept for later.
    EXPECT_EQ(received.first().first().toStringList(), QStringList{u"found"_s});
}

// The studio's socket is a plain one: any local-socket peer reaches it, only the user may, and
// a hand-off is one whole line however it is cut; anything else is dropped.
TEST_F(SingleInstanceTest, OnlyTheUsersWholeLinesAreHandOffs)
{
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    // Qt reports the rights of the current user beside those of the owner. Masking them out leaves
    // owner, group and others, so the comparison also proves that the last two have none.
    EXPECT_EQ(QFileInfo(SingleInstance::socketPath()).permissions()
                  & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);

    QLocalSocket pieces;
    pieces.connectToServer(SingleInstance::socketPath());
    ASSERT_TRUE(pieces.waitForConnected(5000));
    pieces.write(R"(["vantrelai://tools/)");
    ASSERT_TRUE(pieces.waitForBytesWritten(5000));
    // Gives the studio a chance to read the first piece; without it the empty spy would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
    // The newline stands in a literal of its own because a raw string would keep the backslash as
    // text. The two pieces together make one line holding a JSON array.
    pieces.write(R"(teleprompter"])" "\n");
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.first().first().toStringList(), QStringList{u"vantrelai://tools/teleprompter"_s});
    // The studio closes the connection once it has taken a hand-off.
    EXPECT_TRUE(testing_support::waitUntil([&] { return pieces.state() == QLocalSocket::UnconnectedState; }));

    // More than a hand-off can be is cut off unread; a peer that leaves mid-line hands nothing.
    QLocalSocket flood;
    flood.connectToServer(SingleInstance::socketPath());
    ASSERT_TRUE(flood.waitForConnected(5000));
    // 71,680 bytes without a newline: the connection has to end although no whole line ever comes.
    flood.write(QByteArray(70 * 1024, 'x'));
    EXPECT_TRUE(testing_support::waitUntil([&] { return flood.state() == QLocalSocket::UnconnectedState; }))
        << "the studio did not close a connection past the limit";
    QLocalSocket leaving;
    leaving.connectToServer(SingleInstance::socketPath());
    ASSERT_TRUE(leaving.waitForConnected(5000));
    leaving.write(R"(["half)");
    ASSERT_TRUE(leaving.waitForBytesWritten(5000));
    leaving.disconnectFromServer();
    ASSERT_TRUE(SingleInstance::handOff({u"after"_s}));
    ASSERT_TRUE(received.wait(5000));
    // The link sent in pieces and "after" make two; the flood and the half line added nothing, and
    // the studio still listens after both.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.last().first().toStringList(), QStringList{u"after"_s});
}

TEST_F(SingleInstanceTest, StudiosWithHomesOfTheirOwnNeverMeet)
{
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    // Read before HOME changes, as the path is worked out from the environment at the time of the
    // call.
    const QString first = SingleInstance::socketPath();
    QTemporaryDir otherHome;
    qputenv("HOME", otherHome.path().toUtf8());
    EXPECT_NE(SingleInstance::socketPath(), first);
    // The first studio still listens and the runtime folder is the same, so the different home
    // alone keeps the two apart.
    EXPECT_FALSE(SingleInstance::handOff({u"elsewhere"_s}, 200));
}

} // namespace
