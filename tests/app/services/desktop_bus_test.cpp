/*
 * Checks how the studio follows the desktop's colour scheme and sends notifications, with fake
 * services on a private session bus instead of the real desktop. The fakes sit on one bus
 * connection and the code under test uses another, so calls and signals pass through the bus
 * daemon. Tests that need a fake register it before they start the client side. Replies and
 * signals arrive only while an event loop runs, so the tests wait with a time limit before they
 * check.
 */
#include "Platform/desktop_bus.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 5000;

// The desktop portal's settings, answering one colour scheme.
class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        reads.append(group + u'/' + key);
        // Older portals wrap the value twice, as this one does.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }

public:
    QStringList reads;
};

// A notification server that keeps what it was asked to show.
class FakeNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown { QString summary; QString body; QStringList actions; };
    QList<Shown> shown;

public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        shown.append({summary, body, actions});
        // The size after the append serves as the id, so the first notification gets 1, which the
        // click in the last test refers to.
        return uint(shown.size());
    }
};

class DesktopBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!bus.running())
            GTEST_SKIP() << "dbus-daemon is not installed: no private session bus";
        service = bus.connect(u"fake-desktop"_s);
        ASSERT_TRUE(service.isConnected());
    }

    // Has to return void because ASSERT_TRUE leaves by a plain return; that ends this helper only,
    // and the calling test goes on. The object is registered before the name, so whoever sees the
    // name can already call Read.
    void servePortal()
    {
        ASSERT_TRUE(service.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(u"org.freedesktop.portal.Desktop"_s));
    }

    void sendSignal(const QString &path, const QString &interface, const QString &name, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(arguments);
        ASSERT_TRUE(service.send(message));
    }

    void changeScheme(uint value)
    {
        // Set before the signal goes out, so a Read made in answer to it gives the same value.
        portal.scheme = value;
        sendSignal(u"/org/freedesktop/portal/desktop"_s, u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s,
                   {u"org.freedesktop.appearance"_s, u"color-scheme"_s, QVariant::fromValue(QDBusVariant(value))});
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor, so the member starts under a name with no
    // connection behind it until SetUp assigns the real one.
    QDBusConnection service{u"unused"_s};
    FakePortal portal;
    FakeNotifications notifications;
};

TEST(DesktopColorScheme, ThePortalValuesMapToTheSchemes)
{
    struct Case { uint value; desktop_bus::ColorScheme scheme; };
    const Case cases[] = {
        {0, desktop_bus::ColorScheme::noPreference},
        {1, desktop_bus::ColorScheme::dark},
        {2, desktop_bus::ColorScheme::light},
        {7, desktop_bus::ColorScheme::noPreference},
    };
    // A number outside 0 to 2, here 7, gives noPreference just as 0 does.
    for (const auto &c : cases)
        EXPECT_EQ(desktop_bus::colorSchemeOf(c.value), c.scheme) << c.value;
}

TEST_F(DesktopBusTest, TheWatcherReadsTheSchemeAndFollowsItsChanges)
{
    portal.scheme = 2;
    servePortal();
    const QDBusConnection client = bus.connect(u"studio"_s);
    desktop_bus::ColorSchemeWatcher watcher(client.name());
    QSignalSpy changed(&watcher, &desktop_bus::ColorSchemeWatcher::changed);
    // The first change comes from the initial Read. The fake portal lives in this same thread, so
    // the loop that wait() runs also answers that call.
    ASSERT_TRUE(changed.wait(kWaitMs));
    EXPECT_EQ(watcher.scheme(), desktop_bus::ColorScheme::light);
    EXPECT_EQ(portal.reads, QStringList{u"org.freedesktop.appearance/color-scheme"_s});

    changeScheme(1);
    ASSERT_TRUE(changed.wait(kWaitMs));
    EXPECT_EQ(watcher.scheme(), desktop_bus::ColorScheme::dark);

    // Another setting of the portal changes nothing.
    sendSignal(u"/org/freedesktop/portal/desktop"_s, u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s,
               {u"org.freedesktop.appearance"_s, u"accent-color"_s, QVariant::fromValue(QDBusVariant(uint(2)))});
    // Signals from one sender arrive in order, so once this change is seen the accent-color signal
    // has been handled too. Its value 2 would read as light if the key were ignored, and the count
    // would pass 3: light, dark, noPreference.
    changeScheme(0);
    ASSERT_TRUE(changed.wait(kWaitMs));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(watcher.scheme(), desktop_bus::ColorScheme::noPreference);
}

TEST_F(DesktopBusTest, WithoutAPortalTheSchemeStaysUnknown)
{
    const QDBusConnection client = bus.connect(u"studio"_s);
    desktop_bus::ColorSchemeWatcher watcher(client.name());
    QSignalSpy changed(&watcher, &desktop_bus::ColorSchemeWatcher::changed);
    // This wait runs its full length when the test passes, hence 300 ms and not kWaitMs. The
    // scheme stays an empty optional, which is distinct from noPreference, the answer to a portal
    // that replies 0.
    EXPECT_FALSE(changed.wait(300));
    EXPECT_FALSE(watcher.scheme().has_value());
}

// The system mode follows the desktop live: the theme turns when the portal's setting does.
TEST_F(DesktopBusTest, TheSystemThemeTurnsWithTheDesktopsColourScheme)
{
    portal.scheme = 2;
    servePortal();
    // The address of the private bus goes in through the environment, before the theme is
    // installed.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    ThemeController::instance().resetForTesting();
    ThemeController::instance().setMode(ThemeMode::system);
    AppTheme::instance().install();
    EXPECT_TRUE(QTest::qWaitFor([] { return !AppThemeContext::colors().isDark(); }, kWaitMs)) << "light from the portal";
    changeScheme(1);
    EXPECT_TRUE(QTest::qWaitFor([] { return AppThemeContext::colors().isDark(); }, kWaitMs)) << "dark once it changed";
    changeScheme(2);
    EXPECT_TRUE(QTest::qWaitFor([] { return !AppThemeContext::colors().isDark(); }, kWaitMs));

    // A chosen mode wins over the desktop.
    ThemeController::instance().setMode(ThemeMode::dark);
    changeScheme(2);
    // No change is expected, so there is nothing to wait for; the fixed pause gives the light
    // signal time to arrive.
    QTest::qWait(100);
    EXPECT_TRUE(AppThemeContext::colors().isDark());
    AppTheme::instance().clearForTesting(true);
}

TEST_F(DesktopBusTest, AFinishedGenerationWhileTheStudioIsHiddenNotifiesAndItsActionBringsItBack)
{
    ASSERT_TRUE(service.registerObject(u"/org/freedesktop/Notifications"_s, &notifications, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(u"org.freedesktop.Notifications"_s));
    const QDBusConnection client = bus.connect(u"studio"_s);
    auto &generations = GenerationNotificationService::instance();
    generations.useBusForTesting(client.name());
    StudioErgonomicsService::instance().setUiSoundEffects(false);

    // The studio's window exists but is not shown: minimised, and the studio not the active one.
    QWidget window;
    window.setWindowState(Qt::WindowMinimized);
    // Creates the native window without showing it; windowHandle() below would be null otherwise.
    window.winId();
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    generations.notifyGenerationComplete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications.shown.isEmpty(); }, kWaitMs));
    EXPECT_EQ(notifications.shown.first().summary, u"Generation complete"_s);
    // The list holds pairs of key and label: default is a click on the notification itself, open
    // is a button.
    EXPECT_EQ(notifications.shown.first().actions, (QStringList{u"default"_s, u"Open"_s, u"open"_s, u"Open"_s}));

    // A click that comes before the reply carrying the notification's id is passed over; on a
    // busy machine that reply takes a while, so the click is repeated until the studio answers.
    QWindow *handle = window.windowHandle();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        sendSignal(u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s,
                   {uint(1), u"open"_s});
        // Both checks are needed, as a minimised window can still count as visible.
        return handle->isVisible() && !(handle->windowStates() & Qt::WindowMinimized);
    }, kWaitMs));
}

} // namespace

#include "desktop_bus_test.moc"
