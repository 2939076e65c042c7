/*
 * Shows the account's sessions as cards and lets the user end one of them or all the others. A
 * load first finds this device's session id, then reads the list, drops revoked entries, rebuilds
 * the cards and picks one of four states; the skeleton covers the page meanwhile. Both revoke
 * paths share the _busy flag, report by snack bar and load again on success. The work runs in
 * coroutines that can outlive the page, so they hold the service by shared pointer and test a
 * QPointer to the page after a wait before touching members again.
 */
#include "Authentication/Account/active_sessions_screen.h"

#include "Authentication/Account/account_parts.h"
#include "Authentication/Account/account_rules.h"
#include "Services/Session/session_service.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/relative_time.h"
#include "engine/log.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The two waits follow one another: without a local session id, a load can spend 6 s on the
// backend lookup and then 12 s on the list, before account_parts::limit has its say.
constexpr auto kListWait = 12s;
constexpr auto kBackendLookupWait = 6s;

// One hook for all screens, kept in a function-local static so that it exists by its first use.
// While it is empty, the real dialog is asked.
ActiveSessionsScreen::Confirm &confirmHook()
{
    static ActiveSessionsScreen::Confirm confirm;
    return confirm;
}

QCoro::Task<bool> confirmSignOutOthers(QWidget *context)
{
    // auto copies the function out of the hook, so the copy lives in this coroutine until the
    // answer comes, even if the hook is replaced meanwhile.
    if (const auto fake = confirmHook())
        co_return co_await fake(context);
    co_return co_await confirmDestructive(context, u"Sign out other devices?"_s,
                                          u"All other signed-in devices will be logged out immediately. This cannot be undone."_s,
                                          u"Sign out all"_s);
}

// The label is made without a parent; the layout it is added to has to give it one.
QLabel *label(const QString &text, const TextStyle &style, const QString &cls)
{
    auto *made = new QLabel(text);
    made->setFont(style.font());
    style::addClass(made, cls);
    return made;
}

// The platform's device drawn in white lines inside the 20-pixel box.
void paintDevice(QPainter &painter, const QRectF &box, const QString &kind)
{
    // The globe is handed to the icon painter, which gets its colour directly, so it is dealt with
    // before the pen is set up.
    if (kind == u"globe"_s) {
        icons::paint(painter, box, AppIcon::globe, Qt::white);
        return;
    }
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (kind == u"phone"_s || kind == u"android"_s) {
        // With the badge's box at (10, 10) and 20 wide, the body runs from x 14.5 to 25.5 and y 11
        // to 29, and the short line near its foot lies at y 26.5 from x 18.5 to 21.5.
        const QRectF body(box.center().x() - 5.5, box.top() + 1, 11, 18);
        painter.drawRoundedRect(body, 2.5, 2.5);
        painter.drawLine(QPointF(body.center().x() - 1.5, body.bottom() - 2.5), QPointF(body.center().x() + 1.5, body.bottom() - 2.5));
        return;
    }
    if (kind == u"devices"_s) {
        // Two outlines that overlap: in a box at (10, 10) the wide one covers x 11 to 23 and the
        // tall one x 21 to 29, set 5 pixels lower.
        painter.drawRoundedRect(QRectF(box.left() + 1, box.top() + 3, 12, 9), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(box.left() + 11, box.top() + 8, 8, 11), 1.5, 1.5);
        return;
    }
    // A laptop: the screen over its base.
    painter.drawRoundedRect(QRectF(box.left() + 3, box.top() + 3, 14, 10), 1.5, 1.5);
    // The base is wider than the screen: in a box at (10, 10) it runs from x 10.5 to 29.5 at y 26,
    // three pixels under the screen's lower edge.
    painter.drawLine(QPointF(box.left() + 0.5, box.top() + 16), QPointF(box.right() - 0.5, box.top() + 16));
}

// The round badge of a platform; this device's has the brand gradient.
class PlatformBadge final : public QWidget {
public:
    PlatformBadge(account_rules::PlatformLook look, bool current) : _look(std::move(look)), _current(current)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (_current) {
            // Read at each paint rather than stored, so a repaint uses the colours in force then.
            // For this device the gradient replaces the platform's own colour.
            const auto colors = AppThemeContext::colors(this);
            QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
            gradient.setColorAt(0, colors.accent);
            gradient.setColorAt(1, colors.accentGradientEnd);
            painter.setBrush(gradient);
        } else {
            painter.setBrush(_look.color);
        }
        painter.drawRoundedRect(rect(), 12, 12);
        // The 20-pixel box starts at 10, which centres it in the 40-pixel badge. paintDevice sets
        // its own pen, as the badge was filled with none.
        paintDevice(painter, QRectF(10, 10, 20, 20), _look.iconName);
    }

private:
    account_rules::PlatformLook _look;
    bool _current;
};

// The result goes into a shared holder instead of being returned, because endsWithin reports only
// whether the task ended in time. Both pointers are taken by value and so live in the coroutine's
// frame: an answer that comes after the caller has stopped waiting still has somewhere to go. An
// exception leaves the holder empty.
QCoro::Task<> fetchBackendId(std::shared_ptr<SessionService> sessions, std::shared_ptr<std::optional<QString>> into)
{
    *into = co_await sessions->fetchCurrentSessionIdFromBackend();
}

// Works like fetchBackendId. The holder's optional stays empty until an answer is stored, and is
// also empty when the service itself returns no list; loadAll treats both as a failure.
QCoro::Task<> readList(std::shared_ptr<SessionService> sessions, std::shared_ptr<std::optional<QList<SessionModel>>> into)
{
    *into = co_await sessions->readSessions();
}

// An exception_ptr cannot be looked into directly, so it is thrown again and caught by type.
// Anything not derived from std::exception ends as "unknown error". The pointer must not be null,
// as rethrowing a null one is undefined.
QString errorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return u"unknown error"_s;
}

} // namespace

void ActiveSessionsScreen::setConfirmForTesting(Confirm confirm)
{
    confirmHook() = std::move(confirm);
}

// Builds two stacked pages, the skeleton and the real one. The real page holds a header that stays
// in place and, below it, the error, empty and content blocks, of which show() leaves at most one
// visible. All widgets must exist before the load at the end, because a QCoro task runs at once up
// to its first suspension, and loadAll calls show() before that.
ActiveSessionsScreen::ActiveSessionsScreen(QWidget *parent)
    : QWidget(parent)
    , _sessions(std::make_shared<SessionService>())
{
    // On the frame like its neighbours, for the back arrow; the page draws its own heading.
    auto *frame = new PageFrame(this, u"ActiveSessionsScreen"_s, {.title = {}, .body = PageFrame::Body::fixed});
    auto *holder = new QWidget;
    _stack = new QStackedLayout(holder);
    frame->body()->addWidget(holder, 1);

    // The skeleton: a title bar, a subtitle bar and three card blocks.
    _skeleton = new QWidget;
    _skeleton->setObjectName(u"sessionsSkeleton"_s);
    auto *bones = new QVBoxLayout;
    bones->setSpacing(12);
    bones->addWidget(ShimmerBox::fixed(180, 34, 10));
    bones->addWidget(ShimmerBox::fixed(240, 16, 8));
    bones->addSpacing(8);
    for (int i = 0; i < 3; ++i)
        bones->addWidget(new ShimmerBox(130, 16));
    bones->addStretch(1);
    auto *skeletonBody = new QWidget;
    skeletonBody->setLayout(bones);
    auto *skeletonOuter = new QVBoxLayout(_skeleton);
    skeletonOuter->setContentsMargins(0, 0, 0, 0);
    skeletonOuter->addWidget(new ResponsiveBody(skeletonBody, account_parts::kBodyMaxWidth));
    _stack->addWidget(_skeleton);

    _page = new QWidget;
    QVBoxLayout *column = account_parts::scrollingBody(_page);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = label(u"Active Sessions"_s, AppTypography::headingLg(), u"text-primary"_s);
    // The text style's font is copied, made bold and set again, because a widget's font cannot be
    // changed in place.
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto *subtitle = label(u"Manage devices signed in to your account."_s, AppTypography::bodyMd(), u"text-secondary"_s);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    _signOutOthers = new QPushButton(u"Sign out others"_s);
    _signOutOthers->setObjectName(u"signOutOthers"_s);
    style::addClass(_signOutOthers, u"text"_s);
    _signOutOthers->setIcon(icons::icon(AppIcon::logout, AppThemeContext::colors(this).error, 16));
    header->addWidget(_signOutOthers, 0, Qt::AlignTop);
    // Takes the place of the button beside it: setBusy shows one and hides the other.
    _busyRing = new ProgressSpinner(18, 2, ColorRole::primary);
    _busyRing->hide();
    header->addWidget(_busyRing, 0, Qt::AlignTop);
    column->addLayout(header);

    _errorState = new QWidget;
    _errorState->setObjectName(u"sessionsError"_s);
    auto *errorColumn = new QVBoxLayout(_errorState);
    errorColumn->setAlignment(Qt::AlignHCenter);
    auto *errorTitle = label(u"Could not load sessions"_s, AppTypography::titleMd(), u"text-primary"_s);
    errorTitle->setAlignment(Qt::AlignCenter);
    auto *errorHint = label(u"Try closing and reopening this page."_s, AppTypography::bodySm(), u"text-secondary"_s);
    errorHint->setAlignment(Qt::AlignCenter);
    auto *retry = new QPushButton(u"Retry"_s);
    retry->setObjectName(u"sessionsRetry"_s);
    style::addClass(retry, u"primary small"_s);
    errorColumn->addSpacing(24);
    errorColumn->addWidget(errorTitle);
    errorColumn->addWidget(errorHint);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    column->addWidget(_errorState);

    _emptyState = new QWidget;
    _emptyState->setObjectName(u"sessionsEmpty"_s);
    auto *emptyColumn = new QVBoxLayout(_emptyState);
    auto *emptyTitle = label(u"No active sessions"_s, AppTypography::titleMd(), u"text-primary"_s);
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto *emptyHint = label(u"Devices signed into your account\nwill appear here."_s, AppTypography::bodySm(), u"text-secondary"_s);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addSpacing(24);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyHint);
    column->addWidget(_emptyState);

    _content = new QWidget;
    auto *contentColumn = new QVBoxLayout(_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(12);
    _count = label({}, AppTypography::labelMd(), u"text-secondary"_s);
    _count->setObjectName(u"sessionsCount"_s);
    contentColumn->addWidget(_count);
    // Only this inner layout is emptied and refilled by rebuildCards; the count label above it
    // stays and just gets new text.
    _cards = new QVBoxLayout;
    _cards->setSpacing(12);
    contentColumn->addLayout(_cards);
    column->addWidget(_content);
    column->addStretch(1);
    _stack->addWidget(_page);

    // The page is the context object, so the connection ends with it and a click cannot start a
    // load on a deleted page.
    connect(retry, &QPushButton::clicked, this, [this] { detached_task::runDetached(loadAll(), u"ActiveSessions.retry"_s); });
    connect(_signOutOthers, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(revokeOthers(), u"ActiveSessions.revokeOthers"_s); });
    show(State::loading);
    detached_task::runDetached(loadAll(), u"ActiveSessions.load"_s);
}

ActiveSessionsScreen::~ActiveSessionsScreen() = default;

// Keeps _state, the stack and the three blocks in step, so a state change should go through here.
// Error, empty and content are all the same stacked page with a different block visible, which is
// why the header remains in each of them.
void ActiveSessionsScreen::show(State state)
{
    _state = state;
    _stack->setCurrentWidget(state == State::loading ? _skeleton : _page);
    _errorState->setVisible(state == State::error);
    _emptyState->setVisible(state == State::empty);
    _content->setVisible(state == State::content);
}

// Asks the local lookup first and the backend only if that gives nothing, an empty id or an
// exception. Failures are logged and not passed on, since the list can be shown without the id.
// With no id, no card is marked as this device and each card gets a Revoke button.
QCoro::Task<std::optional<QString>> ActiveSessionsScreen::resolveCurrentSessionId()
{
    auto sessions = _sessions;
    try {
        if (auto local = co_await sessions->getCurrentSessionId(); local && !local->isEmpty())
            co_return local;
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Local session lookup error: "_s + QString::fromUtf8(error.what()));
    }
    // Null until fetchBackendId stores an answer; after a timeout it is not read.
    auto fromBackend = std::make_shared<std::optional<QString>>();
    try {
        const auto wait = account_parts::limit(kBackendLookupWait);
        const bool inTime = co_await account_parts::endsWithin(fetchBackendId(sessions, fromBackend), wait);
        if (!inTime)
            qCWarning(lcSession).noquote() << u"Backend session lookup error (non-fatal): timed out"_s;
        else if (*fromBackend && !(*fromBackend)->isEmpty())
            co_return *fromBackend;
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Backend session lookup error (non-fatal): "_s
                                                  + QString::fromUtf8(error.what()));
    }
    // Looking at the list is no sign-in: this page never registers a device session of its own.
    co_return std::nullopt;
}

// Sets every result member only after the last wait, so the old id and list stay together until
// the new pair replaces them. It runs from the constructor, from Retry and after a successful
// revoke, and does not look at _busy itself.
QCoro::Task<> ActiveSessionsScreen::loadAll()
{
    QPointer self = this;
    show(State::loading);
    // A copy of the pointer, so the service stays alive for this coroutine even if the page is
    // deleted during a wait.
    auto sessions = _sessions;
    const std::optional<QString> current = co_await resolveCurrentSessionId();
    // The page may have been closed during the lookup; from here to the next wait its members may
    // be used again.
    if (!self)
        co_return;
    auto read = std::make_shared<std::optional<QList<SessionModel>>>();
    bool failed = false;
    try {
        const auto wait = account_parts::limit(kListWait);
        if (!co_await account_parts::endsWithin(readList(sessions, read), wait)) {
            qCWarning(lcSession).noquote() << u"listSessions error: timed out"_s;
            failed = true;
        }
    } catch (...) {
        // A catch-all, so that an exception of any type ends in the error state with its Retry
        // button instead of leaving the skeleton on screen.
        qCWarning(lcSession).noquote() << QString(u"listSessions error: "_s + errorText(std::current_exception()));
        failed = true;
    }
    if (!self)
        co_return;
    // A list that could not be read is an error to retry, not an account without devices.
    failed = failed || !read->has_value();
    _currentId = current;
    _list.clear();
    if (!failed) {
        // The first star is for the shared pointer, the second for the optional, which the failed
        // test above has shown to hold a list.
        for (const SessionModel &session : **read) {
            if (!session.isRevoked)
                _list.append(session);
        }
    }
    // The cards are ready before show() swaps the skeleton for the page. After a failure the list
    // is empty, so old cards go as well.
    rebuildCards();
    show(failed ? State::error : _list.isEmpty() ? State::empty : State::content);
}

// Draws the cards anew from _list and _currentId, with no reuse of the old ones. Call it after
// both have been set.
void ActiveSessionsScreen::rebuildCards()
{
    layout_utils::clearLayout(_cards);
    _count->setText(account_rules::activeDeviceCount(int(_list.size())));
    // Taken once, so that the ages on all cards are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const SessionModel &session : _list) {
        // An unknown current id makes this false for every card.
        const bool current = _currentId && session.sessionId == *_currentId;
        const auto look = account_rules::platformLook(session.platform);
        auto *card = new QFrame;
        card->setObjectName(u"sessionCard"_s);
        card->setProperty("sessionId", session.sessionId);
        style::addClass(card, current ? u"card elevated"_s : u"card"_s);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 14, 16, 12);
        column->setSpacing(8);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        top->addWidget(new PlatformBadge(look, current), 0, Qt::AlignTop);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto *name = label(session.deviceName, AppTypography::titleSm(), u"text-primary"_s);
        name->setObjectName(u"sessionDevice"_s);
        nameRow->addWidget(name);
        if (current) {
            auto *mark = label(u"This device"_s, AppTypography::caption(), u"this-device"_s);
            mark->setObjectName(u"thisDevice"_s);
            nameRow->addWidget(mark);
        }
        nameRow->addStretch(1);
        names->addLayout(nameRow);
        auto *platform = label(look.label, AppTypography::bodySm(), u"text-secondary"_s);
        platform->setObjectName(u"sessionPlatform"_s);
        names->addWidget(platform);
        top->addLayout(names, 1);
        auto *when = label(relative_time::shortAgo(session.lastActiveAt, now), AppTypography::caption(), u"chip"_s);
        when->setObjectName(u"sessionLastActive"_s);
        top->addWidget(when, 0, Qt::AlignTop);
        column->addLayout(top);
        auto *place = label(session.location + u"  ·  "_s + session.ipAddress, AppTypography::bodySm(), u"text-tertiary"_s);
        place->setObjectName(u"sessionPlace"_s);
        column->addWidget(place);
        auto *rule = new QFrame;
        style::addClass(rule, u"divider"_s);
        rule->setFixedHeight(1);
        column->addWidget(rule);
        auto *footer = new QHBoxLayout;
        auto *state = label(current ? u"Current session"_s : u"Signed in"_s, AppTypography::caption(), u"text-secondary"_s);
        footer->addWidget(state);
        footer->addStretch(1);
        // This device's own session has no Revoke button; the page offers that action for the
        // others only.
        if (!current) {
            auto *revoke = new QPushButton(u"Revoke"_s);
            // setBusy finds the buttons by this name, so the two must be changed together.
            revoke->setObjectName(u"sessionRevoke"_s);
            style::addClass(revoke, u"text"_s);
            // setBusy reaches only the buttons that exist when it runs, so one made while a revoke
            // is under way has to start disabled by itself.
            revoke->setEnabled(!_busy);
            // The id is copied for the click handler, because the session reference belongs to
            // _list, which the next load clears.
            const QString id = session.sessionId;
            connect(revoke, &QPushButton::clicked, this,
                    [this, id] { detached_task::runDetached(revokeSession(id), u"ActiveSessions.revoke"_s); });
            footer->addWidget(revoke);
        }
        column->addLayout(footer);
        _cards->addWidget(card);
    }
}

// The flag is what revokeSession and revokeOthers test to refuse a second start; the widgets only
// make it visible. Both the header and the Revoke buttons follow, so neither action can be clicked
// while the other runs.
void ActiveSessionsScreen::setBusy(bool busy)
{
    _busy = busy;
    _signOutOthers->setVisible(!busy);
    _busyRing->setVisible(busy);
    for (QPushButton *revoke : findChildren<QPushButton *>(u"sessionRevoke"_s))
        revoke->setEnabled(!busy);
}

void ActiveSessionsScreen::showSnack(const QString &message, bool success)
{
    showVSnackBar(this, message, SnackBarOptions{}.withDurationMs(2000).withIsSuccess(success).withIsError(!success));
}

// The id is taken by value and so kept in the coroutine's frame. The handler that passed it
// belongs to a button that a reload may delete.
QCoro::Task<> ActiveSessionsScreen::revokeSession(QString sessionId)
{
    if (_busy)
        co_return;
    QPointer self = this;
    setBusy(true);
    auto sessions = _sessions;
    const bool revoked = co_await sessions->revokeSession(sessionId);
    if (!self)
        co_return;
    // Released before the reload, so that the new cards come with enabled buttons. After a failure
    // there is no reload and the present cards stay usable.
    setBusy(false);
    showSnack(revoked ? u"Session revoked successfully."_s : u"Failed to revoke session."_s, revoked);
    if (revoked)
        co_await loadAll();
}

QCoro::Task<> ActiveSessionsScreen::revokeOthers()
{
    if (_busy)
        co_return;
    QPointer self = this;
    const bool confirmed = co_await confirmSignOutOthers(this);
    // _busy is tested again because another revoke may have started while the question was open;
    // the page is marked busy only after the answer. Declining ends here without a message.
    if (!self || !confirmed || _busy)
        co_return;
    setBusy(true);
    auto sessions = _sessions;
    const bool done = co_await sessions->revokeOtherSessions();
    if (!self)
        co_return;
    setBusy(false);
    showSnack(done ? u"All other sessions signed out."_s : u"Something went wrong."_s, done);
    if (done)
        co_await loadAll();
}
