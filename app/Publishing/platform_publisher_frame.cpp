/*
 * Lays out and runs what the platform publishing pages share: the connection card, the schedule
 * time with its suggestion, the status line, and saving changes to an existing post. State lives
 * in plain members, and refresh() carries it over to the widgets before it hands on to the derived
 * page's refreshControls(). Network work runs in coroutines that bracket themselves with
 * beginBusy() and endBusy(), and check after each wait that the page still exists. A derived page
 * builds its own controls first and then calls start(), which loads the status, the target
 * workspace and a suggested time.
 */
#include "Publishing/platform_publisher_frame.h"

#include "Components/link_opener.h"
#include "Publishing/optimal_time_banner.h"
#include "Publishing/post_composer_logic.h"
#include "Publishing/publishing_dialogs.h"
#include "Publishing/smart_schedule_picker.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/error_text.h"
#include "Utils/web_link.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBodyMaxWidth = 760;
// Room under the last control for the floating "Save changes".
constexpr int kFloatingButtonRoom = 80;

} // namespace

PlatformPublisherFrame::PlatformPublisherFrame(PublisherPlatform platform, std::optional<Workspace> workspace,
                                               std::optional<SocialPost> post, QWidget *parent)
    : QWidget(parent), _platform(std::move(platform)), _givenWorkspace(std::move(workspace)), _post(std::move(post))
{
    // A new post starts one hour ahead, so at 14:20 the page offers 15:20. A valid time on the
    // given post replaces this and is shown in local time.
    _scheduleAt = QDateTime::currentDateTime().addSecs(3600);
    if (_post && _post->scheduledAt && _post->scheduledAt->isValid())
        _scheduleAt = _post->scheduledAt->toLocalTime();
    buildFrame();
}

PlatformPublisherFrame::~PlatformPublisherFrame() = default;

void PlatformPublisherFrame::buildFrame()
{
    _frame = new PageFrame(this, _platform.pageName, {.title = _platform.title, .maxWidth = kBodyMaxWidth});
    style::addClass(this, _platform.id + u"-publisher"_s);
    QVBoxLayout *column = _frame->body();
    column->setSpacing(14);
    const QString fill = _platform.fillClass.isEmpty() ? u"primary"_s : _platform.fillClass;

    auto *card = new QFrame(this);
    card->setObjectName(u"statusCard"_s);
    style::addClass(card, u"card"_s);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 14, 16, 14);
    cardRow->setSpacing(12);
    _cardIcon = new IconView(AppIcon::link, ColorRole::textSecondary, 22, card);
    cardRow->addWidget(_cardIcon);
    _cardText = publishing_ui::textLabel(QString(), u"body-md"_s, card);
    _cardText->setObjectName(u"statusCardText"_s);
    cardRow->addWidget(_cardText, 1);
    column->addWidget(card);

    auto *connections = new QHBoxLayout;
    connections->setSpacing(10);
    _connectButton = new QPushButton(_platform.connectLabel, this);
    _connectButton->setObjectName(u"connectButton"_s);
    _connectButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_connectButton, fill);
    connect(_connectButton, &QPushButton::clicked, this, [this] { _connect(); });
    connections->addWidget(_connectButton);
    if (_platform.canDisconnect) {
        _disconnectButton = new QPushButton(u"Disconnect "_s + _platform.name, this);
        _disconnectButton->setObjectName(u"disconnectButton"_s);
        _disconnectButton->setCursor(Qt::PointingHandCursor);
        style::addClass(_disconnectButton, u"danger-outline"_s);
        connect(_disconnectButton, &QPushButton::clicked, this, [this] { _disconnect(); });
        connections->addWidget(_disconnectButton);
    }
    _refreshButton = new QPushButton(u"Refresh Status"_s, this);
    _refreshButton->setObjectName(u"refreshStatusButton"_s);
    _refreshButton->setCursor(Qt::PointingHandCursor);
    connect(_refreshButton, &QPushButton::clicked, this, [this] { _refreshStatus(); });
    connections->addWidget(_refreshButton);
    connections->addStretch(1);
    column->addLayout(connections);

    // This column, the banner slot, the action row and the footer are left empty here but already
    // hold their places, so widgets added later still land in the right order on the page.
    _fields = new QVBoxLayout;
    _fields->setSpacing(12);
    column->addLayout(_fields);

    _bannerSlot = new QVBoxLayout;
    column->addLayout(_bannerSlot);
    _scheduleButton = new QPushButton(this);
    _scheduleButton->setObjectName(u"scheduleTimeButton"_s);
    _scheduleButton->setCursor(Qt::PointingHandCursor);
    column->addWidget(_scheduleButton);

    _actions = new QHBoxLayout;
    _actions->setSpacing(12);
    column->addLayout(_actions);

    _status = publishing_ui::textLabel(QString(), u"body-sm text-secondary"_s, this);
    _status->setObjectName(u"statusLine"_s);
    _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(_status);
    _footer = new QVBoxLayout;
    column->addLayout(_footer);
    if (_post)
        column->addSpacing(kFloatingButtonRoom);
    column->addStretch(1);
    connect(_scheduleButton, &QPushButton::clicked, this, [this] { _pickScheduleTime(); });
    retintIcons();
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { retintIcons(); });

    if (_post) {
        // The button is in no layout because it floats over the content; placeSaveButton()
        // positions it. It exists only when a post is being edited, so other code must check the
        // pointer.
        _saveChanges = new QPushButton(u"Save changes"_s, this);
        _saveChanges->setObjectName(u"saveChangesButton"_s);
        _saveChanges->setCursor(Qt::PointingHandCursor);
        style::addClass(_saveChanges, u"primary"_s);
        connect(_saveChanges, &QPushButton::clicked, this, [this] { _saveDraftChanges(); });
        // The earlier call ran before this button existed, so its icon has to be set now.
        retintIcons();
    }
}

// The colour is passed in when an icon is made, so every theme change has to make the icons again.
void PlatformPublisherFrame::retintIcons()
{
    const AppColors c = AppThemeContext::colors();
    _scheduleButton->setIcon(icons::icon(AppIcon::history, c.textPrimary, 18));
    if (_disconnectButton)
        _disconnectButton->setIcon(icons::icon(AppIcon::linkOff, c.error, 16));
    if (_saveChanges)
        _saveChanges->setIcon(icons::icon(AppIcon::check, Qt::white, 18));
}

// Must wait until the derived page has built its controls, because refresh() ends in the virtual
// refreshControls(), which a base constructor could not dispatch to the derived class. The first
// refresh() fills the page before any answer arrives. The two coroutines then run side by side,
// and neither waits for the other.
void PlatformPublisherFrame::start()
{
    refresh();
    _refreshStatus();
    _loadTargetWorkspace();
}

// ---- state

void PlatformPublisherFrame::beginBusy()
{
    // The window's focus, not the application's: after a question the window may not be active yet.
    QWidget *focus = window()->focusWidget();
    // Only the outermost spell remembers the focus. In a nested one the button is already
    // disabled, and the focus is wherever Qt moved it.
    const bool first = _busy == 0;
    ++_busy;
    // This disables the controls, so it has to come after the focus was read and before the check
    // below asks whether the focused control lost its enabled state.
    refresh();
    // Qt hands the focus of a disabled button to the next control, which after the send buttons
    // is the back arrow: the next Enter would leave the screen. It comes back when the spell ends.
    if (first && focus && isAncestorOf(focus) && !focus->isEnabled()) {
        _focusBeforeBusy = focus;
        // Remembers where Qt moved the focus, so that endBusy() can tell an untouched focus from
        // one the user moved.
        _focusWhileBusy = window()->focusWidget();
    }
}

// Each beginBusy() needs exactly one endBusy(). Spells may overlap: when a status check and a save
// run together the count goes 1, 2, 1, 0, and the controls come back only at 0.
void PlatformPublisherFrame::endBusy()
{
    _busy = qMax(0, _busy - 1);
    // Enables the controls again first, since a disabled widget cannot take the focus back.
    refresh();
    if (_busy > 0 || !_focusBeforeBusy)
        return;
    QWidget *before = _focusBeforeBusy;
    _focusBeforeBusy = nullptr;
    // Unless the user moved on meanwhile.
    if (window()->focusWidget() == _focusWhileBusy && before->isEnabled() && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
}

bool PlatformPublisherFrame::canSend() const
{
    return !isBusy() && _connected;
}

void PlatformPublisherFrame::setStatus(const QString &text)
{
    _statusText = text;
    refresh();
}

void PlatformPublisherFrame::setScheduleShown(bool shown)
{
    _scheduleShown = shown;
    refresh();
}

// Once a time is marked as the user's choice, a suggestion that arrives later no longer replaces
// it.
void PlatformPublisherFrame::setScheduleTime(const QDateTime &time, bool chosenByUser)
{
    _scheduleAt = time;
    if (chosenByUser)
        _timeChosen = true;
    refresh();
}

// The order of the checks matters: a backend without configuration is reported before a missing
// connection. For a platform with a prefix, "..." stands in for the account label until one is
// known.
QString PlatformPublisherFrame::cardText() const
{
    if (!_configured)
        return _platform.name + u" integration is not configured on backend."_s;
    if (!_connected)
        return _platform.name + u" is not connected."_s;
    if (_platform.connectedPrefix.isEmpty())
        return _platform.name + u" is connected."_s;
    return _platform.connectedPrefix + _accountLabel.value_or(u"..."_s);
}

// Derives every shared widget from the members, so it can run any number of times. Code that
// changes a member directly has to make sure a refresh follows, or the page shows the old state.
void PlatformPublisherFrame::refresh()
{
    _cardText->setText(cardText());
    _cardIcon->setIcon(_connected ? AppIcon::checkCircle : AppIcon::link);
    _cardIcon->setRole(_connected ? ColorRole::success : ColorRole::textSecondary);

    _connectButton->setEnabled(!isBusy() && _configured);
    // With a disconnect button the two take turns by connection state. Without one, Connect stays
    // visible even when connected, so the user can go through the connection again.
    if (_disconnectButton) {
        _connectButton->setVisible(!_connected);
        _disconnectButton->setVisible(_connected);
        _disconnectButton->setEnabled(!isBusy());
    }
    _refreshButton->setEnabled(!isBusy());
    _scheduleButton->setText(_platform.schedulePrefix + post_composer::scheduleLabel(_scheduleAt));
    // Some platforms let the time be changed even while busy or not connected. This governs only
    // the picker button; canSend() still requires a connection and an idle page.
    _scheduleButton->setEnabled(_platform.scheduleAlwaysEnabled || (!isBusy() && _connected));
    _scheduleButton->setVisible(_scheduleShown);

    if (_suggestion) {
        // Worked out anew on each refresh, so choosing another time brings "Apply" back without
        // any extra bookkeeping.
        const bool applied = post_composer::sameMinute(_scheduleAt, _suggestion->dateTime);
        // The banner is made when the first suggestion arrives and updated in place after that.
        // Its callback reads _suggestion at the time of the click, so it applies the current
        // suggestion and not the one it was built with.
        if (!_banner) {
            _banner = new OptimalTimeSuggestionBanner(
                *_suggestion,
                [this] {
                    if (!_suggestion)
                        return;
                    setScheduleTime(_suggestion->dateTime);
                    showVSnackBar(this, u"Applied optimal time: "_s + _suggestion->fullLabel());
                },
                applied, this);
            _bannerSlot->addWidget(_banner);
        } else {
            _banner->setSuggestion(*_suggestion, applied);
        }
        _banner->setVisible(_scheduleShown);
    }
    _status->setText(_statusText);
    _status->setVisible(!_statusText.isEmpty());
    if (_saveChanges)
        _saveChanges->setEnabled(!isBusy());
    placeSaveButton();
    // Comes last, so the derived page sees the shared state and widgets already up to date.
    refreshControls();
}

void PlatformPublisherFrame::placeSaveButton()
{
    if (!_saveChanges)
        return;
    _saveChanges->adjustSize();
    // Keeps 24 pixels to the right and bottom edges: on a page 800 wide, a button 140 wide starts
    // at x = 636. The size must be adjusted first because the position depends on it.
    _saveChanges->move(width() - _saveChanges->width() - 24, height() - _saveChanges->height() - 24);
    // Widgets created later would otherwise cover the button.
    _saveChanges->raise();
}

// Tab follows the page from top to bottom: the screen's fields, the time, the screen's buttons,
// then the rest.
void PlatformPublisherFrame::orderFocus()
{
    QList<QWidget *> last{_scheduleButton};
    for (QLayout *row : {static_cast<QLayout *>(_actions), static_cast<QLayout *>(_footer)}) {
        // The rows are read when the order is made, so buttons added after that do not join it.
        // Stretches, spacings and nested layouts have no widget and are skipped.
        for (int i = 0; i < row->count(); ++i) {
            if (QWidget *w = row->itemAt(i)->widget())
                last << w;
        }
    }
    if (_saveChanges)
        last << _saveChanges;
    publishing_ui::placeLastInTabOrder(this, last);
}

void PlatformPublisherFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the page stands in its window: a new parent lays its chain out again.
    if (!_focusOrdered) {
        // Set before the work and never cleared, so showing the page again leaves the tab order
        // alone.
        _focusOrdered = true;
        orderFocus();
    }
}

void PlatformPublisherFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The floating button is in no layout, so nothing else moves it when the page changes size.
    placeSaveButton();
}

// ---- connection

QCoro::Task<> PlatformPublisherFrame::_refreshStatus()
{
    // The page can be closed while the request runs. The pointer then turns null, and the
    // coroutine must return without touching any member.
    QPointer self = this;
    beginBusy();
    setStatus(QString());
    try {
        const QJsonObject answer = co_await _platform.status();
        if (!self)
            co_return;
        // Only a JSON true counts. A missing key, null or the string "true" reads as false.
        _configured = answer.value(u"configured"_s) == QJsonValue(true);
        _connected = answer.value(u"connected"_s) == QJsonValue(true);
        if (!_platform.accountKey.isEmpty()) {
            const QJsonValue label = answer.value(_platform.accountKey);
            // An answer without a text label clears the old one, so a former account's name is not
            // shown for the new state.
            _accountLabel = label.isString() ? std::optional(label.toString()) : std::nullopt;
        }
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // Written directly because endBusy() refreshes anyway. The connection flags keep their
        // last values, so a failed check does not make a connected account look disconnected.
        _statusText = _platform.statusFailureText;
    }
    // Also set after a failure: it means that a check has finished, not that it succeeded.
    _statusLoaded = true;
    endBusy();
}

QCoro::Task<> PlatformPublisherFrame::_connect()
{
    QPointer self = this;
    beginBusy();
    setStatus(QString());
    try {
        const QString link = co_await _platform.connectUrl();
        if (!self)
            co_return;
        // A consent link is opened only when it is a web page.
        if (!web_link::isWebLink(link))
            throw std::runtime_error("Invalid URL");
        link_opener::openLink(this, link);
        // The user finishes connecting in the browser, so _connected is left alone here; it
        // changes when the status is next fetched. A refused link throws into the handler below
        // and so gets the same message as a failed request.
        _statusText = _platform.afterBrowserText;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        _statusText = _platform.connectFailureText;
    }
    endBusy();
}

QCoro::Task<> PlatformPublisherFrame::_disconnect()
{
    QPointer self = this;
    // Asked before the page turns busy, so a refusal leaves status text and controls as they were.
    const bool sure = co_await publishing_dialogs::confirm(
        this, u"Disconnect %1?"_s.arg(_platform.name),
        u"This will revoke posting permissions for your %1 account."_s.arg(_platform.name), u"Disconnect"_s, true);
    if (!self || !sure)
        co_return;
    beginBusy();
    setStatus(QString());
    try {
        co_await ApiService::disconnectLinkedIn();
        if (!self)
            co_return;
        // Changed only after the call succeeded; on an error the page goes on showing the account
        // as connected.
        _connected = false;
        _statusText = u"Disconnected from %1."_s.arg(_platform.name);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _statusText = u"Failed to disconnect: "_s + error_text::sentence(error);
    }
    endBusy();
}

// ---- workspace and time

QCoro::Task<> PlatformPublisherFrame::_loadTargetWorkspace()
{
    // What goes out is recorded in the given workspace, else in the one the user works in.
    _target = _givenWorkspace ? _givenWorkspace : WorkspaceContextService::instance().activeWorkspace();
    // Set even when no workspace was found, so "loaded" and "has a target" are separate questions.
    _workspaceLoaded = true;
    refresh();
    // Without a workspace no suggestion is requested and the page keeps its default time. No
    // member is used after this wait, so no check of the page is needed here.
    if (_target)
        co_await _loadOptimalTime(_target->id);
}

QCoro::Task<> PlatformPublisherFrame::_loadOptimalTime(QString workspaceId)
{
    QPointer self = this;
    QList<OptimalTimeSuggestion> suggestions;
    try {
        // The call asks for a single suggestion. A failure leaves the list empty and ends the same
        // way as no suggestion, without a message, because the page works without one.
        suggestions = co_await OptimalPostingTimeService::getOptimalSuggestions(1, _platform.id, workspaceId);
    } catch (const std::exception &) {
    }
    if (!self || suggestions.isEmpty())
        co_return;
    _suggestion = suggestions.first();
    // The suggestion always feeds the banner, but it becomes the schedule time only if neither the
    // post nor the user has set one. A post already planned for 09:00 keeps 09:00 and is merely
    // offered the better time.
    const bool postHasTime = _post && _post->scheduledAt && _post->scheduledAt->isValid();
    // A time the user picked meanwhile stays.
    if (!postHasTime && !_timeChosen)
        _scheduleAt = _suggestion->dateTime;
    refresh();
}

QCoro::Task<> PlatformPublisherFrame::_pickScheduleTime()
{
    QPointer self = this;
    std::optional<QDateTime> picked;
    if (_target) {
        picked = co_await SmartSchedulePicker::pickDateTime(this, _scheduleAt, _platform.id, _target->id);
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        VDateTimePickerOptions options;
        options.firstDate = now.date();
        options.lastDate = now.addDays(365).date();
        // A planned time that has passed cannot be offered, so the picker opens on tomorrow with
        // the same hour and minute: yesterday 09:30 becomes tomorrow 09:30.
        options.initialDate = _scheduleAt > now ? _scheduleAt.date() : now.addDays(1).date();
        options.initialTime = QTime(_scheduleAt.time().hour(), _scheduleAt.time().minute());
        options.refusePast = true;
        picked = co_await VDateTimePicker::pick(this, options);
    }
    if (!self || !picked)
        co_return;
    // Seconds are dropped, so 14:05:37 is kept as 14:05:00, in local time whichever picker
    // answered.
    setScheduleTime(QDateTime(picked->toLocalTime().date(),
                              QTime(picked->toLocalTime().time().hour(), picked->toLocalTime().time().minute())));
}

// ---- sending

QCoro::Task<bool> PlatformPublisherFrame::readyToSend(bool scheduling)
{
    // Checked before any question, so the user is not asked to confirm a time that would be
    // refused. Publishing at once ignores the schedule time.
    if (scheduling && !post_composer::isInFuture(_scheduleAt, QDateTime::currentDateTime())) {
        setStatus(u"Pick a time in the future to schedule this post."_s);
        co_return false;
    }
    // The first send goes through without a question; only a repeat needs consent, since it may
    // post twice.
    if (!_sentOnce)
        co_return true;
    QPointer self = this;
    const QString what = isEditing()
                             ? u"This post already went out from here. Sending it again updates its record in the workspace and replaces a schedule still waiting; a post already published is posted a second time."_s
                             : u"A post already went out from this screen. Sending again posts this one as a new post."_s;
    const QString confirmLabel = scheduling ? u"Schedule again"_s : u"Publish again"_s;
    const bool again = co_await publishing_dialogs::confirm(this, u"Send this post again?"_s, what, confirmLabel);
    // A page closed during the question counts as a refusal. The caller resumes after that as
    // well, so it must check its own pointer before touching the page.
    co_return self && again;
}

PlatformPublisherFrame::Record PlatformPublisherFrame::record(bool scheduling) const
{
    const QDateTime at = scheduling ? _scheduleAt : QDateTime::currentDateTime();
    // The offset is taken at the time of the post, not at the time of writing. In a zone with
    // summer time, a post written in January at 3600 seconds for July carries 7200.
    const int offset = at.toLocalTime().offsetFromUtc();
    // At most one of the two ids is filled. An existing post wins over the workspace, so sending
    // updates its record and does not start a second one.
    if (_post && !_post->id.isEmpty())
        return {.socialPostId = _post->id, .workspaceId = std::nullopt, .localUtcOffset = offset};
    if (_target)
        return {.socialPostId = std::nullopt, .workspaceId = _target->id, .localUtcOffset = offset};
    return {.socialPostId = std::nullopt, .workspaceId = std::nullopt, .localUtcOffset = offset};
}

QCoro::Task<> PlatformPublisherFrame::_saveDraftChanges()
{
    // The busy check keeps a second click from sending the same update twice.
    if (!_post || isBusy())
        co_return;
    QPointer self = this;
    beginBusy();
    try {
        // editBody() is evaluated before the wait, so the request carries the fields as they stood
        // at the click.
        co_await ApiService::updateSocialPost(_post->id, editBody());
        if (!self)
            co_return;
        // The spell ends before the page is left, so no member is touched after the pop. The
        // result true goes back to whoever opened the page.
        endBusy();
        animations::popWithResult(this, true);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The page stays open with the edits in place, and endBusy() shows this text and enables
        // the button for another try.
        _statusText = u"Could not save changes: "_s + error_text::sentence(error);
        endBusy();
    }
}
