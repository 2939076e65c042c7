/*
 * Talks to two desktop services over D-Bus without blocking: it follows the portal's colour scheme
 * and shows notifications whose click runs a callback. ColorSchemeWatcher passes both the first
 * reply and later signals through take(), which emits changed() only on a difference. Notifier
 * files each callback in _pending under the id the server returns, and a click or a close takes it
 * out again. Both hold the bus by name and stay idle if it is not connected. Replies and signals
 * arrive through the event loop.
 */
#include "Platform/desktop_bus.h"

#include "engine/log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace desktop_bus {

namespace {

const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kSettingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString kAppearance = u"org.freedesktop.appearance"_s;
const QString kColorScheme = u"color-scheme"_s;

const QString kNotificationsService = u"org.freedesktop.Notifications"_s;
const QString kNotificationsPath = u"/org/freedesktop/Notifications"_s;
const QString kNotificationsInterface = u"org.freedesktop.Notifications"_s;
// "default" is the click on the notification itself; the named action is its button.
const QString kDefaultAction = u"default"_s;
const QString kOpenAction = u"open"_s;
constexpr int kNotificationTimeoutMs = -1;   // the server's own

// The portal wraps the value in as many variants as its version likes.
QVariant unwrapped(QVariant value)
{
    // Peels one layer per turn: a uint 1 inside two QDBusVariants takes two turns and comes out as
    // the plain 1 that toUInt() can read.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// A bus signal handed to a function: QtDBus delivers signals only to slots.
class BusSignal final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QList<QVariant> &)>;

    static void connect(const QString &busName, const QString &service, const QString &path, const QString &interface,
                        const QString &name, QObject *owner, Handler handler)
    {
        // The owner is the receiver's QObject parent, so the subscription ends with the owner and
        // a handler that captures it is not called afterwards.
        auto *receiver = new BusSignal(owner);
        receiver->_handler = std::move(handler);
        // The string-based SLOT needs the exact signature of receive(). Taking the whole
        // QDBusMessage lets one slot serve signals with any arguments, so each handler must check
        // their number itself.
        QDBusConnection(busName).connect(service, path, interface, name, receiver, SLOT(receive(QDBusMessage)));
    }

private Q_SLOTS:
    void receive(const QDBusMessage &message) { _handler(message.arguments()); }

private:
    using QObject::QObject;
    Handler _handler;
};

} // namespace

QString sessionBusName()
{
    return QDBusConnection::sessionBus().name();
}

ColorScheme colorSchemeOf(uint portalValue)
{
    // 0 and any number not listed here count as no preference.
    switch (portalValue) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return ColorScheme::noPreference;
    }
}

ColorSchemeWatcher::ColorSchemeWatcher(const QString &busName, QObject *parent)
    : QObject(parent)
    , _busName(busName)
{
    QDBusConnection bus(_busName);
    if (!bus.isConnected())
        return;
    // Subscribed before the value is read, so a change made while the read is under way is not
    // missed.
    BusSignal::connect(_busName, kPortalService, kPortalPath, kSettingsInterface, u"SettingChanged"_s, this,
                       [this](const QList<QVariant> &arguments) {
                           // SettingChanged fires for every portal setting and carries namespace,
                           // key and value; only the colour scheme's is taken.
                           if (arguments.size() == 3 && arguments.at(0).toString() == kAppearance
                               && arguments.at(1).toString() == kColorScheme)
                               take(arguments.at(2));
                       });
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, u"Read"_s);
    read << kAppearance << kColorScheme;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // No portal, or one without the setting: the palette decides.
        if (!reply.isError())
            take(reply.argumentAt(0));
    });
}

void ColorSchemeWatcher::take(const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    bool ok = false;
    const uint number = plain.toUInt(&ok);
    // A value that is not a number is treated as no preference.
    const ColorScheme scheme = ok ? colorSchemeOf(number) : ColorScheme::noPreference;
    if (_scheme == scheme)
        return;
    // Stored before the signal goes out, so a slot that leads back into take() with the same value
    // stops at the comparison above.
    _scheme = scheme;
    Q_EMIT changed(scheme);
}

Notifier::Notifier(const QString &busName, QObject *parent)
    : QObject(parent)
    , _busName(busName)
{
    QDBusConnection bus(_busName);
    if (!bus.isConnected())
        return;
    BusSignal::connect(_busName, kNotificationsService, kNotificationsPath, kNotificationsInterface, u"ActionInvoked"_s,
                       this, [this](const QList<QVariant> &arguments) {
                           if (arguments.size() == 2)
                               actionInvoked(arguments.at(0).toUInt(), arguments.at(1).toString());
                       });
    // A notification that closes without a click drops its callback, so _pending does not keep it
    // and its captures. After a click the entry is already gone and the erase does nothing.
    BusSignal::connect(_busName, kNotificationsService, kNotificationsPath, kNotificationsInterface,
                       u"NotificationClosed"_s, this, [this](const QList<QVariant> &arguments) {
                           if (!arguments.isEmpty())
                               _pending.erase(arguments.at(0).toUInt());
                       });
}

void Notifier::notify(const QString &summary, const QString &body, const QString &actionLabel,
                      std::function<void()> activated)
{
    QDBusConnection bus(_busName);
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                                       kNotificationsInterface, u"Notify"_s);
    // The list alternates key and label, so both keys carry the same text and both lead to the
    // same callback.
    const QStringList actions{kDefaultAction, actionLabel, kOpenAction, actionLabel};
    const QVariantMap hints{{u"desktop-entry"_s, u"vantrelai-studio"_s}};
    // The 0 is the id of a notification to replace; none is replaced, so each call makes a new
    // one.
    call << QCoreApplication::applicationName() << uint(0) << u"vantrelai-studio"_s << summary << body << actions
         << hints << kNotificationTimeoutMs;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The lambda is mutable so that the callback can be moved into _pending; the id to file it
    // under is known only from this reply.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, activated = std::move(activated)](QDBusPendingCallWatcher *pending) mutable {
                pending->deleteLater();
                const QDBusPendingReply<uint> reply = *pending;
                if (reply.isError()) {
                    qCWarning(lcUi).noquote() << "Notification not shown:" << reply.error().message();
                    return;
                }
                if (activated)
                    _pending[reply.value()] = std::move(activated);
            });
}

void Notifier::actionInvoked(uint id, const QString &actionKey)
{
    // The signal can also report other action keys; those leave the callback in place.
    if (actionKey != kDefaultAction && actionKey != kOpenAction)
        return;
    const auto found = _pending.find(id);
    // The bus signal also reaches this program for notifications of other applications, whose ids
    // are normally not in _pending.
    if (found == _pending.end())
        return;
    // Moved out and erased before the call, so the callback runs at most once and may itself call
    // notify() without disturbing an entry in use.
    const std::function<void()> activated = std::move(found->second);
    _pending.erase(found);
    activated();
}

} // namespace desktop_bus

#include "desktop_bus.moc"
