#include "ProductVideo/storyboard_studio_page.h"

#include "Services/Api/api_service.h"
#include "Services/Backend/network_image_loader.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCarouselWide = 360;
constexpr int kCarouselNarrow = 310;
constexpr int kCarouselGap = 18;
constexpr int kGridWide = 420;
constexpr int kGridNarrow = 340;
constexpr int kGridHeight = 580;
constexpr int kGridGap = 16;
constexpr double kDefaultSceneSeconds = 4.0;

QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    style::setClass(l, classes);
    l->setWordWrap(true);
    return l;
}

QString textAt(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

double secondsOf(const QJsonObject &scene)
{
    const auto value = scene.value(u"duration_seconds"_s);
    return value.isDouble() ? value.toDouble() : kDefaultSceneSeconds;
}

} // namespace

StoryboardStudioPage::StoryboardStudioPage(QString workspaceId, std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _workspace(std::move(workspace))
{
    setObjectName(u"StoryboardStudioPage"_s);
    style::setClass(this, u"page"_s);
    setAttribute(Qt::WA_StyledBackground);
    if (_workspaceId.isEmpty() && _workspace)
        _workspaceId = _workspace->id;
    _sequenceTimer = new QTimer(this);
    connect(_sequenceTimer, &QTimer::timeout, this, [this] {
        if (_scenes.isEmpty())
            return;
        _sequenceScene = (_sequenceScene + 1) % int(_scenes.size());
        _buildBody();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildAppBar());
    _body = new QStackedWidget(this);
    layout->addWidget(_body, 1);
    _buildBody();
}

QList<EditorClip> StoryboardStudioPage::clipsFromScenes(const QList<QJsonObject> &scenes)
{
    QList<EditorClip> clips;
    for (int i = 0; i < scenes.size(); ++i) {
        const auto &scene = scenes[i];
        const double seconds = secondsOf(scene);
        EditorClip clip;
        clip.id = u"clip-sb-%1"_s.arg(i + 1);
        clip.assetUrl = textAt(scene, u"visual_url"_s);
        clip.order = i;
        clip.trimStartSeconds = 0.0;
        clip.trimEndSeconds = seconds;
        clip.duration = seconds;
        const auto transition = textAt(scene, u"transition"_s);
        clip.fadeIn = transition == u"crossfade"_s || transition == u"zoom_in"_s;
        TextOverlay overlay;
        overlay.text = textAt(scene, u"overlay_text"_s);
        overlay.startTime = 0.2;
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
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto *backButton = new QToolButton(bar);
    backButton->setObjectName(u"backButton"_s);
    backButton->setAccessibleName(u"Back"_s);
    backButton->setAutoRaise(true);
    backButton->setIcon(icons::icon(AppIcon::chevronLeft, AppThemeContext::colors(this).textPrimary, 20));
    connect(backButton, &QToolButton::clicked, this, [this] { back(); });
    row->addWidget(backButton);
    row->addWidget(label(u"Storyboard Studio"_s, u"title-md"_s, bar), 1);
    _viewToggle = new QToolButton(bar);
    _viewToggle->setObjectName(u"viewToggle"_s);
    _viewToggle->setAutoRaise(true);
    _viewToggle->setIcon(icons::icon(AppIcon::image, AppThemeContext::colors(this).textPrimary, 20));
    connect(_viewToggle, &QToolButton::clicked, this, [this] { toggleViewMode(); });
    row->addWidget(_viewToggle);
    return bar;
}

void StoryboardStudioPage::_buildBody()
{
    while (_body->count() > 0) {
        auto *old = _body->widget(0);
        _body->removeWidget(old);
        old->deleteLater();
    }
    QWidget *body = nullptr;
    switch (_studioState) {
    case _StudioState::brief: body = _buildBriefForm(); break;
    case _StudioState::generating: body = _buildGeneratingState(); break;
    case _StudioState::canvas: body = _buildStoryboardCanvas(); break;
    }
    _body->addWidget(body);
    _viewToggle->setVisible(_studioState == _StudioState::canvas);
    const auto tip = _viewMode == _ViewMode::carousel ? u"Switch to Grid View"_s : u"Switch to Carousel View"_s;
    _viewToggle->setToolTip(tip);
    _viewToggle->setAccessibleName(tip);
    _builtWide = isWide();
}

QWidget *StoryboardStudioPage::_buildBriefForm()
{
    auto *form = new QWidget;
    form->setObjectName(u"briefForm"_s);
    auto *outer = new QHBoxLayout(form);
    auto *cardFrame = new QFrame(form);
    style::setClass(cardFrame, u"card"_s);
    cardFrame->setMaximumWidth(720);
    auto *column = new QVBoxLayout(cardFrame);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(12);
    column->addWidget(label(u"What is your video about?"_s, u"title-md"_s, cardFrame));
    column->addWidget(label(u"Describe the concept; the studio writes a multi-scene storyboard with narration, "
                            "pacing and keyframe prompts."_s,
                            u"body-md"_s, cardFrame));
    _topicField = new QLineEdit(_topic, cardFrame);
    _topicField->setObjectName(u"conceptField"_s);
    _topicField->setPlaceholderText(u"e.g. How to batch a week of content in one afternoon"_s);
    _topicField->setMinimumHeight(40);
    column->addWidget(_topicField);
    auto *go = new GradientButton(u"Generate Storyboard"_s, [this] {
        detached_task::runDetached(generate(), u"StoryboardStudio.generate"_s);
    }, cardFrame);
    go->setObjectName(u"generateStoryboardButton"_s);
    connect(_topicField, &QLineEdit::returnPressed, go, &GradientButton::click);
    column->addWidget(go);
    outer->addStretch(1);
    outer->addWidget(cardFrame, 4, Qt::AlignTop);
    outer->addStretch(1);
    return form;
}

QWidget *StoryboardStudioPage::_buildGeneratingState()
{
    auto *view = new QWidget;
    view->setObjectName(u"generatingState"_s);
    auto *column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new ProgressSpinner(40, 3, ColorRole::primary, view), 0, Qt::AlignHCenter);
    column->addWidget(label(u"Structuring Multi-Scene Storyboard..."_s, u"title-sm"_s, view), 0, Qt::AlignHCenter);
    column->addWidget(label(u"Calculating scene pacing, keyframe visual prompts, and hook beats."_s, u"body-md"_s, view),
                      0, Qt::AlignHCenter);
    return view;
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
    if (_isSequencePlaying)
        column->addWidget(_buildSequencePreviewBar());
    column->addWidget(_buildSceneView(), 1);
    column->addWidget(_buildBottomActionBar());
    return canvas;
}

QWidget *StoryboardStudioPage::_buildCanvasToolbar()
{
    auto *bar = new QWidget;
    bar->setObjectName(u"canvasToolbar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    double total = 0;
    for (const auto &scene : _scenes)
        total += secondsOf(scene);
    row->addWidget(label(u"%1 scenes"_s.arg(_scenes.size()), u"label-md"_s, bar));
    row->addWidget(label(u"· %1s runtime"_s.arg(total, 0, 'f', 1), u"body-sm"_s, bar));
    row->addStretch(1);
    auto *play = new QPushButton(_isSequencePlaying ? u"Stop"_s : u"Play Sequence"_s, bar);
    play->setObjectName(u"sequenceButton"_s);
    style::setClass(play, u"small"_s);
    connect(play, &QPushButton::clicked, this, [this] { toggleSequence(); });
    row->addWidget(play);
    return bar;
}

QWidget *StoryboardStudioPage::_buildSequencePreviewBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(u"sequencePreviewBar"_s);
    style::setClass(bar, u"tinted"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    if (!_scenes.isEmpty()) {
        const auto &scene = _scenes.at(std::clamp(_sequenceScene, 0, int(_scenes.size()) - 1));
        row->addWidget(label(u"Scene %1 · %2 · %3"_s.arg(_sequenceScene + 1)
                                 .arg(textAt(scene, u"role"_s), textAt(scene, u"timing"_s)),
                             u"label-md"_s, bar));
        row->addWidget(label(textAt(scene, u"narration"_s), u"body-sm"_s, bar), 1);
    }
    return bar;
}

QWidget *StoryboardStudioPage::sceneCard(const QJsonObject &scene, int index, int width)
{
    auto *frame = new QFrame;
    frame->setObjectName(u"sceneCard"_s);
    style::setClass(frame, u"card"_s);
    frame->setFixedWidth(width);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto *picture = new QLabel(frame);
    picture->setFixedHeight(width * 9 / 16);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(u"background: #111118; border-radius: 10px;"_s);
    if (const auto link = textAt(scene, u"visual_url"_s); !link.isEmpty()) {
        QPointer<QLabel> target = picture;
        detached_task::runDetached(
            [](QPointer<QLabel> target, QString link) -> QCoro::Task<> {
                try {
                    const auto pixmap = co_await NetworkImageLoader::instance().load(link);
                    if (target && !pixmap.isNull())
                        target->setPixmap(pixmap.scaled(target->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                } catch (...) {
                }
            }(target, link),
            u"StoryboardStudio.picture"_s);
    }
    column->addWidget(picture);
    column->addWidget(label(u"SCENE %1 · %2"_s.arg(index + 1).arg(textAt(scene, u"role"_s).toUpper()),
                            u"label-sm text-accent"_s, frame));
    column->addWidget(label(textAt(scene, u"timing"_s), u"body-sm"_s, frame));
    column->addWidget(label(textAt(scene, u"narration"_s), u"body-md-medium"_s, frame));
    column->addWidget(label(textAt(scene, u"visual_prompt"_s), u"body-sm"_s, frame));
    column->addStretch(1);
    return frame;
}

QWidget *StoryboardStudioPage::_buildSceneView()
{
    const bool wide = isWide();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(_viewMode == _ViewMode::carousel ? u"carouselView"_s : u"gridView"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    style::setClass(inner, u"page"_s);
    if (_viewMode == _ViewMode::carousel) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(kCarouselGap);
        for (int i = 0; i < _scenes.size(); ++i)
            row->addWidget(sceneCard(_scenes[i], i, wide ? kCarouselWide : kCarouselNarrow), 0, Qt::AlignTop);
        row->addStretch(1);
    } else {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *grid = new QGridLayout(inner);
        grid->setContentsMargins(16, 12, 16, 12);
        grid->setSpacing(kGridGap);
        const int cell = wide ? kGridWide : kGridNarrow;
        const int columns = std::max(1, (width() - 32 + kGridGap) / (cell + kGridGap));
        for (int i = 0; i < _scenes.size(); ++i) {
            auto *c = sceneCard(_scenes[i], i, cell);
            c->setMaximumHeight(kGridHeight);
            grid->addWidget(c, i / columns, i % columns, Qt::AlignTop | Qt::AlignLeft);
        }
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
    const auto colors = AppThemeContext::colors(this);
    bar->setStyleSheet(u"QFrame#bottomActionBar { background: %1; border-top: 1px solid %2; }"_s.arg(
        colors.card.name(), colors.divider.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 12);
    row->setSpacing(12);
    auto *fresh = new QPushButton(u"New Concept"_s, bar);
    fresh->setObjectName(u"newConceptButton"_s);
    fresh->setIcon(icons::icon(AppIcon::plus, colors.primary, 16));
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

void StoryboardStudioPage::showStoryboard(const QJsonObject &answer)
{
    _storyboard = answer;
    _scenes.clear();
    for (const auto &value : answer.value(u"scenes"_s).toArray()) {
        if (value.isObject())
            _scenes.append(value.toObject());
    }
    _studioState = _StudioState::canvas;
    _buildBody();
}

QCoro::Task<> StoryboardStudioPage::generate()
{
    const auto topic = _topicField ? _topicField->text().trimmed() : _topic;
    if (topic.isEmpty()) {
        showVSnackBar(this, u"Describe your concept first."_s);
        co_return;
    }
    _topic = topic;
    QPointer self = this;
    _studioState = _StudioState::generating;
    _buildBody();
    try {
        const auto answer = co_await ApiService::generateStoryboard(u"9:16"_s, u"PAS"_s, u"fast"_s, topic, std::nullopt,
                                                                    _workspaceId.isEmpty() ? u"default"_s : _workspaceId);
        if (!self)
            co_return;
        showStoryboard(answer);
    } catch (const AppError &error) {
        if (!self)
            co_return;
        _studioState = _StudioState::brief;
        _buildBody();
        showVSnackBar(this, error.message(), SnackBarOptions{}.withIsError(true));
    }
}

void StoryboardStudioPage::_openInTimelineEditor()
{
    const auto projectId = textAt(_storyboard, u"storyboard_id"_s);
    const auto clips = clipsFromScenes(_scenes);
    const auto workspace = _workspace;
    detached_task::runDetached(
        [](QPointer<StoryboardStudioPage> self, std::optional<QString> id, QList<EditorClip> clips,
           std::optional<Workspace> workspace) -> QCoro::Task<> {
            if (self)
                co_await animations::navigateTo(self, u"/SimpleTimelineEditorPage"_s, [id, clips, workspace] {
                    return new SimpleTimelineEditorPage(id, clips, workspace);
                });
        }(this, projectId.isEmpty() ? std::nullopt : std::optional<QString>(projectId), clips, workspace),
        u"StoryboardStudio.openEditor"_s);
}

void StoryboardStudioPage::toggleViewMode()
{
    _viewMode = _viewMode == _ViewMode::carousel ? _ViewMode::grid : _ViewMode::carousel;
    _buildBody();
}

void StoryboardStudioPage::toggleSequence()
{
    _isSequencePlaying = !_isSequencePlaying;
    _sequenceScene = 0;
    if (_isSequencePlaying && !_scenes.isEmpty())
        _sequenceTimer->start(int(std::lround(secondsOf(_scenes.first()) * 1000)));
    else
        _sequenceTimer->stop();
    _buildBody();
}

void StoryboardStudioPage::newConcept()
{
    _isSequencePlaying = false;
    _sequenceTimer->stop();
    _studioState = _StudioState::brief;
    _buildBody();
}

void StoryboardStudioPage::back()
{
    if (_studioState == _StudioState::canvas)
        newConcept();
    else
        animations::safePop(this);
}

void StoryboardStudioPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_studioState == _StudioState::canvas && (isWide() != _builtWide || _viewMode == _ViewMode::grid))
        QTimer::singleShot(0, this, [this] { _buildBody(); });
}
