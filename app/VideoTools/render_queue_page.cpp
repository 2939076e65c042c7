/*
 * Shows the user's render jobs and keeps the list current from two sources: progress frames from a
 * web socket, and a timed reload that runs while the socket isn't live. The job list, the filter
 * and the busy flags are members, and code that changes them calls rebuild(), which draws the
 * whole panel again from them. Loading, connecting, cancelling and dispatching are coroutines, so
 * the page can change or be deleted while they wait; they check for that when they resume. Lost
 * connections go through socketDown(), which starts the polling and plans the next attempt.
 */
#include "VideoTools/render_queue_page.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/web_socket.h"
#include "Theme/style.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "VideoTools/render_queue_jobs.h"
#include "VideoTools/video_job_tool_widgets.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using long_form_ui::label;
using render_queue::Look;

namespace {

constexpr qreal kMaxWidth = 860;

// A function-local static, so a value set here is shared by all pages in the process until it is
// set again or cleared with nullopt.
std::optional<RenderQueuePage::Timing> &testTiming()
{
    static std::optional<RenderQueuePage::Timing> timing;
    return timing;
}

RenderQueuePage::Timing timing()
{
    return testTiming().value_or(RenderQueuePage::Timing{});
}

ColorRole roleOf(Look look)
{
    switch (look) {
    case Look::active: return ColorRole::primary;
    case Look::finished: return ColorRole::success;
    case Look::cancelled:
    case Look::other: return ColorRole::warning;
    }
    // Reached only by a value outside the enum, since the cases above cover all of Look.
    return ColorRole::primary;
}

// The colour classes of the theme for a status colour.
QString textClassOf(ColorRole role)
{
    switch (role) {
    case ColorRole::success: return u"text-success"_s;
    case ColorRole::warning: return u"text-warning"_s;
    case ColorRole::error: return u"text-error"_s;
    case ColorRole::primary: return u"text-accent"_s;
    // Roles without a case, such as the info role of the Workers figure, get the plain text
    // colour.
    default: return u"text-primary"_s;
    }
}

// The tone a status colour gives the queue's dots, bars and borders (video rules).
QString toneClassOf(ColorRole role)
{
    switch (role) {
    case ColorRole::success: return u"tone-success"_s;
    case ColorRole::warning: return u"tone-warning"_s;
    case ColorRole::error: return u"tone-error"_s;
    default: return u"tone-primary"_s;
    }
}

} // namespace

// Set this before the page is built: the constructor reads the ping and poll intervals once, and
// only the reconnect delay is read again later.
void RenderQueuePage::setTimingForTesting(std::optional<Timing> value)
{
    testTiming() = value;
}

RenderQueuePage::RenderQueuePage(QWidget *parent) : QWidget(parent)
{
    auto *frame = new PageFrame(this, u"RenderQueuePage"_s, {.title = u"Render Queue"_s, .maxWidth = kMaxWidth});
    auto *refresh = frame->addIconAction(AppIcon::refresh, u"Refresh"_s, u"refreshButton"_s);
    connect(refresh, &QToolButton::clicked, this, [this] { runLoad(); });
    QVBoxLayout *body = frame->body();
    buildHeader(body);
    auto *content = new QWidget;
    // Only what sits in this layout is replaced by rebuild(); the header strip is added to the
    // body directly and lives as long as the page.
    _content = new QVBoxLayout(content);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(14);
    body->addWidget(content);
    body->addStretch(1);

    _pingTimer = new QTimer(this);
    _pingTimer->setInterval(timing().ping);
    connect(_pingTimer, &QTimer::timeout, this, [this] {
        // The timer keeps running after a connection is lost, when socketDown() has set the
        // channel to null, so ticks in between must do nothing.
        if (_channel)
            _channel->sendTextMessage(u"ping"_s);
    });
    // While the socket is down the list is polled, so "Polling" says what happens.
    _pollTimer = new QTimer(this);
    _pollTimer->setInterval(timing().poll);
    connect(_pollTimer, &QTimer::timeout, this, [this] { runLoad(); });
    _reconnectTimer = new QTimer(this);
    // One shot per planned attempt: socketDown() starts it again with a longer delay if the next
    // attempt fails too.
    _reconnectTimer->setSingleShot(true);
    connect(_reconnectTimer, &QTimer::timeout, this, [this] {
        detached_task::runDetached(_connectWebSocket(), u"RenderQueuePage::connectWebSocket"_s);
    });
    _reconnectDelay = timing().reconnect;

    // The timers, the content layout and the badge must exist by now, because loading and
    // connecting use them, and a failed connection goes straight to socketDown().
    rebuild();
    runLoad();
    detached_task::runDetached(_connectWebSocket(), u"RenderQueuePage::connectWebSocket"_s);
}

RenderQueuePage::~RenderQueuePage()
{
    _pingTimer->stop();
    _pollTimer->stop();
    _reconnectTimer->stop();
    if (_channel) {
        // Disconnected before closing, so that a closed signal can't call socketDown() on a page
        // that is being destroyed.
        _channel->disconnect(this);
        _channel->close();
    }
}

void RenderQueuePage::buildHeader(QVBoxLayout *layout)
{
    auto *strip = new QWidget;
    strip->setObjectName(u"connectionStrip"_s);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _badgeDot = new QLabel;
    _badgeDot->setObjectName(u"connectionDot"_s);
    _badgeDot->setFixedSize(8, 8);
    row->addWidget(_badgeDot, 0, Qt::AlignVCenter);
    _badgeText = label({}, u"body-sm-medium"_s);
    _badgeText->setObjectName(u"connectionBadge"_s);
    row->addWidget(_badgeText);
    row->addSpacing(10);
    row->addWidget(label(u"Background multi-track video workers"_s, u"body-sm"_s), 1);
    layout->addWidget(strip);
    // Must come after both badge widgets are created, since it sets their text and classes.
    updateBadge();
}

// Has to run after each change of _isLive, because rebuild() doesn't touch the header. "Live"
// means that a message has arrived, not merely that a connection was requested.
void RenderQueuePage::updateBadge()
{
    const ColorRole role = _isLive ? ColorRole::success : ColorRole::warning;
    _badgeText->setText(_isLive ? u"Live"_s : u"Polling"_s);
    style::setClass(_badgeText, u"body-sm-medium "_s + textClassOf(role));
    style::setClass(_badgeDot, u"queue-dot "_s + toneClassOf(role));
}

QWidget *RenderQueuePage::_kpiCard(const QString &text, const QString &value, const QString &objectName,
                                   ColorRole role, AppIcon icon)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, objectName, 6);
    auto *top = new QHBoxLayout;
    top->addWidget(label(text.toUpper(), u"overline"_s), 1);
    top->addWidget(new IconView(icon, role, 18));
    column->addLayout(top);
    // The name "figure" is the same on all the figure cards; the card's own object name tells them
    // apart.
    auto *figure = label(value, u"title-md "_s + textClassOf(role));
    figure->setObjectName(u"figure"_s);
    column->addWidget(figure);
    return card;
}

QPushButton *RenderQueuePage::_filterChip(const QString &value, const QString &text)
{
    auto *chip = new QPushButton(text);
    chip->setObjectName(u"filter-"_s + value);
    style::setClass(chip, u"chip"_s);
    chip->setCheckable(true);
    // Chips are created anew by each rebuild, so the checked state comes from _filter and not from
    // the click that toggled the old button.
    chip->setChecked(_filter == value);
    chip->setCursor(Qt::PointingHandCursor);
    if (_filter == value) {
        QFont bold = chip->font();
        bold.setBold(true);
        chip->setFont(bold);
    }
    connect(chip, &QPushButton::clicked, this, [this, value] { setFilter(value); });
    return chip;
}

// Builds a card from a snapshot of the job. Nothing in it updates later: a new frame shows up
// because rebuild() makes a new card.
QWidget *RenderQueuePage::_jobCard(const QJsonObject &job)
{
    const auto card = render_queue::cardOf(job);
    const ColorRole role = roleOf(card.look);
    QVBoxLayout *column = nullptr;
    auto *frame = studio_ui::card(&column, u"jobCard"_s, 8);
    frame->setProperty("jobId", card.id);
    // Other looks keep the plain card; their colour shows in the stage pill.
    if (card.look == Look::active || card.look == Look::finished)
        style::addClass(frame, u"queue-job "_s + toneClassOf(role));
    auto *top = new QHBoxLayout;
    auto *title = new ElidedLabel(card.title);
    title->setObjectName(u"jobTitle"_s);
    style::setClass(title, u"body-md-medium"_s);
    top->addWidget(title, 1);
    auto *pill = new TintBadge(card.stage, role, 11);
    pill->setObjectName(u"stagePill"_s);
    top->addWidget(pill, 0, Qt::AlignVCenter);
    column->addLayout(top);
    if (!card.message.isEmpty()) {
        auto *message = label(card.message, u"body-sm"_s);
        message->setObjectName(u"jobMessage"_s);
        message->setWordWrap(true);
        // Room for two lines plus 2 pixels: with a line spacing of 16 the limit is 34, and longer
        // messages are cut off there.
        message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(message);
    }
    auto *progressRow = new QHBoxLayout;
    auto *bar = new QProgressBar;
    bar->setRange(0, 100);
    // cardOf() doesn't limit the number, and QProgressBar ignores a value outside its range, so
    // 120 has to become 100 here to fill the bar.
    bar->setValue(qBound(0, card.progress, 100));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    // A cancelled job's bar is amber; any other job that is not running or done keeps the accent.
    const ColorRole barRole = card.look == Look::other ? ColorRole::primary : role;
    style::setClass(bar, u"queue-bar "_s + toneClassOf(barRole));
    progressRow->addWidget(bar, 1);
    auto *percent = label(u"%1%"_s.arg(card.progress), u"body-sm-medium"_s);
    percent->setObjectName(u"jobPercent"_s);
    progressRow->addWidget(percent);
    column->addLayout(progressRow);
    auto *footer = new QHBoxLayout;
    auto *id = label(u"ID: "_s + card.shortId, u"caption mono"_s);
    id->setObjectName(u"jobId"_s);
    footer->addWidget(id, 1);
    if (card.look == Look::active) {
        // The mark is kept on the page because this button is replaced by each rebuild. While no
        // cancel is running the member is empty and equals no id.
        const bool cancelling = _cancellingJobId == card.id;
        auto *cancel = new QPushButton(cancelling ? u"Cancelling..."_s : u"Cancel"_s);
        cancel->setObjectName(u"cancelJobButton"_s);
        cancel->setEnabled(!cancelling);
        cancel->setCursor(Qt::PointingHandCursor);
        style::setClass(cancel, u"text-error"_s);
        // The id is copied into the handler, which outlives the local card.
        connect(cancel, &QPushButton::clicked, this, [this, id = card.id] {
            detached_task::runDetached(_cancelJob(id), u"RenderQueuePage::cancelJob"_s);
        });
        footer->addWidget(cancel);
    } else if (card.look == Look::finished && !card.resultUrl.isEmpty()) {
        auto *copy = studio_ui::iconButton(AppIcon::copy, u"Copy URL"_s, [this, link = card.resultUrl] {
            QApplication::clipboard()->setText(link);
            _toast(u"Deliverable URL copied"_s);
        });
        copy->setObjectName(u"copyResultButton"_s);
        footer->addWidget(copy);
        // Only a web link opens; anything else the backend might send stays closed.
        auto *play = studio_ui::iconButton(AppIcon::playScreen, u"Play Deliverable"_s, [this, link = card.resultUrl] {
            link_opener::openLink(this, link, link_opener::Kind::file);
        });
        play->setObjectName(u"playResultButton"_s);
        footer->addWidget(play);
    }
    column->addLayout(footer);
    return frame;
}

void RenderQueuePage::rebuild()
{
    studio_ui::clearLayout(_content);
    // Built whole aside and shown at once, not when the layout next runs.
    auto *panel = new QWidget;
    panel->setObjectName(u"queuePanel"_s);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // Counted over all jobs and not just the filtered ones, so the figures and chip labels stay
    // the same when the filter changes.
    const auto counts = render_queue::countOf(_jobs);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    figures->addWidget(_kpiCard(u"Active"_s, QString::number(counts.active), u"activeFigure"_s, ColorRole::primary,
                                AppIcon::refresh), 1);
    figures->addWidget(_kpiCard(u"Finished"_s, QString::number(counts.finished), u"finishedFigure"_s,
                                ColorRole::success, AppIcon::checkCircle), 1);
    figures->addWidget(_kpiCard(u"Workers"_s, u"Online"_s, u"workersFigure"_s, ColorRole::info, AppIcon::build), 1);
    layout->addLayout(figures);

    auto *dispatch = new QPushButton(_isDispatching ? u"Dispatching..."_s : u"Dispatch Test Render Pipeline"_s);
    dispatch->setObjectName(u"dispatchButton"_s);
    style::setClass(dispatch, u"primary"_s);
    dispatch->setEnabled(!_isDispatching);
    dispatch->setCursor(Qt::PointingHandCursor);
    dispatch->setIcon(icons::icon(_isDispatching ? AppIcon::history : AppIcon::sparkles, Qt::white, 16));
    connect(dispatch, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_triggerTestRender(), u"RenderQueuePage::triggerTestRender"_s);
    });
    layout->addWidget(dispatch);

    auto *chipsArea = new QScrollArea;
    chipsArea->setObjectName(u"filterChips"_s);
    chipsArea->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the full width, where the stretch at its end keeps the chips to the
    // left; a narrower page scrolls the row sideways.
    chipsArea->setWidgetResizable(true);
    chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipRow->addWidget(_filterChip(u"all"_s, u"All (%1)"_s.arg(counts.all)));
    chipRow->addWidget(_filterChip(u"active"_s, u"Active (%1)"_s.arg(counts.active)));
    chipRow->addWidget(_filterChip(u"done"_s, u"Done (%1)"_s.arg(counts.finished)));
    chipRow->addWidget(_filterChip(u"failed"_s, u"Cancelled (%1)"_s.arg(counts.cancelled)));
    chipRow->addStretch(1);
    chipsArea->setWidget(chips);
    chipsArea->setFixedHeight(chips->sizeHint().height() + 4);
    layout->addWidget(chipsArea);

    const auto shown = render_queue::filtered(_jobs, _filter);
    // The spinner appears only when there is nothing to show yet. A reload with jobs in the list
    // leaves their cards on screen, so polling doesn't make the list flicker away.
    if (_isLoading && _jobs.isEmpty()) {
        auto *spinner = new ProgressRing;
        spinner->setObjectName(u"loadingSpinner"_s);
        spinner->setFixedSize(40, 40);
        spinner->setValue(-1, {});
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (shown.isEmpty()) {
        // Also shown when jobs exist but none pass the filter, and after a failed first load.
        QVBoxLayout *column = nullptr;
        auto *empty = studio_ui::card(&column, u"emptyCard"_s, 8);
        column->addWidget(new IconView(AppIcon::folder, ColorRole::textTertiary, 48), 0, Qt::AlignHCenter);
        auto *title = label(u"No render tasks in this view"_s, u"title-sm"_s);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *line = label(u"Tap \"Dispatch Test Render Pipeline\" above to trigger a live multi-stage rendering worker."_s,
                           u"body-sm"_s);
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        column->addWidget(line);
        layout->addWidget(empty);
    } else {
        for (const auto &job : shown)
            layout->addWidget(_jobCard(job));
    }
    _content->addWidget(panel);
    panel->show();
}

// Works on the jobs already held, without asking the backend. A value that filtered() doesn't know
// shows the whole list with no chip checked.
void RenderQueuePage::setFilter(const QString &filter)
{
    _filter = filter;
    rebuild();
}

void RenderQueuePage::_toast(const QString &message, bool error)
{
    showVSnackBar(this, message, SnackBarOptions{}.withIsError(error).withDurationMs(4000));
}

// Starts a load without waiting for it, so timers and click handlers can call it. Loads may
// overlap; _loadJobs() sorts that out by generation.
void RenderQueuePage::runLoad()
{
    detached_task::runDetached(_loadJobs(), u"RenderQueuePage::loadJobs"_s);
}

QCoro::Task<> RenderQueuePage::_loadJobs()
{
    _isLoading = true;
    // Numbers this load. If load 1 is still waiting when load 2 starts, the member becomes 2, and
    // load 1 finds its own number outdated and stops.
    const quint64 generation = ++_loadGeneration;
    rebuild();
    // The page can be deleted during the wait. The pointer then turns null, and no member may be
    // touched after that.
    QPointer self = this;
    try {
        auto loaded = co_await ApiService::getRenderJobs();
        // Only the latest load applies; an older one that ends later changes nothing.
        if (!self || generation != _loadGeneration)
            co_return;
        // Jobs the socket or a dispatch added meanwhile stay at the top.
        QList<QJsonObject> kept;
        // Merges by id: with C and B held, B and A loaded, and C marked as added, the list becomes
        // C, B, A. A held job that is neither marked nor loaded is dropped.
        for (const auto &job : std::as_const(_jobs)) {
            const auto id = job.value(u"id"_s).toString();
            const bool listed = std::any_of(loaded.cbegin(), loaded.cend(),
                                            [&id](const QJsonObject &j) { return j.value(u"id"_s).toString() == id; });
            if (_addedSinceLoad.contains(id) && !listed)
                kept.append(job);
        }
        _jobs = kept + loaded;
        // The marks cover one merge only. A job kept now needs to be in the next load, or be added
        // again, to stay.
        _addedSinceLoad.clear();
    } catch (...) {
        // A failed load leaves the jobs and the marks as they were, and the next poll or refresh
        // tries again.
        if (!self || generation != _loadGeneration)
            co_return;
    }
    // Reached only by the latest load. An outdated one returns earlier, so it can't clear the flag
    // while the newer load is still running.
    _isLoading = false;
    rebuild();
}

// Makes one connection attempt: gets a token, replaces the channel, wires its signals and opens
// it. The page counts as live only once the first message arrives.
QCoro::Task<> RenderQueuePage::_connectWebSocket()
{
    QPointer self = this;
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    if (!user)
        co_return;   // nobody signed in: the badge stays "Polling"
    ++_connectionAttempts;
    QString token;
    try {
        token = co_await identity->idToken();
    } catch (...) {
        // A failed token request is handled like a lost connection, so it is tried again after the
        // delay.
        if (self)
            socketDown();
        co_return;
    }
    if (!self)
        co_return;
    // Deletion waits for the event loop, so the old channel may still send signals; the handler
    // for lost connections compares channels for that reason.
    if (_channel)
        _channel->deleteLater();
    try {
        _channel = WebSocketClient::create(this);
    } catch (const std::exception &) {
        socketDown();
        co_return;
    }
    connect(_channel, &WebSocketClient::textMessageReceived, this, [this](const QString &text) {
        // Any text proves the connection works, even one that readFrame() rejects. The first one
        // stops the polling and sets the reconnect delay back to its start value.
        if (!_isLive) {
            _isLive = true;
            _pollTimer->stop();
            _reconnectDelay = timing().reconnect;
            updateBadge();
        }
        if (const auto frame = render_queue::readFrame(text))
            _handleJobProgressUpdate(*frame);
    });
    // Remembers which channel it belongs to, so a late signal from a replaced channel can't bring
    // down the current one.
    const auto lost = [this, channel = QPointer<WebSocketClient>(_channel)] {
        if (channel == _channel)
            socketDown();
    };
    // Wired before open(), so a failure during opening is heard. If both signals come for one
    // loss, only the first counts, since socketDown() disconnects the channel.
    connect(_channel, &WebSocketClient::failed, this, lost);
    connect(_channel, &WebSocketClient::closed, this, lost);
    // The token travels in the handshake's header, never in the address.
    _channel->open(QUrl(ApiConfig::wsUrl() + u"/ws/jobs/"_s + user->uid), {{"Authorization", "Bearer " + token.toUtf8()}});
    _pingTimer->start();
    // Covers the time until the first message. An active timer is left alone, because starting it
    // again would put off its next tick.
    if (!_isLive && !_pollTimer->isActive())
        _pollTimer->start();
}

void RenderQueuePage::socketDown()
{
    // Read before the flag is cleared: the immediate reload below is only for a connection that
    // had been live.
    const bool wasLive = _isLive;
    _isLive = false;
    updateBadge();
    if (_channel) {
        // Cuts the remaining signals and delays the deletion, because this method can run inside a
        // signal of the same channel.
        _channel->disconnect(this);
        _channel->deleteLater();
        _channel = nullptr;
    }
    if (!_pollTimer->isActive()) {
        _pollTimer->start();
        if (wasLive)
            runLoad();   // what the socket would have said since it went down
    }
    // Opened again after a wait that doubles with each failure, up to its limit.
    if (!_reconnectTimer->isActive()) {
        // With a first delay of d, repeated failures wait d, 2d, 4d and so on up to the limit. The
        // check above keeps a second report of the same loss from doubling the delay again.
        _reconnectTimer->start(_reconnectDelay);
        _reconnectDelay = std::min(_reconnectDelay * 2, longestReconnectDelay);
    }
}

void RenderQueuePage::_handleJobProgressUpdate(const render_queue::Frame &frame)
{
    // A job the frame added is marked, so a load that was requested earlier and doesn't list it
    // yet won't remove it.
    if (render_queue::apply(_jobs, frame, QDateTime::currentDateTime()))
        _addedSinceLoad.insert(frame.jobId);
    rebuild();
}

// The id is taken by value because the coroutine outlives the call, and the rebuild below replaces
// the card whose button started it.
QCoro::Task<> RenderQueuePage::_cancelJob(QString jobId)
{
    _cancellingJobId = jobId;
    rebuild();
    QPointer self = this;
    try {
        const bool cancelled = co_await ApiService::cancelRenderJob(jobId);
        if (!self)
            co_return;
        if (cancelled) {
            // Looked up by id after the wait, since a load or a frame may have changed the list
            // meanwhile; if the job is gone, nothing is altered.
            for (auto &job : _jobs) {
                if (job.value(u"id"_s).toString() == jobId) {
                    // Changed locally without a reload. The status also counts as ended, so
                    // apply() ignores progress frames that still arrive for this job.
                    job.insert(u"status"_s, u"cancelled"_s);
                    job.insert(u"stage"_s, u"Cancelled"_s);
                    break;
                }
            }
            _toast(u"Job cancelled"_s);
        } else {
            // A refused cancel is a failed one, and the user is told so.
            _toast(u"Could not cancel job"_s, true);
        }
    } catch (...) {
        if (!self)
            co_return;
        _toast(u"Could not cancel job"_s, true);
    }
    // Cleared after success and failure alike; otherwise a job whose cancel was refused would keep
    // a disabled button.
    _cancellingJobId.reset();
    rebuild();
}

QCoro::Task<> RenderQueuePage::_triggerTestRender()
{
    // Disables the dispatch button through the rebuild, so a second click can't start another test
    // render while this one is being sent.
    _isDispatching = true;
    rebuild();
    QPointer self = this;
    const QString title = render_queue::testRenderTitle(QTime::currentTime());
    try {
        const auto answer = co_await ApiService::triggerTestRender(title);
        if (!self)
            co_return;
        if (answer && answer->value(u"job"_s).isObject()) {
            const auto job = answer->value(u"job"_s).toObject();
            const auto id = job.value(u"id"_s).toString();
            // The socket may have brought the job first.
            _jobs.erase(std::remove_if(_jobs.begin(), _jobs.end(),
                                       [&id](const QJsonObject &j) { return j.value(u"id"_s).toString() == id; }),
                        _jobs.end());
            // Put at the top and marked as added, so a load already on its way that doesn't list
            // the job yet keeps it.
            _jobs.prepend(job);
            _addedSinceLoad.insert(id);
            _toast(u"Test render task dispatched to background worker!"_s);
        }
    } catch (...) {
        if (!self)
            co_return;
        _toast(u"Failed to dispatch test render"_s, true);
    }
    // Comes after the try block so that a failed dispatch enables the button again too.
    _isDispatching = false;
    rebuild();
}
