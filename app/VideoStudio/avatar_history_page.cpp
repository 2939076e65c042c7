/*
 * Shows past avatar videos as a list of cards that grows by pages while the user scrolls. Changes
 * follow one pattern: _loadPage, replaceEntry and _delete alter _entries, then render rebuilds the
 * cards from it. A reload raises _generation, which makes answers to older page requests void. A
 * timer asks for the status of unfinished videos, with _inFlight keeping two ticks from asking
 * about the same one at once. The frame's load state decides whether render may draw, so it has to
 * leave the loading state first.
 */
#include "VideoStudio/avatar_history_page.h"

#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "VideoStudio/avatar_api_service.h"
#include "VideoStudio/avatar_ui.h"
#include "VideoStudio/avatar_widgets.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

int AvatarHistoryPage::statusIntervalMs = 10000;

namespace {

constexpr int kHistoryBodyWidth = 1200;
constexpr int kTitleLimit = 90;

// The script behind a fold: a row with "Script" and an arrow, the whole script below it.
class ScriptToggle final : public QFrame {
public:
    ScriptToggle(const QString &script, QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(u"scriptToggle"_s);
        setCursor(Qt::PointingHandCursor);
        style::addClass(this, u"surface"_s);
        style::addClass(this, u"radius-sm"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        auto *row = new QHBoxLayout;
        row->addWidget(new IconView(AppIcon::edit, ColorRole::textSecondary, 16, this));
        row->addWidget(avatar_ui::text(u"Script"_s, u"label-md text-secondary"_s, this), 1);
        _arrow = new IconView(AppIcon::chevronDown, ColorRole::textSecondary, 16, this);
        row->addWidget(_arrow);
        column->addLayout(row);
        _script = avatar_ui::text(script, u"body-sm"_s, this);
        _script->setObjectName(u"scriptText"_s);
        _script->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _script->hide();
        column->addWidget(_script);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            _script->setVisible(!_script->isVisible());
            _arrow->setIcon(_script->isVisible() ? AppIcon::chevronUp : AppIcon::chevronDown);
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    QLabel *_script = nullptr;
    IconView *_arrow = nullptr;
};

// Limits a title to 90 characters plus the ellipsis: 120 characters become 91, while exactly 90
// stay as they are.
QString cut(const QString &text)
{
    return text.size() > kTitleLimit ? text.left(kTitleLimit) + u"…"_s : text;
}

} // namespace

// ---- AvatarHistoryCard --------------------------------------------------------------------

AvatarHistoryCard::AvatarHistoryCard(VideoGenerationModel video, std::function<void()> onDelete, QWidget *parent)
    : QFrame(parent)
    , _video(std::move(video))
{
    setObjectName(u"historyCard"_s);
    style::addClass(this, u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 10, 12);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *preview = new AvatarImage(_video.thumbnail_url, AppIcon::video, AvatarImage::Shape::rounded, {240, 168}, this);
    preview->setObjectName(u"historyPreview"_s);
    preview->setFixedSize(80, 56);
    row->addWidget(preview, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *title = avatar_ui::text(_previewText(_video), u"body-md-medium"_s, this);
    title->setObjectName(u"historyTitle"_s);
    // Room for two lines and a little slack: with a line spacing of 20 the limit is 42 pixels.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(title);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    meta->addWidget(new StatusPill(_video.status, this));
    const auto date = _dateStr(_video);
    if (!date.isEmpty()) {
        auto *dateLabel = avatar_ui::text(date, u"caption text-muted"_s, this);
        dateLabel->setObjectName(u"historyDate"_s);
        meta->addWidget(dateLabel);
    }
    meta->addStretch(1);
    texts->addLayout(meta);
    row->addLayout(texts, 1);
    auto *remove = new QToolButton(this);
    remove->setObjectName(u"deleteVideo"_s);
    remove->setAccessibleName(u"Delete video"_s);
    remove->setToolTip(u"Delete video"_s);
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(icons::icon(AppIcon::trash, ColorRole::error));
    remove->setIconSize(QSize(18, 18));
    // onDelete must hold a callable: calling an empty std::function throws std::bad_function_call.
    connect(remove, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
    row->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(row);

    // Needs both the status and a link; a completed video without a link gets no buttons.
    if (_video.status == VideoStatus::completed && _video.video_url) {
        auto *divider = new QFrame(this);
        style::addClass(divider, u"divider"_s);
        divider->setFixedHeight(1);
        column->addWidget(divider);
        auto *actions = new QHBoxLayout;
        const auto link = _video.video_url;
        auto *watch = new GradientButton(u"Watch Video"_s, [this, link] { avatar_ui::openVideo(this, link); }, this);
        watch->setObjectName(u"watchVideo"_s);
        actions->addWidget(watch, 1);
        auto *open = new QToolButton(this);
        open->setObjectName(u"openVideo"_s);
        open->setAccessibleName(u"Open video"_s);
        open->setAutoRaise(true);
        open->setIcon(icons::icon(AppIcon::link, ColorRole::primary));
        open->setIconSize(QSize(18, 18));
        connect(open, &QToolButton::clicked, this, [this, link] { avatar_ui::openVideo(this, link); });
        actions->addWidget(open);
        column->addLayout(actions);
    }
    if (_video.script && !_video.script->isEmpty())
        column->addWidget(new ScriptToggle(*_video.script, this));
}

// Chooses the card's title: the prompt, else the script, else a fixed text. Trimming comes before
// the test, so a prompt of spaces falls through to the script.
QString AvatarHistoryCard::_previewText(const VideoGenerationModel &video)
{
    const auto prompt = video.prompt.value_or(QString()).trimmed();
    if (!prompt.isEmpty())
        return cut(prompt);
    const auto script = video.script.value_or(QString()).trimmed();
    if (!script.isEmpty())
        return cut(script);
    return u"Avatar Video"_s;
}

QString AvatarHistoryCard::_dateStr(const VideoGenerationModel &video)
{
    return video.created_at ? avatar_ui::shortDate(*video.created_at) : QString();
}

// ---- AvatarHistoryPage --------------------------------------------------------------------

AvatarHistoryPage::AvatarHistoryPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"AvatarHistoryPage"_s);
    auto *body = new QWidget;
    _content = new QVBoxLayout(body);
    _content->setContentsMargins(0, 0, 0, 24);
    _content->setSpacing(12);
    _frame = avatar_ui::scaffold(this, u"Video History"_s, body, kHistoryBodyWidth);
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_loadPage(true), u"AvatarHistoryPage::retry"_s); });
    if (auto *scroll = avatar_ui::scrollOf(this))
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(); });
    QPointer self = this;
    // The second callback decides whether a pull may start a reload: not while loading, not over
    // an error, which has its own retry button, and not on an empty list.
    avatar_ui::onPullToRefresh(this, [self] {
        if (self)
            detached_task::runDetached(self->_loadPage(true), u"AvatarHistoryPage::refresh"_s);
    }, [self] { return self && !self->isLoading() && !self->_errorText && !self->_entries.isEmpty(); });
    _frame->showLoading();
    detached_task::runDetached(_loadPage(), u"AvatarHistoryPage::load"_s);
    _statusTimer = new QTimer(this);
    connect(_statusTimer, &QTimer::timeout, this,
            [this] { detached_task::runDetached(_pollPending(), u"AvatarHistoryPage::pollPending"_s); });
    _statusTimer->start(statusIntervalMs);
}

QCoro::Task<> AvatarHistoryPage::_loadPage(bool reset)
{
    QPointer self = this;
    if (reset) {
        // A reload empties the list and takes a new generation number, so a page request still
        // under way recognises itself as outdated and leaves the new list alone.
        _entries.clear();
        _page = 1;
        _moreAvailable = true;
        _errorText.reset();
        ++_generation;
        _frame->showLoading();
    }
    const int generation = _generation;
    const int page = _page;
    try {
        const auto answer = co_await AvatarApiService::fetchHistory(page, pageSize);
        const auto data = answer.value(u"data"_s);
        // The whole answer is parsed into a separate list first, so a malformed entry leaves
        // _entries untouched. A missing or null "data" counts as an empty page, not as an error.
        QList<VideoGenerationModel> records;
        if (!data.isUndefined() && !data.isNull()) {
            if (!data.isArray())
                throw AppError(u"Could not read the history: \"data\" is not a list."_s);
            for (const auto &item : data.toArray()) {
                if (!item.isObject())
                    throw AppError(u"Could not read the history: an entry is not an object."_s);
                records.append(VideoGenerationModel::fromJson(item.toObject()));
            }
        }
        const auto total = answer.value(u"total"_s);
        if (!self || generation != _generation)
            co_return;   // a reload started meanwhile: this page belongs to the old list
        // Pages are counted from the list as it stands, so an entry that moved between pages
        // (a deletion, a new video) may come twice: it is kept once.
        QSet<QString> known;
        for (const auto &entry : _entries)
            known.insert(entry.id);
        for (const auto &record : records) {
            if (!known.contains(record.id)) {
                _entries.append(record);
                known.insert(record.id);
            }
        }
        // A total that is not a number counts as 0, which ends the paging.
        _total = total.isDouble() ? total.toInt() : 0;
        // An empty page also ends the paging, whatever the total says, or scrolling would request
        // it again and again. With 20 entries of 45 and a filled page, more is available.
        _moreAvailable = _entries.size() < _total && !records.isEmpty();
    } catch (...) {
        if (!self || generation != _generation)
            co_return;
        _errorText = avatar_ui::errorText(std::current_exception());
    }
    // Only the current generation gets here, so a reload also clears the flag left by a page
    // request it outdated.
    _loadingMore = false;
    // Must come before render, which returns early while the frame is loading. After an error,
    // render then swaps the content for the error view.
    _frame->showContent();
    render();
}

void AvatarHistoryPage::_onScroll()
{
    auto *scroll = avatar_ui::scrollOf(this);
    if (!scroll || isLoading() || _loadingMore || !_moreAvailable || _errorText)
        return;
    auto *bar = scroll->verticalScrollBar();
    // With a maximum of 3000 and a threshold of 400, for example, loading starts at 2600.
    if (bar->value() < bar->maximum() - loadMoreThreshold)
        return;
    // Set before render, whose last step moves the scroll bar and may call this method again; the
    // flag makes that call return.
    _loadingMore = true;
    // The next page after the entries still shown: deletions have moved the later ones up.
    _page = int(_entries.size()) / pageSize + 1;
    render();
    detached_task::runDetached(_loadPage(), u"AvatarHistoryPage::loadMore"_s);
}

QCoro::Task<> AvatarHistoryPage::_pollPending()
{
    QPointer self = this;
    // The ids are gathered first because _entries may be changed or emptied while this coroutine
    // waits for an answer, which would invalidate a loop over it.
    QList<QString> pending;
    for (const auto &entry : _entries) {
        if (isInProgress(entry.status))
            pending.append(entry.id);
    }
    for (const auto &id : pending) {
        // Requests here go one after another, so a slow round may still be running at the next
        // tick; the id it is waiting for is skipped.
        if (_inFlight.contains(id))
            continue;
        _inFlight.insert(id);
        std::optional<VideoGenerationModel> answer;
        try {
            answer = co_await AvatarApiService::pollStatus(id);
        } catch (...) {
            // Without this removal the id would stay marked and not be asked about again. The
            // rethrow also ends this round, so the ids after it wait for the next tick.
            if (self)
                _inFlight.remove(id);
            throw;   // to the handler of uncaught errors; the next tick asks again
        }
        if (!self)
            co_return;
        _inFlight.remove(id);
        replaceEntry(*answer);
    }
}

void AvatarHistoryPage::replaceEntry(const VideoGenerationModel &video)
{
    // Swaps in the new record at the same position. Nothing happens when the id is no longer
    // listed, as after a deletion or reload during the request. Stopping at the first match is
    // enough, because _loadPage keeps each id once.
    for (auto &entry : _entries) {
        if (entry.id == video.id) {
            entry = video;
            render();
            return;
        }
    }
}

// The record is taken by value: a render during the confirmation rebuilds the cards, so nothing
// belonging to the card may be relied on.
QCoro::Task<> AvatarHistoryPage::_delete(VideoGenerationModel video)
{
    QPointer self = this;
    const bool confirmed = co_await confirmDestructive(
        this, u"Delete video?"_s, u"This permanently removes the video and its storage asset."_s, u"Delete"_s);
    if (!self || !confirmed)
        co_return;
    try {
        co_await AvatarApiService::deleteVideo(video.id);
    } catch (...) {
        if (self)
            showVSnackBar(this, u"Delete failed: "_s + avatar_ui::errorText(std::current_exception()),
                          SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (!self)
        co_return;
    // The total falls by the number of entries really removed: 20 entries of 45 become 19 of 44.
    // If a reload has already dropped the entry, the difference is 0 and the total stays.
    const auto before = _entries.size();
    _entries.removeIf([&](const VideoGenerationModel &entry) { return entry.id == video.id; });
    _total = qMax(0, _total - int(before - _entries.size()));
    render();
}

bool AvatarHistoryPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

void AvatarHistoryPage::render()
{
    // The first load and a reload are the frame's to show.
    if (isLoading())
        return;
    if (_errorText) {
        // An error view already on screen is left as it is, so a render from a status poll does
        // not build it again.
        if (_frame->loadState() != PageFrame::LoadState::error) {
            QPushButton *retry = _frame->showError(*_errorText);
            retry->setObjectName(u"historyRetry"_s);
            retry->parentWidget()->setObjectName(u"historyError"_s);
        }
        return;
    }
    auto *scroll = avatar_ui::scrollOf(this);
    // Clearing the list below can move the scroll bar, so the position is read first and put back
    // at the end.
    const int position = scroll ? scroll->verticalScrollBar()->value() : 0;
    avatar_ui::clear(_content);
    auto *host = _content->parentWidget();
    if (_entries.isEmpty()) {
        _content->addSpacing(60);
        _content->addWidget(new IconView(AppIcon::video, ColorRole::textTertiary, 48, host), 0, Qt::AlignHCenter);
        auto *title = avatar_ui::text(u"No videos yet"_s, u"title-md"_s, host);
        title->setAlignment(Qt::AlignCenter);
        _content->addWidget(title);
        auto *line = avatar_ui::text(u"Generate your first avatar video."_s, u"body-md text-secondary"_s, host);
        line->setAlignment(Qt::AlignCenter);
        _content->addWidget(line);
    } else {
        for (qsizetype i = 0; i < _entries.size(); ++i) {
            const auto entry = _entries.at(i);
            QPointer self = this;
            auto *card = new AvatarHistoryCard(entry, [self, entry] {
                if (self)
                    detached_task::runDetached(self->_delete(entry), u"AvatarHistoryPage::delete"_s);
            }, host);
            _content->addWidget(card);
            // The entrance plays once per id; without this set, each rebuild would animate the
            // whole list again.
            if (!_entered.contains(entry.id)) {
                _entered.insert(entry.id);
                // Successive cards get a value growing by 30 and capped at 600: place 5 within a
                // page gives 150. The remainder makes each further page start from 0 again.
                motion::entrance(card, int(qMin<qsizetype>(i % pageSize, 20) * 30), 240, 0.04);
            }
        }
        if (_loadingMore)
            _content->addWidget(new ProgressSpinner(20, 2, ColorRole::accent, host), 0, Qt::AlignHCenter);
    }
    _content->addStretch(1);
    if (scroll)
        scroll->verticalScrollBar()->setValue(position);
}
