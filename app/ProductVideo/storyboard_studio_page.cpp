/*
 * Turns a topic into a storyboard and lets the user play, edit and regenerate its scenes and hand
 * them to the timeline editor. _studioState says which of three views is shown, and _buildBody
 * brings the stack and the app bar in line with it. _scenes holds the data, and _cards holds one
 * widget per scene in the same order, made anew with each canvas, so an index links the two.
 * Answers arrive after a suspension, so the coroutines check that the page still exists, and a
 * regeneration also that its storyboard is still the current one. Playback is one timer that
 * counts ticks through the scene at _playingSceneIndex.
 */
#include "ProductVideo/storyboard_studio_page.h"

#include "Components/long_form_common.h"
#include "ProductVideo/storyboard_scene_card.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/json_read.h"
#include "animations.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using long_form_ui::label;
using storyboard::rgba;
using storyboard::SceneCard;
using storyboard::textOf;

namespace {

// Card widths in pixels, one for each width class. The carousel uses them as they are, while the
// grid also derives its number of columns from cell width plus gap.
constexpr int kCarouselWide = 360;
constexpr int kCarouselNarrow = 310;
constexpr int kCarouselGap = 18;
constexpr int kGridWide = 420;
// Narrower than this, the brief stacks its pacing and aspect ratio selectors.
constexpr int kStoryboardSideBySideWidth = 820;
constexpr int kGridNarrow = 340;
constexpr int kGridHeight = 580;
constexpr int kGridGap = 16;
constexpr int kRegeneratedSnackMs = 2000;

const QList<QPair<QString, QString>> &builtInVoices()
{
    // Each pair is the voice id and the text shown for it. The page starts from this list and
    // merges cloned voices into its own _voiceOptions, so the list itself never changes.
    static const QList<QPair<QString, QString>> list = {
        {u"en_us_male_1"_s, u"🇺🇸 Marcus (American Male)"_s},   {u"en_uk_female_1"_s, u"🇬🇧 Sophia (British Female)"_s},
        {u"en_au_male_1"_s, u"🇦🇺 Liam (Australian Male)"_s},   {u"en_us_female_1"_s, u"🇺🇸 Aria (American Female)"_s},
        {u"hi_in_female_1"_s, u"🇮🇳 Priya (Hindi Female)"_s},
    };
    return list;
}

QLabel *chip(const QString &text, QWidget *parent)
{
    auto *l = label(text, u"label-sm storyboard-chip"_s, parent);
    l->setWordWrap(false);
    return l;
}

} // namespace

// A workspace handed in wins, and without one the currently active workspace is used, which may be
// none. The selections set here are what generate sends until the user changes them.
StoryboardStudioPage::StoryboardStudioPage(QString workspaceId, std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent)
    , _workspace(workspace ? std::move(workspace) : WorkspaceContextService::instance().activeWorkspace())
    , _selectedFramework(u"hook_problem_solution_cta"_s)
    , _selectedPacing(u"fast"_s)
    , _selectedAspectRatio(u"9:16"_s)
    , _selectedVoiceId(u"en_us_male_1"_s)
    , _voiceOptions(builtInVoices())
    , _totalDurationDisplay(u"0:30"_s)
{
    // The id the router passes does not choose the workspace; only a given workspace does.
    Q_UNUSED(workspaceId);
    // Its own bar: the title carries the studio's mark and the view switch stands at the end.
    auto *frame = new PageFrame(this, u"StoryboardStudioPage"_s,
                                {.title = u"Storyboard Studio"_s, .body = PageFrame::Body::fixed, .bar = _buildAppBar()});
    _playbackTimer = new QTimer(this);
    _playbackTimer->setObjectName(u"playbackTimer"_s);
    // tickCount reckons with ten ticks a second, so scenes run for their stated time only while
    // this interval is 100 ms.
    _playbackTimer->setInterval(kTickMs);
    connect(_playbackTimer, &QTimer::timeout, this, &StoryboardStudioPage::_playbackTick);
    QVBoxLayout *layout = frame->body();
    _body = new QStackedWidget(this);
    _briefForm = _buildBriefForm();
    _generatingView = _buildGeneratingState();
    _body->addWidget(_briefForm);
    _body->addWidget(_generatingView);
    layout->addWidget(_body, 1);
    // Needs both stack pages and the view switch, which _buildAppBar made while the frame was
    // constructed. The canvas is not built here, as it comes with the first storyboard.
    _buildBody();
    // Runs in the background, so the page opens at once with the built-in voices.
    detached_task::runDetached(_loadClonedVoices(), u"StoryboardStudio.voices"_s);
}

StoryboardStudioPage::~StoryboardStudioPage()
{
    // The timer is a child object and is deleted only after this class's own members are gone, so
    // it is silenced first.
    _playbackTimer->stop();
}

QList<EditorClip> StoryboardStudioPage::clipsFromScenes(const QList<QJsonObject> &scenes)
{
    QList<EditorClip> clips;
    for (int i = 0; i < scenes.size(); ++i) {
        const auto &scene = scenes[i];
        const double seconds = storyboard::secondsOf(scene);
        EditorClip clip;
        // Clip ids count from one while the order counts from zero: the third scene becomes
        // clip-sb-3 with order 2.
        clip.id = u"clip-sb-%1"_s.arg(i + 1);
        clip.assetUrl = textOf(scene, u"visual_url"_s);
        clip.order = i;
        clip.trimStartSeconds = 0.0;
        // The trim range spans the whole scene, so the clip starts out uncut and its length equals
        // its duration.
        clip.trimEndSeconds = seconds;
        clip.duration = seconds;
        const auto transition = textOf(scene, u"transition"_s);
        // Only these two transitions become a fade. Every other value, and a missing one, gives a
        // clip without it.
        clip.fadeIn = transition == u"crossfade"_s || transition == u"zoom_in"_s;
        // Each clip gets an overlay, even when the text is empty. The caption normally leaves 0.4
        // s before the scene ends: 4 s gives an end of 3.6. For 0.7 s the result of 0.3 is raised
        // to 0.5, and for 0.3 s both limits are 0.3. Taking the smaller value for the lower limit
        // keeps it from exceeding the upper one, which std::clamp requires.
        TextOverlay overlay;
        overlay.text = textOf(scene, u"overlay_text"_s);
        overlay.startTime = 0.2;
        // Past the end of a scene shorter than half a second the caption ends with the scene.
        overlay.endTime = std::clamp(seconds - 0.4, std::min(0.5, seconds), seconds);
        overlay.position = u"bottom"_s;
        clip.textOverlay = overlay;
        clips.append(clip);
    }
    return clips;
}

QWidget *StoryboardStudioPage::_buildAppBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"storyboardAppBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto *backButton = new QToolButton(bar);
    backButton->setObjectName(u"backButton"_s);
    backButton->setAccessibleName(u"Back"_s);
    backButton->setAutoRaise(true);
    backButton->setIcon(icons::icon(AppIcon::chevronLeft, ColorRole::textPrimary));
    backButton->setIconSize(QSize(20, 20));
    connect(backButton, &QToolButton::clicked, this, [this] { back(); });
    row->addWidget(backButton);
    row->addStretch(1);
    row->addWidget(new IconView(AppIcon::image, ColorRole::accent, 20, bar));
    auto *title = label(u"Storyboard Studio"_s, u"title-md"_s, bar);
    title->setWordWrap(false);
    row->addWidget(title);
    row->addStretch(1);
    // Made without icon or tooltip, because both depend on the view mode and are set by
    // _buildBody.
    _viewToggle = new QToolButton(bar);
    _viewToggle->setObjectName(u"viewToggle"_s);
    _viewToggle->setAutoRaise(true);
    _viewToggle->setIconSize(QSize(20, 20));
    connect(_viewToggle, &QToolButton::clicked, this, [this] { toggleViewMode(); });
    // Keeps the title centred while the switch is hidden.
    auto policy = _viewToggle->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    _viewToggle->setSizePolicy(policy);
    row->addWidget(_viewToggle);
    return bar;
}

// Only reads the state, so callers set _studioState or _viewMode first and then call this. Calling
// it again without a change does no harm.
void StoryboardStudioPage::_buildBody()
{
    switch (_studioState) {
    case _StudioState::brief: _body->setCurrentWidget(_briefForm); break;
    case _StudioState::generating: _body->setCurrentWidget(_generatingView); break;
    case _StudioState::canvas:
        // Builds a canvas only when there is none. To show changed scenes or another view mode,
        // rebuildCanvas has to be called before this.
        if (!_canvas)
            rebuildCanvas();
        _body->setCurrentWidget(_canvas);
        break;
    }
    _viewToggle->setVisible(_studioState == _StudioState::canvas);
    const bool carousel = _viewMode == _ViewMode::carousel;
    // The text and the icon name the view a click leads to, not the current one.
    const auto tip = carousel ? u"Switch to Grid View"_s : u"Switch to Carousel View"_s;
    _viewToggle->setToolTip(tip);
    _viewToggle->setAccessibleName(tip);
    _viewToggle->setIcon(icons::icon(carousel ? AppIcon::grid : AppIcon::viewCarousel, ColorRole::textPrimary));
}

QWidget *StoryboardStudioPage::_buildGeneratingState()
{
    // Created without a parent, since adding it to the stacked widget hands over ownership.
    auto *view = new QWidget;
    view->setObjectName(u"generatingState"_s);
    auto *column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(14);
    auto *circle = new QFrame(view);
    circle->setFixedSize(72, 72);
    style::setClass(circle, u"storyboard-busy-circle"_s);
    auto *circleLayout = new QHBoxLayout(circle);
    circleLayout->addWidget(new ProgressSpinner(36, 3, ColorRole::accent, circle), 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    auto *title = label(u"Structuring Multi-Scene Storyboard..."_s, u"title-sm"_s, view);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *line = label(u"Calculating scene pacing, keyframe visual prompts, and hook beats."_s,
                       u"body-md text-secondary"_s, view);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line, 0, Qt::AlignHCenter);
    return view;
}

// The canvas is rebuilt only for a new storyboard, a view switch or a change of width class;
// playback and regeneration update the widgets they concern.
void StoryboardStudioPage::rebuildCanvas()
{
    if (_canvas) {
        _body->removeWidget(_canvas);
        // Deletion waits for the event loop, so the old canvas and its children stay alive until
        // the running handler has returned.
        _canvas->deleteLater();
    }
    // These pointers lead into the old canvas. Without clearing them, the new cards would be
    // appended behind them and card i would no longer be scene i.
    _cards.clear();
    _canvas = _buildStoryboardCanvas();
    _body->addWidget(_canvas);
    // Remembered so that resizeEvent can tell when the width class has changed since this build.
    _builtWide = isWide();
    // The new widgets know nothing of a running sequence. This carries the playback state over to
    // them, so a view switch in the middle of a scene goes on where it was.
    refreshPlaybackChrome();
}

QWidget *StoryboardStudioPage::_buildStoryboardCanvas()
{
    auto *canvas = new QWidget;
    canvas->setObjectName(u"storyboardCanvas"_s);
    canvas->setProperty("wide", isWide());
    auto *column = new QVBoxLayout(canvas);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildCanvasToolbar());
    // Replaces the pointer to the previous canvas's bar. It starts hidden, and
    // refreshPlaybackChrome shows it while a sequence plays.
    _previewBar = new storyboard::SequencePreviewBar(canvas);
    _previewBar->hide();
    column->addWidget(_previewBar);
    column->addWidget(_buildSceneView(), 1);
    column->addWidget(_buildBottomActionBar());
    return canvas;
}

QWidget *StoryboardStudioPage::_buildCanvasToolbar()
{
    auto *bar = new QFrame;
    bar->setObjectName(u"canvasToolbar"_s);
    style::setClass(bar, u"storyboard-toolbar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    // The topic, scene count and runtime are written once, at build time. A change to any of them
    // shows only after the canvas is rebuilt.
    auto *topic = new ElidedLabel(_storyboardTopic, bar);
    topic->setObjectName(u"canvasTopic"_s);
    style::setClass(topic, u"title-sm"_s);
    texts->addWidget(topic);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto *count = chip(u"🎬 %1 Scenes"_s.arg(_scenes.size()), bar);
    count->setObjectName(u"sceneCountChip"_s);
    chips->addWidget(count);
    auto *runtime = chip(u"⏱️ "_s + _totalDurationDisplay + u" Runtime"_s, bar);
    runtime->setObjectName(u"runtimeChip"_s);
    chips->addWidget(runtime);
    chips->addStretch(1);
    texts->addLayout(chips);
    row->addLayout(texts, 1);
    // Gets its text and icon from refreshPlaybackChrome, which rebuildCanvas calls once the new
    // canvas is in place.
    _playButton = new QPushButton(bar);
    _playButton->setObjectName(u"sequenceButton"_s);
    _playButton->setMinimumHeight(40);
    _playButton->setCursor(Qt::PointingHandCursor);
    connect(_playButton, &QPushButton::clicked, this, [this] { toggleSequence(); });
    row->addWidget(_playButton);
    return bar;
}

QWidget *StoryboardStudioPage::_buildSceneView()
{
    const bool wide = isWide();
    auto *scroll = new QScrollArea;
    const bool carousel = _viewMode == _ViewMode::carousel;
    scroll->setObjectName(carousel ? u"carouselView"_s : u"gridView"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    const auto addCard = [this](int i) {
        auto *card = new SceneCard(_scenes[i], i);
        // Busy marks are kept by scene id outside the cards, so a card rebuilt while its request
        // is still running shows the busy cover again.
        card->setRegenerating(_regeneratingSceneIds.contains(storyboard::sceneIdOf(_scenes[i], i)));
        connect(card, &SceneCard::regenerateRequested, this, [this](int index) {
            detached_task::runDetached(_regenerateScene(index), u"StoryboardStudio.regenerate"_s);
        });
        connect(card, &SceneCard::editRequested, this, [this](int index) { _openSceneEditor(index); });
        // Called in scene order by both layouts, which keeps _cards and _scenes aligned by index.
        _cards.append(card);
        return card;
    };
    if (carousel) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(kCarouselGap);
        for (int i = 0; i < _scenes.size(); ++i) {
            auto *card = addCard(i);
            card->setFixedWidth(wide ? kCarouselWide : kCarouselNarrow);
            card->setMinimumHeight(440);
            row->addWidget(card);
        }
        // Takes up the spare width, so a few cards stay together at the left instead of spreading
        // out.
        row->addStretch(1);
    } else {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *grid = new QGridLayout(inner);
        grid->setContentsMargins(16, 14, 16, 14);
        grid->setSpacing(kGridGap);
        const int cell = wide ? kGridWide : kGridNarrow;
        // The 32 is the left and right margin together. n columns have only n - 1 gaps, so one gap
        // is added to the free width before dividing: at width 1400 with cells of 420, 1384 / 436
        // gives 3 columns. A window narrower than one cell still gets one column.
        const int columns = std::max(1, (width() - 32 + kGridGap) / (cell + kGridGap));
        for (int i = 0; i < _scenes.size(); ++i) {
            auto *card = addCard(i);
            card->setFixedSize(cell, kGridHeight);
            // Fills row by row: with 3 columns, scene index 4 lands in row 1, column 1.
            grid->addWidget(card, i / columns, i % columns, Qt::AlignTop | Qt::AlignLeft);
        }
        // An empty row and column past the last card take the spare space, so the cards stay
        // packed at the top left. With 7 scenes in 3 columns the cards use rows 0 to 2 and row 3
        // stretches.
        grid->setRowStretch(int(_scenes.size()) / columns + 1, 1);
        grid->setColumnStretch(columns, 1);
    }
    scroll->setWidget(inner);
    return scroll;
}

QWidget *StoryboardStudioPage::_buildBottomActionBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(u"bottomActionBar"_s);
    style::setClass(bar, u"storyboard-action-bar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 12);
    row->setSpacing(12);
    auto *fresh = new QPushButton(u"New Concept"_s, bar);
    fresh->setObjectName(u"newConceptButton"_s);
    fresh->setIcon(icons::icon(AppIcon::plus, ColorRole::primary));
    fresh->setIconSize(QSize(16, 16));
    fresh->setMinimumHeight(52);
    connect(fresh, &QPushButton::clicked, this, [this] { newConcept(); });
    row->addWidget(fresh);
    auto *open = new QPushButton(u"Open in Timeline Editor"_s, bar);
    open->setObjectName(u"openInEditorButton"_s);
    open->setIcon(icons::icon(AppIcon::video, Qt::white, 16));
    style::setClass(open, u"primary"_s);
    open->setMinimumHeight(52);
    connect(open, &QPushButton::clicked, this, [this] { _openInTimelineEditor(); });
    row->addWidget(open, 1);
    return bar;
}

// ---- generation

void StoryboardStudioPage::showStoryboard(const QJsonObject &answer)
{
    // Scenes are collected in a local list first. If one is not an object, the exception leaves
    // before any member has changed and the previous storyboard stays whole. An answer without a
    // scenes array gives an empty storyboard.
    QList<QJsonObject> scenes;
    for (const auto &value : answer.value(u"scenes"_s).toArray()) {
        if (!value.isObject())
            throw AppError(u"The storyboard has a scene that cannot be read."_s);
        scenes.append(value.toObject());
    }
    const QJsonValue id = answer.value(u"storyboard_id"_s);
    _storyboardId = json_read::isAbsent(id) ? std::nullopt : std::optional<QString>(json_read::textForm(id));
    const QJsonValue display = answer.value(u"total_duration_display"_s);
    _totalDurationDisplay = json_read::isAbsent(display) ? u"0:30"_s : json_read::textForm(display);
    _scenes = scenes;
    // Makes regenerations still waiting on the old storyboard recognise that they are stale, even
    // if the new one has the same ids at the same positions.
    ++_storyboardSerial;
    // Busy marks belonged to the scenes just replaced.
    _regeneratingSceneIds.clear();
    _studioState = _StudioState::canvas;
    // Has to be called explicitly: _buildBody builds only when no canvas exists and would
    // otherwise show the one of the previous storyboard.
    rebuildCanvas();
    _buildBody();
}

QCoro::Task<> StoryboardStudioPage::generate()
{
    const auto topic = _topicField->text().trimmed();
    // A topic of blanks only is refused before the state changes, so the form stays on screen.
    if (topic.isEmpty()) {
        showVSnackBar(this, u"Please enter a video topic or prompt concept."_s, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    // The page can be destroyed during the wait. Both the success and the error path test this
    // pointer before they touch a member.
    QPointer self = this;
    _studioState = _StudioState::generating;
    _buildBody();
    try {
        const std::optional<QString> workspaceId =
            _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
        // The choices are copied before the wait, so the request keeps the values from the moment
        // of the click whatever happens to the form meanwhile.
        const QString aspectRatio = _selectedAspectRatio;
        const QString framework = _selectedFramework;
        const QString pacing = _selectedPacing;
        const std::optional<QString> voiceId = _selectedVoiceId;
        const auto answer =
            co_await ApiService::generateStoryboard(aspectRatio, framework, pacing, topic, voiceId, workspaceId);
        if (!self)
            co_return;
        // Set before showStoryboard, because the toolbar built there reads it. It is the topic
        // that was sent, not the field's present text.
        _storyboardTopic = topic;
        showStoryboard(answer);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Leaves the waiting view for the brief, where the typed topic still stands and can be
        // sent again.
        _studioState = _StudioState::brief;
        _buildBody();
        showVSnackBar(this, u"Failed to generate storyboard: "_s + error_text::sentence(error),
                      SnackBarOptions{}.withIsError(true));
    }
}

QCoro::Task<> StoryboardStudioPage::_loadClonedVoices()
{
    QPointer self = this;
    QList<QJsonObject> voices;
    try {
        voices = co_await ApiService::listClonedVoices();
    } catch (...) {
        co_return;   // the built-in voices stay
    }
    // An empty answer also ends here, so the menu is not rebuilt for nothing.
    if (!self || voices.isEmpty())
        co_return;
    for (const QJsonObject &voice : voices) {
        const QString id = ApiService::clonedVoiceId(voice);
        // Without an id a voice could be neither selected nor sent, so it gets no entry.
        if (id.isEmpty())
            continue;
        const QString name = textOf(voice, u"name"_s);
        const QString text = u"🎙️ "_s + (name.isEmpty() ? u"Cloned Voice"_s : name) + u" (My Cloned Voice)"_s;
        // The list is loaded again after the cloner sheet closes. Matching by id updates the text
        // of a known voice instead of adding it a second time.
        const auto at = std::find_if(_voiceOptions.begin(), _voiceOptions.end(),
                                     [&id](const auto &entry) { return entry.first == id; });
        if (at != _voiceOptions.end())
            at->second = text;
        else
            _voiceOptions.append({id, text});
    }
    refreshVoiceMenu();
}

QCoro::Task<> StoryboardStudioPage::_openVoiceCloner()
{
    // The cloner belongs to the console; it is reached through the page table.
    if (!pages::has(u"VoiceCloningModal"_s))
        co_return;
    QPointer self = this;
    VSheet::Options options;
    options.label = u"Instant Voice Cloner"_s;
    options.maxHeightFraction = 1.0;
    // Suspends until the sheet is closed. The result is empty when it was closed without reporting
    // a voice.
    const auto reported = co_await VSheet::open(this, pages::create(u"VoiceCloningModal"_s), options);
    if (!self)
        co_return;
    // A clone made in the sheet is in the reloaded list even when the sheet was just closed.
    co_await _loadClonedVoices();
    // The page is tested again because the reload was a second suspension.
    if (!self || !reported)
        co_return;
    QJsonObject voice = QJsonObject::fromVariantMap(reported->toMap());
    // The result may be the voice itself or an object that wraps it under "voice". Both forms end
    // up as the bare voice object.
    if (voice.value(u"voice"_s).isObject())
        voice = voice.value(u"voice"_s).toObject();
    // Selecting comes after the reload, so a voice the reload returned is already among the
    // options. A result without an id leaves the current selection alone.
    if (const QString id = ApiService::clonedVoiceId(voice); !id.isEmpty())
        selectVoice(id);
}

// ---- scenes

QCoro::Task<> StoryboardStudioPage::_regenerateScene(int index, std::optional<QString> promptOverride,
                                                     std::optional<QString> narrationOverride)
{
    if (index < 0 || index >= _scenes.size())
        co_return;
    // A copy, not a reference, since _scenes can be replaced as a whole while the request is
    // running.
    const QJsonObject scene = _scenes.at(index);
    const int sceneId = storyboard::sceneIdOf(scene, index);
    const int serial = _storyboardSerial;
    // The id goes into the set as well as onto the card, so the mark survives a rebuild of the
    // canvas.
    _regeneratingSceneIds.insert(sceneId);
    if (index < _cards.size())
        _cards[index]->setRegenerating(true);
    const QString role = textOf(scene, u"role"_s);
    QPointer self = this;
    // Only while the same storyboard, with this scene at this place, is on the canvas.
    const auto stillShown = [this, self, serial, index, sceneId] {
        return self && serial == _storyboardSerial && index < _scenes.size()
               && storyboard::sceneIdOf(_scenes.at(index), index) == sceneId;
    };
    // Undoes both marks together. If only the card were reset, the next rebuild would read the id
    // from the set and cover the scene again.
    const auto clearBusy = [this, index, sceneId] {
        _regeneratingSceneIds.remove(sceneId);
        if (index < _cards.size())
            _cards[index]->setRegenerating(false);
    };
    // Named values, not temporaries: each argument outlives the call's suspension.
    const QString aspectRatio = _selectedAspectRatio;
    // The scene's present texts are sent next to the overrides. The overrides are not stored in
    // the scene here, so only what the answer returns changes it.
    const QString narration = textOf(scene, u"narration"_s);
    const QString prompt = textOf(scene, u"visual_prompt"_s);
    const QString sentRole = role.isEmpty() ? u"Scene"_s : role;
    const QString topic = _storyboardTopic;
    try {
        const QJsonObject answer = co_await ApiService::regenerateStoryboardScene(
            aspectRatio, narration, prompt, narrationOverride, promptOverride, sentRole, sceneId, topic);
        // A stale answer is dropped without clearing marks: showStoryboard has already emptied the
        // set, and the same id may by now be busy in the new storyboard.
        if (!stillShown())
            co_return;
        // The reference is taken only after the wait, when the index has been checked again. One
        // taken earlier could point into a list that is gone.
        QJsonObject &target = _scenes[index];
        // Only these keys are taken over, and one that is absent or null keeps its old value. The
        // id, role, timing and duration stay, so a scene being played keeps its tick count.
        for (const auto &key : {u"visual_prompt"_s, u"visual_url"_s, u"narration"_s, u"overlay_text"_s}) {
            const QJsonValue value = answer.value(key);
            if (!json_read::isAbsent(value))
                target.insert(key, value);
        }
        clearBusy();
        if (index < _cards.size())
            _cards[index]->setScene(target);
        // The preview bar shows its own copy of the texts, so it needs the new values too if this
        // very scene is playing.
        if (_isPlayingSequence && _playingSceneIndex == index && _previewBar)
            _previewBar->setScene(&target, index);
        showVSnackBar(this, u"Scene %1 regenerated"_s.arg(index + 1),
                      SnackBarOptions{}.withIsSuccess(true).withIcon(AppIcon::checkCircle).withDurationMs(kRegeneratedSnackMs));
    } catch (const std::exception &error) {
        if (!stillShown())
            co_return;
        // The scene itself was not touched, so removing the busy marks is enough to restore the
        // card.
        clearBusy();
        showVSnackBar(this, u"Could not regenerate scene: "_s + error_text::sentence(error),
                      SnackBarOptions{}.withIsError(true));
    }
}

void StoryboardStudioPage::saveScene(int index, const QString &prompt, const QString &narration, const QString &overlay)
{
    if (index < 0 || index >= _scenes.size())
        return;
    // Changes the page's own scene only and sends nothing. The new texts are used by the next
    // regeneration and by the clips made for the timeline editor.
    QJsonObject &scene = _scenes[index];
    scene.insert(u"visual_prompt"_s, prompt.trimmed());
    scene.insert(u"narration"_s, narration.trimmed());
    // A cleared overlay is stored as an empty string, which makes the card hide its caption.
    scene.insert(u"overlay_text"_s, overlay.trimmed());
    if (index < _cards.size())
        _cards[index]->setScene(scene);
    if (_isPlayingSequence && _playingSceneIndex == index && _previewBar)
        _previewBar->setScene(&scene, index);
}

void StoryboardStudioPage::_openSceneEditor(int index)
{
    if (index < 0 || index >= _scenes.size())
        return;
    // The editor fills its fields from this copy, so the scene changes only through Save or a
    // regeneration.
    const QJsonObject scene = _scenes.at(index);
    auto *content = new QWidget;
    content->setObjectName(u"sceneEditor"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    const QString role = textOf(scene, u"role"_s);
    auto *title = label(u"Edit Scene %1 (%2)"_s.arg(index + 1).arg(role.isEmpty() ? u"Scene Beat"_s : role),
                        u"title-md"_s, content);
    title->setObjectName(u"sceneEditorTitle"_s);
    head->addWidget(title, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(u"sceneEditorClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setAutoRaise(true);
    close->setIcon(icons::icon(AppIcon::close, ColorRole::textSecondary));
    close->setIconSize(QSize(18, 18));
    connect(close, &QToolButton::clicked, content, [content] { VSheet::close(content); });
    head->addWidget(close);
    column->addLayout(head);
    // Adds a heading with a text field below it and returns the field for the button handlers.
    // Equal minimum and maximum line counts fix its height. It captures locals by reference, so it
    // must not be used after this function returns.
    const auto field = [&](const QString &heading, const QString &name, const QString &key, int lines) {
        column->addWidget(label(heading, u"label-md text-secondary"_s, content));
        auto *f = new VField(VFieldOptions{}.withMaxLines(lines).withMinLines(lines).withInitialText(textOf(scene, key)),
                             content);
        f->setObjectName(name);
        column->addWidget(f);
        return f;
    };
    auto *prompt = field(u"Visual Prompt Description"_s, u"promptField"_s, u"visual_prompt"_s, 3);
    auto *narration = field(u"Spoken Narration (Voiceover Line)"_s, u"narrationField"_s, u"narration"_s, 2);
    auto *overlay = field(u"On-Screen Overlay Text"_s, u"overlayField"_s, u"overlay_text"_s, 1);
    column->addSpacing(6);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *regen = new QPushButton(u"Regenerate AI Shot"_s, content);
    regen->setObjectName(u"sheetRegenerateButton"_s);
    regen->setMinimumHeight(46);
    style::setClass(regen, u"text-accent"_s);
    buttons->addWidget(regen, 1);
    auto *save = new QPushButton(u"Save Changes"_s, content);
    save->setObjectName(u"saveSceneButton"_s);
    save->setMinimumHeight(46);
    style::setClass(save, u"primary"_s);
    buttons->addWidget(save, 1);
    column->addLayout(buttons);
    QPointer self = this;
    // The content widget is the context of the connection, so the handler goes away together with
    // the fields it reads.
    connect(regen, &QPushButton::clicked, content, [self, content, prompt, narration, index] {
        // The texts are read before the sheet is closed, since the fields belong to its content
        // and may not outlast it.
        const QString promptText = prompt->text().trimmed();
        const QString narrationText = narration->text().trimmed();
        VSheet::close(content);
        if (self)
            detached_task::runDetached(self->_regenerateScene(index, promptText, narrationText),
                                       u"StoryboardStudio.regenerate"_s);
    });
    // Saves first and closes afterwards, for the fields must still exist while they are read. The
    // sheet closes even when the page is already gone.
    connect(save, &QPushButton::clicked, content, [self, content, prompt, narration, overlay, index] {
        if (self)
            self->saveScene(index, prompt->text(), narration->text(), overlay->text());
        VSheet::close(content);
    });
    VSheet::Options options;
    options.label = u"Edit Scene %1"_s.arg(index + 1);
    options.maxHeightFraction = 1.0;
    // The lambda captures nothing and takes everything as parameters. A coroutine copies its
    // parameters into its own frame, while captures would live in the temporary lambda and be gone
    // after the first suspension.
    detached_task::runDetached(
        [](QPointer<StoryboardStudioPage> self, QWidget *content, VSheet::Options options) -> QCoro::Task<> {
            // If the page is gone, nobody has taken over the content widget, so the other branch
            // frees it.
            if (self)
                co_await VSheet::open(self, content, options);
            else
                delete content;
        }(self, content, options),
        u"StoryboardStudio.sceneEditor"_s);
}

void StoryboardStudioPage::_openInTimelineEditor()
{
    // A storyboard id names no editor project: the editor makes its own on its first render.
    const auto clips = clipsFromScenes(_scenes);
    // The editor receives copies of the clips and the workspace, so later edits to the storyboard
    // do not reach an editor that is already open.
    const auto workspace = _workspace;
    detached_task::runDetached(
        [](QPointer<StoryboardStudioPage> self, QList<EditorClip> clips, std::optional<Workspace> workspace)
            -> QCoro::Task<> {
            if (!self)
                co_return;
            // Named: GCC 12 destroys a lambda built inside the co_await expression twice.
            const std::function<QWidget *()> build = [clips, workspace] {
                return new SimpleTimelineEditorPage(std::nullopt, clips, workspace);
            };
            co_await animations::navigateTo(self, u"/SimpleTimelineEditorPage"_s, build);
        }(this, clips, workspace),
        u"StoryboardStudio.openEditor"_s);
}

void StoryboardStudioPage::toggleViewMode()
{
    _viewMode = _viewMode == _ViewMode::carousel ? _ViewMode::grid : _ViewMode::carousel;
    // The cards sit in a different layout in each mode, so an existing canvas has to be rebuilt.
    // _buildBody then puts the new one on show and switches the button's icon.
    if (_canvas)
        rebuildCanvas();
    _buildBody();
}

// ---- playback

void StoryboardStudioPage::toggleSequence()
{
    if (_isPlayingSequence)
        _stopSequencePlayback();
    else
        _startSequencePlayback();
}

void StoryboardStudioPage::_startSequencePlayback()
{
    // With no scenes the button does nothing, and the bar never appears.
    if (_scenes.isEmpty())
        return;
    // The flag and the progress must be set first, because setPlayingIndex lights a card only
    // while a sequence is playing and hands the current progress to the bar.
    _isPlayingSequence = true;
    _sceneProgress = 0.0;
    setPlayingIndex(0);
    // Makes the bar visible before it slides in and turns the button into Stop.
    refreshPlaybackChrome();
    if (_previewBar)
        _previewBar->slideIn();
    _advanceSceneLoop();
}

void StoryboardStudioPage::_advanceSceneLoop()
{
    // Stops any run still under way, so the count for the new scene begins with a full interval.
    _playbackTimer->stop();
    // Also catches an index that no longer fits the scenes, and ends the sequence instead of
    // reading past the list.
    if (!_isPlayingSequence || _playingSceneIndex < 0 || _playingSceneIndex >= _scenes.size()) {
        _stopSequencePlayback();
        return;
    }
    // The length is read once, when the scene starts: a scene without a duration gets 4 s and so
    // 40 ticks.
    _sceneTicks = storyboard::tickCount(storyboard::secondsOf(_scenes.at(_playingSceneIndex)));
    _elapsedTicks = 0;
    _playbackTimer->start();
}

void StoryboardStudioPage::_playbackTick()
{
    if (!_isPlayingSequence)
        return;
    ++_elapsedTicks;
    // Tick 10 of 40 gives 0.25. A scene with no ticks counts as complete, which also avoids
    // dividing by zero.
    _sceneProgress = _sceneTicks > 0 ? double(_elapsedTicks) / _sceneTicks : 1.0;
    if (_previewBar)
        _previewBar->setProgress(_sceneProgress);
    // Checked after counting, so a scene of 40 ticks ends on the 40th, and one of zero or negative
    // length still takes a single tick.
    if (_elapsedTicks < _sceneTicks)
        return;
    _playbackTimer->stop();
    if (_playingSceneIndex + 1 < _scenes.size()) {
        // Reset before the index moves on, since setPlayingIndex passes this value to the bar and
        // the next scene would otherwise begin with a full one.
        _sceneProgress = 0.0;
        setPlayingIndex(_playingSceneIndex + 1);
        _advanceSceneLoop();
    } else {
        _stopSequencePlayback();
    }
}

void StoryboardStudioPage::_stopSequencePlayback()
{
    // Also works when nothing is playing. _playingSceneIndex keeps its value, which has no effect
    // while the flag is off, and the next start begins again at scene 0.
    _playbackTimer->stop();
    _isPlayingSequence = false;
    _sceneProgress = 0.0;
    if (_playingSceneIndex >= 0 && _playingSceneIndex < _cards.size())
        _cards[_playingSceneIndex]->setPlaying(false);
    refreshPlaybackChrome();
}

void StoryboardStudioPage::setPlayingIndex(int index)
{
    // The old card is switched off before the index changes, because afterwards nothing here would
    // remember which one it was.
    if (_playingSceneIndex >= 0 && _playingSceneIndex < _cards.size())
        _cards[_playingSceneIndex]->setPlaying(false);
    _playingSceneIndex = index;
    if (_isPlayingSequence && index >= 0 && index < _cards.size())
        _cards[index]->setPlaying(true);
    if (_previewBar) {
        const bool known = index >= 0 && index < _scenes.size();
        // The bar reads the scene during the call and keeps no pointer, so a later change to
        // _scenes cannot leave it dangling. An index outside the list empties the bar.
        _previewBar->setScene(known ? &_scenes[index] : nullptr, index);
        _previewBar->setProgress(_sceneProgress);
    }
}

// The toolbar button, the preview bar and the playing card as the playback fields say.
void StoryboardStudioPage::refreshPlaybackChrome()
{
    // There is nothing to refresh before the first canvas. The button and the preview bar are made
    // together, so this one check covers both.
    if (!_playButton)
        return;
    _playButton->setText(_isPlayingSequence ? u"Stop"_s : u"Play Sequence"_s);
    _playButton->setIcon(icons::icon(_isPlayingSequence ? AppIcon::close : AppIcon::playScreen, Qt::white, 16));
    _playButton->setProperty("playing", _isPlayingSequence);
    style::setClass(_playButton, u"storyboard-play"_s);
    // Needed for the changed "playing" property to show, as the style sheet does not follow
    // property changes by itself.
    style::repolish(_playButton);
    _previewBar->setVisible(_isPlayingSequence);
    if (_isPlayingSequence) {
        const bool known = _playingSceneIndex >= 0 && _playingSceneIndex < _scenes.size();
        _previewBar->setScene(known ? &_scenes[_playingSceneIndex] : nullptr, _playingSceneIndex);
        _previewBar->setProgress(_sceneProgress);
    }
    // Goes through all cards, because after a rebuild none of them is marked. Cards whose state
    // already fits return at once.
    for (int i = 0; i < _cards.size(); ++i)
        _cards[i]->setPlaying(_isPlayingSequence && i == _playingSceneIndex);
}

// ---- navigation

void StoryboardStudioPage::newConcept()
{
    // Only the visible view changes. The scenes and the canvas stay in memory until the next
    // generated storyboard replaces them.
    _studioState = _StudioState::brief;
    _buildBody();
}

void StoryboardStudioPage::back()
{
    // One level at a time: the canvas leads to the brief, while the brief and the waiting view
    // leave the page.
    if (_studioState == _StudioState::canvas)
        newConcept();
    else
        animations::safePop(this);
}

bool StoryboardStudioPage::event(QEvent *event)
{
    // Escape, Alt+Left and the mouse's back button leave the canvas for the brief, as the back
    // arrow does, so a storyboard is not lost with the whole studio.
    if (event->type() == PageNavigator::backRequestType() && _studioState == _StudioState::canvas) {
        newConcept();
        // Accepting the event and returning true marks the request as handled. In the other two
        // states it goes on to the base class.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void StoryboardStudioPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Side by side the pacing segments get too narrow for their bold labels on a small window.
    if (_briefChoices)
        _briefChoices->setDirection(width() < kStoryboardSideBySideWidth ? QBoxLayout::TopToBottom
                                                                         : QBoxLayout::LeftToRight);
    // A carousel needs new cards only when the width class changes, but the grid's column count
    // follows the width itself, so in that mode each resize rebuilds it. The zero timer moves the
    // work out of the resize handler, where replacing child widgets would disturb the layout in
    // progress, and is dropped if the page is destroyed first.
    if (_canvas && (isWide() != _builtWide || _viewMode == _ViewMode::grid))
        QTimer::singleShot(0, this, [this] {
            if (_canvas)
                rebuildCanvas();
            // The rebuild took the current widget out of the stack, so the view that fits the
            // state has to be selected again.
            _buildBody();
        });
}
