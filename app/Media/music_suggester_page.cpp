/*
 * Takes a video from the file dialog or a linked folder, posts it to the suggestion service and
 * turns the JSON answer into playable track cards. _PageState drives the display: refresh()
 * updates the controls and ends in refreshSuggestions(), where the card list is thrown away and
 * built anew. Previews run beside this through one shared player, with _playingIndex naming the
 * active card; the player's signals and _togglePlay() rebuild only the list. Coroutines and
 * callbacks hold a QPointer to the page, since it can be gone when they run.
 */
#include "Media/music_suggester_page.h"

#include "Components/linked_folder_buttons.h"
#include "Components/media_widgets.h"
#include "Components/tint_panel.h"
#include "Media/media_client.h"
#include "Media/media_video_widgets.h"
#include "Models/workspace.h"
#include "Platform/media_backend.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/file_content.h"
#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/log.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;
using media_widgets::label;

namespace {

// How long an upload may go without progress before it is cancelled.
constexpr std::chrono::seconds kAnalysisInactivity{180};

// Adapts media::Player to the page's interface. A start can fail in two ways: playFrom() throws
// for what is known at once, while an error that shows up later arrives as failed().
class MediaPreviewPlayer final : public PreviewPlayer {
public:
    explicit MediaPreviewPlayer(QObject *parent) : PreviewPlayer(parent)
    {
        _player = media::createPlayer(this);
        _player->enableAudioOutput();
        connect(_player, &media::Player::mediaStatusChanged, this, [this](media::MediaStatus status) {
            if (status == media::MediaStatus::EndOfMedia)
                emit completed();
        });
        connect(_player, &media::Player::errorOccurred, this, [this] { emit failed(); });
    }
    void stop() override { _player->stop(); }
    void playFrom(const QString &link) override
    {
        const QUrl url(link);
        if (!url.isValid())
            throw AppError(u"The preview link is not valid."_s);
        _player->setSource(url);
        _player->play();
        // The outcome of play() is read from the player's error state; an error already set
        // becomes an exception for the caller to catch.
        if (_player->hasError())
            throw AppError(_player->errorString());
    }
    void pause() override { _player->pause(); }

private:
    media::Player *_player = nullptr;
};

// Reads an optional text strictly. With the fallback "Unknown Track", a missing or null title
// gives that text, an empty title stays empty, and a number such as 120 raises AppError instead of
// being converted.
QString textMember(const QJsonObject &json, const QString &key, const QString &fallback)
{
    const auto value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw AppError(u"type '%1' is not a text"_s.arg(key));
    return value.toString();
}

// Idle, done and error share the last label, so the button offers a new run after a result or a
// failure.
QString stateLabel(_PageState state)
{
    if (state == _PageState::uploading)
        return u"Uploading video…"_s;
    if (state == _PageState::analyzing)
        return u"Analysing vibe…"_s;
    return u"Find My Music"_s;
}

} // namespace

// The page calls this once, in its constructor, so a replacement has to be in place before the
// page is made. The parent passed in becomes the owner of the player made here.
std::function<PreviewPlayer *(QObject *)> MusicSuggesterPage::playerFactory = [](QObject *parent) -> PreviewPlayer * {
    return new MediaPreviewPlayer(parent);
};

// One value of the wrong kind rejects the whole track, and in _analyze() that fails the whole
// answer. An empty object is accepted: it gives "Unknown Track" with blank texts and no tags.
MusicSuggestion MusicSuggestion::fromJson(const QJsonObject &json, const QColor &color)
{
    MusicSuggestion s;
    s.title = textMember(json, u"title"_s, u"Unknown Track"_s);
    s.genre = textMember(json, u"genre"_s, {});
    s.mood = textMember(json, u"mood"_s, {});
    s.tempo = textMember(json, u"tempo"_s, {});
    s.reason = textMember(json, u"reason"_s, {});
    s.previewUrl = textMember(json, u"preview_url"_s, {});
    const auto tags = json.value(u"tags"_s);
    if (!tags.isUndefined() && !tags.isNull()) {
        if (!tags.isArray())
            throw AppError(u"type 'tags' is not a list"_s);
        for (const auto &tag : tags.toArray()) {
            if (!tag.isString())
                throw AppError(u"type 'tags' holds a value that is not a text"_s);
            s.tags.append(tag.toString());
        }
    }
    s.color = color;
    return s;
}

MusicSuggesterPage::MusicSuggesterPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"MusicSuggesterPage"_s);
    auto *frame = new PageFrame(this, u"MusicSuggesterPage"_s,
                                {.title = u"Music Suggester"_s,
                                 .subtitle = u"AI picks 3 background tracks matched to your video vibe"_s,
                                 .body = PageFrame::Body::fixed});
    _player = playerFactory(this);
    QPointer self = this;
    // Both signals can arrive long after the press that started the track, so the handlers clear
    // the mark and rebuild the cards themselves.
    connect(_player, &PreviewPlayer::completed, this, [this] {
        _playingIndex.reset();
        refreshSuggestions();
    });
    connect(_player, &PreviewPlayer::failed, this, [this] {
        _playingIndex.reset();
        _previewLoading = false;
        refreshSuggestions();
    });

    QList<QWidget *> left{new media_widgets::SectionLabel(u"Upload Video"_s)};
    _tile = new media_video::VideoUploadTile(
        {u"Tap to upload your video"_s, u"MP4, MOV, AVI, WEBM — up to 200 MB"_s, u"Tap to change"_s, 160, 2}, [self] {
            if (self)
                detached_task::runDetached(self->_pickVideo(), u"MusicSuggesterPage::pickVideo"_s);
        });
    left << _tile;
    if (const auto workspace = WorkspaceContextService::instance().activeWorkspace())
        left << new LinkedFolderButton(workspace->id, QStringList{u"mp4"_s, u"mov"_s, u"webm"_s},
                                       [self](QByteArray bytes, QString name) {
                                           if (!self)
                                               return;
                                           self->_videoName = name;
                                           self->_videoBytes = bytes;
                                           self->refresh();
                                       });
    left << new media_widgets::HowItWorksCard(
        {{AppIcon::upload, u"Upload your video — works on mobile, desktop & web"_s},
         {AppIcon::diagnostics, u"Gemini analyses cuts, pace & energy of the footage"_s},
         {AppIcon::musicNote, u"Get 3 royalty-free track matches with previews"_s}});
    _button = new GradientButton(u"Find My Music"_s, {});
    _button->setObjectName(u"findMusicButton"_s);
    left << _button;
    _analyzing = new QFrame;
    _analyzing->setObjectName(u"analyzingIndicator"_s);
    style::setClass(_analyzing, u"tinted"_s);
    auto *analyzingRow = new QHBoxLayout(_analyzing);
    analyzingRow->setContentsMargins(14, 10, 14, 10);
    analyzingRow->addWidget(new ProgressSpinner(16, 2.0, ColorRole::primary, _analyzing));
    analyzingRow->addWidget(label(u"Gemini is reading your video's energy…"_s, u"body-md"_s, _analyzing), 1);
    left << _analyzing;
    _errorBanner = new media_widgets::ErrorBanner;
    left << _errorBanner;

    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(12);
    frame->body()->addWidget(new media_video::AdaptiveToolLayout(
        left, {new media_widgets::SectionLabel(u"Suggestions"_s), _list}, 440));
    // Staggers the blocks in steps of 30: 60, 90, 120 and so on, with qMin holding the delay at
    // 250 or less. With the folder button there are seven blocks and the last gets 240.
    int delay = 60;
    for (auto *block : std::as_const(left)) {
        motion::entrance(block, delay, 400, 0.05);
        delay = qMin(250, delay + 30);
    }
    // Comes last because it writes to the tile, button, indicator, banner and list layout made
    // above.
    refresh();
}

MusicSuggesterPage::~MusicSuggesterPage()
{
    _player->stop();
}

// _analyze() picks from this list with i % 3, so it must keep at least three entries.
QList<QColor> MusicSuggesterPage::_cardColors() const
{
    const AppColors c = AppThemeContext::colors(this);
    return {c.primary, c.accentGradientEnd, c.success};
}

// Results belong to the video they were made from, so a new one drops the list and vibe and goes
// back to idle, which also hides the error banner. Pass bytes, path or both: with neither,
// _analyze() only asks for a video.
void MusicSuggesterPage::setVideo(QString name, std::optional<QByteArray> bytes, std::optional<QString> path)
{
    _videoName = name;
    _videoBytes = std::move(bytes);
    _videoPath = std::move(path);
    _state = _PageState::idle;
    _suggestions.clear();
    _vibe.clear();
    refresh();
}

QCoro::Task<> MusicSuggesterPage::_pickVideo()
{
    QPointer self = this;
    const QList<engine::FileFilter> filters{{u"Videos"_s, {u"mp4"_s, u"mov"_s, u"avi"_s, u"webm"_s, u"mkv"_s, u"m4v"_s}}};
    const auto path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a video"_s, filters);
    if (!self || !path || path->isEmpty())
        co_return;
    if (const auto refused = file_content::refusal(*path, file_content::Kind::video)) {
        showVSnackBar(self, *refused, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    QFile file(*path);
    // If the file cannot be opened, bytes stays unset but the path is still passed on; _analyze()
    // then tries to open it again and reports a second failure in the error banner.
    std::optional<QByteArray> bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    self->setVideo(QFileInfo(*path).fileName(), bytes, *path);
}

// Runs one analysis from the check for a video to the result. Everything up to the request runs
// without a wait; after it, self is tested before a member is touched. Failures in reading,
// sending, status or shape are thrown, so that one catch block sets the error state.
QCoro::Task<> MusicSuggesterPage::_analyze()
{
    if (!_videoBytes && !_videoPath) {
        showVSnackBar(this, u"Please upload a video first."_s);
        co_return;
    }
    QPointer self = this;
    _state = _PageState::uploading;
    _error.clear();
    refresh();
    // Copies for the catch block, which puts them back so that a failed run does not lose the last
    // good result.
    const auto previousSuggestions = _suggestions;
    const auto previousVibe = _vibe;
    try {
        QByteArray bytes;
        QString name;
        if (_videoBytes) {
            bytes = *_videoBytes;
            name = _videoName.value_or(u"video.mp4"_s);
        } else {
            QFile file(*_videoPath);
            if (!file.open(QIODevice::ReadOnly))
                throw AppError(u"The video could not be read."_s);
            bytes = file.readAll();
            name = QFileInfo(*_videoPath).fileName();
        }
        media_client::Upload upload;
        upload.files.append({u"video"_s, bytes, name, u"video/mp4"_s});
        _state = _PageState::analyzing;
        refresh();
        media_client::Answer answer;
        // The inner try gives a stalled transfer its own message; the new AppError then leaves
        // through the outer catch like the other failures.
        try {
            const media_client::Limits limits{.inactivity = kAnalysisInactivity};
            answer = co_await media_client::postMultipart(u"/music/suggest"_s, upload, limits);
        } catch (const media_client::Stalled &) {
            throw AppError(u"Request timed out. Try a shorter video."_s);
        }
        if (answer.status != 200)
            throw AppError(u"Server error: %1"_s.arg(answer.status));
        const auto object = answer.object();
        const auto list = object.value(u"suggestions"_s);
        if (!list.isArray())
            throw AppError(u"type 'suggestions' is not a list"_s);
        // The checks on the answer above use locals only; from here on the page itself is needed
        // for its colours and state.
        if (!self)
            co_return;
        const auto colours = self->_cardColors();
        // The tracks are built in a local list, so a bad one that throws halfway leaves the page's
        // list untouched. Colours repeat after three: tracks 0, 1 and 2 take one entry each and
        // track 3 gets the first again. An array item that is no object is read as an empty one.
        QList<MusicSuggestion> suggestions;
        const auto array = list.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            suggestions.append(MusicSuggestion::fromJson(array.at(i).toObject(), colours.at(i % 3)));
        self->_suggestions = suggestions;
        self->_vibe = object.value(u"vibe"_s).toString();
        self->_state = _PageState::done;
        self->refresh();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        self->_state = _PageState::error;
        self->_error = error_text::sentence(error);
        self->_suggestions = previousSuggestions;
        self->_vibe = previousVibe;
        self->refresh();
    }
}

// Acts as the toggle behind a card's button. Pressing the playing card pauses and clears the
// index, so the next press goes through stop() and playFrom() again instead of resuming. Pressing
// card 2 while card 0 plays moves the index to 2 and stops the old track first.
void MusicSuggesterPage::_togglePlay(int index)
{
    // The index was fixed when the card was built, and the list may have been replaced since.
    if (index < 0 || index >= _suggestions.size())
        return;
    const QString link = _suggestions[index].previewUrl;
    // The link may carry a signed query; only its address is written out.
    qCDebug(lcMedia).noquote() << u"Playing "_s + media_client::redactedLink(link);
    if (_playingIndex == index) {
        _player->pause();
        _playingIndex.reset();
        refreshSuggestions();
        return;
    }
    // Both are set before the rebuild because musicCard() reads them; the flag is cleared below
    // whether playFrom() returns or throws.
    _playingIndex = index;
    _previewLoading = true;
    refreshSuggestions();
    try {
        _player->stop();
        _player->playFrom(link);
    } catch (const std::exception &) {
        _playingIndex.reset();
    }
    _previewLoading = false;
    refreshSuggestions();
}

void MusicSuggesterPage::refresh()
{
    _tile->setVideoName(_videoName);
    const bool busy = _state == _PageState::uploading || _state == _PageState::analyzing;
    _button->setLabel(stateLabel(_state));
    QPointer self = this;
    // Always pressable: pressed without a video, it says so.
    _button->setOnPressed([self] {
        if (self)
            detached_task::runDetached(self->_analyze(), u"MusicSuggesterPage::analyze"_s);
    });
    _button->setLoading(busy);
    _analyzing->setVisible(_state == _PageState::analyzing);
    auto *banner = static_cast<media_widgets::ErrorBanner *>(_errorBanner);
    banner->setVisible(_state == _PageState::error);
    banner->setText(_error);
    refreshSuggestions();
}

// Shows one of three views: a hint card when idle or failed, three placeholders while busy, and
// otherwise the vibe badge with the track cards. A finished run with no tracks and no vibe leaves
// the list empty.
void MusicSuggesterPage::refreshSuggestions()
{
    // takeAt() hands over the layout item, which must be deleted here, but its widget needs
    // separate care. The widget goes by deleteLater() because this rebuild can run inside the
    // clicked signal of a play button on one of these cards, and deleting that button at once
    // would destroy the sender mid-signal.
    while (auto *item = _listLayout->takeAt(0)) {
        if (auto *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (_state == _PageState::idle || _state == _PageState::error) {
        auto *empty = new QFrame;
        empty->setObjectName(u"suggestionsEmpty"_s);
        style::setClass(empty, u"card"_s);
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(20, 28, 20, 28);
        column->setSpacing(8);
        column->addWidget(new IconView(AppIcon::musicNote, ColorRole::primary, 32, empty), 0, Qt::AlignHCenter);
        auto *heading = label(u"Music suggestions will appear here"_s, u"title-sm"_s, empty);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        auto *hint = label(u"Upload a video and tap \"Find My Music\""_s, u"caption"_s, empty);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        _listLayout->addWidget(empty);
        return;
    }
    if (_state == _PageState::uploading || _state == _PageState::analyzing) {
        for (int i = 0; i < 3; ++i) {
            auto *card = new ShimmerBox(130, 16);
            card->setObjectName(u"shimmerCard"_s);
            _listLayout->addWidget(card);
        }
        return;
    }
    if (!_vibe.isEmpty()) {
        auto *badge = new QFrame;
        badge->setObjectName(u"vibeBadge"_s);
        style::setClass(badge, u"tinted"_s);
        auto *row = new QHBoxLayout(badge);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 16, badge));
        row->addWidget(label(u"Detected vibe: "_s, u"body-md"_s, badge, false));
        row->addWidget(label(_vibe, u"body-md-medium text-accent"_s, badge, false), 1);
        _listLayout->addWidget(badge);
    }
    for (qsizetype i = 0; i < _suggestions.size(); ++i)
        _listLayout->addWidget(musicCard(int(i), _suggestions[i]));
}

// Builds a card from the current playing state and does not update it later; a change of
// _playingIndex shows only after refreshSuggestions() makes new cards.
QWidget *MusicSuggesterPage::musicCard(int index, const MusicSuggestion &s)
{
    const bool playing = _playingIndex == index;
    const bool loading = playing && _previewLoading;
    // The track's own colour marks the one playing; the others are cards of the theme.
    auto *card = new TintPanel(playing ? std::optional<QColor>(s.color) : std::nullopt, 0.08, 1.0, 16);
    card->setObjectName(u"musicCard_%1"_s.arg(index));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *number = new AccentLabel(QString::number(index + 1), s.color,
                                 {.fill = 40 / 255.0, .radius = 8, .padding = {}, .fontSize = 13, .fontWeight = 600}, card);
    number->setFixedSize(28, 28);
    top->addWidget(number, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(label(s.title, u"title-sm"_s, card));
    names->addWidget(label(s.genre, u"caption"_s, card, false));
    top->addLayout(names, 1);
    QToolButton *play = playing ? new AccentToolButton(s.color, accent_ink::Look::ringed, 21, card) : new QToolButton(card);
    play->setObjectName(u"playButton"_s);
    play->setFixedSize(42, 42);
    // A track without a link gets a muted icon, but its button still takes clicks; the handler
    // below turns the press away.
    const QColor iconColour = s.previewUrl.isEmpty() ? colorFor(ColorRole::textTertiary) : s.color;
    if (loading) {
        play->setText(u"…"_s);
    } else {
        play->setIcon(icons::icon(playing ? AppIcon::close : AppIcon::playScreen, iconColour, 20));
    }
    play->setToolTip(playing ? u"Pause"_s : u"Play"_s);
    style::addClass(play, u"music-play"_s);
    QPointer self = this;
    // Copied because s refers to an entry of _suggestions, which may be gone by the time the
    // button is clicked.
    const QString link = s.previewUrl;
    connect(play, &QToolButton::clicked, this, [self, index, link] {
        qCDebug(lcMedia).noquote() << u"Play pressed"_s;
        if (link.isEmpty()) {
            qCDebug(lcMedia).noquote() << u"Play pressed on a track without a link"_s;
            return;
        }
        if (self)
            self->_togglePlay(index);
    });
    top->addWidget(play, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto *mood = new AccentLabel(s.mood, s.color,
                               {.fill = 30 / 255.0, .radius = 10, .padding = {10, 3, 10, 3}, .fontSize = 11, .fontWeight = 600}, card);
    auto *tempo = label(s.tempo, u"label-sm text-secondary music-tempo"_s, card, false);
    chips->addWidget(mood);
    chips->addWidget(tempo);
    chips->addStretch(1);
    column->addLayout(chips);
    auto *reason = new QFrame(card);
    style::setClass(reason, u"surface radius-sm"_s);
    auto *reasonRow = new QHBoxLayout(reason);
    reasonRow->setContentsMargins(10, 8, 10, 8);
    reasonRow->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 14, reason), 0, Qt::AlignTop);
    reasonRow->addWidget(label(s.reason, u"body-sm"_s, reason), 1);
    column->addWidget(reason);
    if (!s.tags.isEmpty()) {
        auto *tags = new QWidget(card);
        auto *flow = new FlowLayout(tags, 6, 6);
        for (const auto &tag : s.tags)
            flow->addWidget(label(u"#"_s + tag, u"caption"_s, tags, false));
        column->addWidget(tags);
    }
    // Cards follow one another in steps of 80: the first gets a delay of 80, the second 160, the
    // third 240.
    motion::entrance(card, (index + 1) * 80, 400, 0.08);
    return card;
}
