/*
 * Shows one storyboard scene as a card, and the scene being played as a bar, both fed from the
 * same loosely typed JSON object. The free helpers turn missing or mistyped keys into usable text,
 * ids and durations, so the widgets and the page fall back to the same values. Neither widget
 * keeps the scene: setScene pushes its values into child widgets, and a card reports clicks by its
 * index alone. The overlays on a card's picture lie outside any layout and are placed by hand
 * after each change of text or size. The playing and regenerating states reach the style sheet as
 * dynamic properties.
 */
#include "ProductVideo/storyboard_scene_card.h"

#include "Components/cover_picture.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/json_read.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace storyboard {

namespace {

constexpr double kDefaultSceneSeconds = 4.0;
constexpr int kThumbnail = 50;
constexpr int kSlideMs = 250;

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // QLabel would otherwise detect rich text by itself, and scene text that happens to contain
    // tags would be rendered instead of shown as written.
    l->setTextFormat(Qt::PlainText);
    style::setClass(l, classes);
    return l;
}

// A small tag; `muted` gives it the secondary text tone instead of the accent.
QLabel *pill(const QString &text, bool muted, QWidget *parent)
{
    return label(text, muted ? u"label-sm scene-pill tone-muted"_s : u"label-sm scene-pill"_s, parent);
}

} // namespace

QString rgba(const QColor &c, int alpha)
{
    // The given alpha replaces the colour's own alpha and is not multiplied with it: opaque black
    // with 128 gives #80000000.
    return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb);
}

QString textOf(const QJsonObject &scene, const QString &key)
{
    const QJsonValue value = scene.value(key);
    return json_read::isAbsent(value) ? QString() : json_read::textForm(value);
}

int sceneIdOf(const QJsonObject &scene, int index)
{
    const QJsonValue id = scene.value(u"scene_id"_s);
    // An id sent as a string, such as "7", does not count and the position is used. A number that
    // is not whole, such as 2.5, makes toInt answer 0. Nothing here ensures that ids are unique.
    return id.isDouble() ? id.toInt() : index + 1;
}

double secondsOf(const QJsonObject &scene)
{
    const QJsonValue value = scene.value(u"duration_seconds"_s);
    // Only the type is checked. Zero and negative numbers pass through, so callers have to cope
    // with them.
    return value.isDouble() ? value.toDouble() : kDefaultSceneSeconds;
}

int tickCount(double seconds)
{
    // Rounds to the nearest tenth of a second: 4 s gives 40 ticks, 2.34 s gives 23 and 0.25 s
    // gives 3.
    return int(std::lround(seconds * 10.0));
}

// ---- card

SceneCard::SceneCard(const QJsonObject &scene, int index, QWidget *parent)
    : QFrame(parent), _index(index)
{
    setObjectName(u"sceneCard"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(pill(u"SCENE %1"_s.arg(index + 1), false, this));
    _role = new ElidedLabel({}, this);
    _role->setObjectName(u"sceneRole"_s);
    style::setClass(_role, u"title-sm"_s);
    head->addWidget(_role, 1);
    _timing = pill({}, true, this);
    _timing->setObjectName(u"sceneTiming"_s);
    head->addWidget(_timing);
    column->addLayout(head);

    // The picture, transition tag, caption and busy cover overlap, which a box layout cannot
    // express, so this widget has no layout and placeOverlays sets their geometry.
    _imageArea = new QWidget(this);
    _imageArea->setObjectName(u"imageArea"_s);
    _keyframe = new CoverPicture(true, 12, _imageArea);
    _caption = new QLabel(_imageArea);
    _caption->setObjectName(u"sceneCaption"_s);
    _caption->setTextFormat(Qt::PlainText);
    _caption->setWordWrap(true);
    _caption->setAlignment(Qt::AlignCenter);
    style::setClass(_caption, u"scene-caption"_s);
    _transition = new QLabel(_imageArea);
    _transition->setObjectName(u"sceneTransition"_s);
    _transition->setTextFormat(Qt::PlainText);
    style::setClass(_transition, u"scene-transition"_s);
    _busyCover = new QWidget(_imageArea);
    _busyCover->setObjectName(u"busyCover"_s);
    _busyCover->setAttribute(Qt::WA_StyledBackground);
    style::setClass(_busyCover, u"scene-busy-cover"_s);
    auto *busy = new QVBoxLayout(_busyCover);
    busy->setAlignment(Qt::AlignCenter);
    busy->addWidget(new ProgressSpinner(32, 3, ColorRole::accent, _busyCover), 0, Qt::AlignHCenter);
    auto *busyText = new QLabel(u"Regenerating Shot..."_s, _busyCover);
    style::setClass(busyText, u"scene-busy-text"_s);
    busy->addWidget(busyText, 0, Qt::AlignHCenter);
    _busyCover->hide();
    column->addWidget(_imageArea, 1);

    auto *detail = new QWidget(this);
    auto *details = new QVBoxLayout(detail);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    auto *voice = new QFrame(detail);
    style::setClass(voice, u"tinted radius-sm"_s);
    auto *voiceColumn = new QVBoxLayout(voice);
    voiceColumn->setContentsMargins(10, 8, 10, 8);
    voiceColumn->setSpacing(4);
    auto *voiceHead = new QHBoxLayout;
    voiceHead->setSpacing(6);
    voiceHead->addWidget(new IconView(AppIcon::mic, ColorRole::accent, 14, voice));
    voiceHead->addWidget(label(u"Voiceover Script"_s, u"label-sm text-accent"_s, voice), 1);
    voiceColumn->addLayout(voiceHead);
    _narration = label({}, u"body-sm"_s, voice);
    _narration->setObjectName(u"sceneNarration"_s);
    _narration->setWordWrap(true);
    voiceColumn->addWidget(_narration);
    details->addWidget(voice);
    _prompt = label({}, u"label-sm text-tertiary"_s, detail);
    _prompt->setObjectName(u"scenePrompt"_s);
    _prompt->setWordWrap(true);
    details->addWidget(_prompt);
    details->addStretch(1);
    auto *actions = new QHBoxLayout;
    _regen = new QPushButton(u"Regen"_s, detail);
    _regen->setObjectName(u"regenButton"_s);
    _regen->setIcon(icons::icon(AppIcon::refresh, ColorRole::primary));
    _regen->setIconSize(QSize(16, 16));
    style::setClass(_regen, u"small"_s);
    // The index is fixed at construction, so a card stands for one position for its whole life. A
    // different position needs a new card.
    connect(_regen, &QPushButton::clicked, this, [this] { Q_EMIT regenerateRequested(_index); });
    actions->addWidget(_regen, 1);
    _edit = new QToolButton(detail);
    _edit->setObjectName(u"editSceneButton"_s);
    _edit->setToolTip(u"Edit Scene Beat"_s);
    _edit->setAccessibleName(u"Edit Scene Beat"_s);
    _edit->setIcon(icons::icon(AppIcon::edit, ColorRole::textSecondary));
    _edit->setIconSize(QSize(18, 18));
    _edit->setAutoRaise(true);
    connect(_edit, &QToolButton::clicked, this, [this] { Q_EMIT editRequested(_index); });
    actions->addWidget(_edit);
    details->addLayout(actions);
    column->addWidget(detail, 1);

    // Both calls need the child widgets made above. They also give a new card its first texts and
    // style properties, so it is complete before it is shown.
    setScene(scene);
    updateBorder();
}

void SceneCard::setScene(const QJsonObject &scene)
{
    const QString role = textOf(scene, u"role"_s);
    // An absent, null or empty role all arrive here as an empty string and get the same default.
    _role->setFullText(role.isEmpty() ? u"Scene Beat"_s : role);
    const QString timing = textOf(scene, u"timing"_s);
    _timing->setText(timing.isEmpty() ? u"0:00"_s : timing);
    _keyframe->setLink(textOf(scene, u"visual_url"_s));
    const QString caption = textOf(scene, u"overlay_text"_s);
    _caption->setText(caption.toUpper());
    // Hidden when empty, so that no blank styled label lies across the picture.
    _caption->setVisible(!caption.isEmpty());
    const QString transition = textOf(scene, u"transition"_s);
    _transition->setText(u"⚡ "_s + (transition.isEmpty() ? u"cut"_s : transition));
    // Two lines at most; the full text stays in the tooltip.
    const QString narration = textOf(scene, u"narration"_s);
    // The budget is a fixed 600 pixels of unwrapped text, which word wrap then breaks. It does not
    // depend on the label's current width, so a resize needs no new elision.
    _narration->setText(QFontMetrics(_narration->font()).elidedText(narration, Qt::ElideRight, 2 * 300));
    _narration->setToolTip(narration);
    const QString prompt = u"PROMPT: "_s + textOf(scene, u"visual_prompt"_s);
    _prompt->setText(QFontMetrics(_prompt->font()).elidedText(prompt, Qt::ElideRight, 2 * 300));
    _prompt->setToolTip(prompt);
    // New text changes the size of the transition tag and the caption, so they are placed again
    // even though the card kept its size.
    placeOverlays();
}

void SceneCard::setPlaying(bool playing)
{
    // The page calls this on every card when it refreshes playback, so an unchanged state returns
    // before the costly repolish.
    if (playing == _playing)
        return;
    _playing = playing;
    updateBorder();
}

void SceneCard::setRegenerating(bool regenerating)
{
    if (regenerating == _regenerating)
        return;
    _regenerating = regenerating;
    _busyCover->setVisible(regenerating);
    _busyCover->raise();
    // Blocks a second request from this card while one is running. The edit button stays usable.
    _regen->setEnabled(!regenerating);
    updateBorder();
}

void SceneCard::updateBorder()
{
    setProperty("playing", _playing);
    setProperty("regenerating", _regenerating);
    style::setClass(this, u"scene-card"_s);
    // Qt does not match property selectors again when a dynamic property changes, so without the
    // repolish the old border would stay.
    style::repolish(this);
}

void SceneCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The overlays have no layout to move them, so the card's own resize is what makes them follow
    // the image area.
    placeOverlays();
}

void SceneCard::placeOverlays()
{
    const QRect area = _imageArea->rect();
    _keyframe->setGeometry(area);
    _busyCover->setGeometry(area);
    const int inset = 8;
    _transition->adjustSize();
    // Pinned to the top right corner: in an area 336 wide, a tag 60 wide starts at 336 - 60 - 8 =
    // 268.
    _transition->move(area.width() - _transition->width() - inset, inset);
    const int captionWidth = std::max(0, area.width() - 2 * inset);
    const int captionHeight = _caption->heightForWidth(captionWidth);
    // The caption is anchored at the bottom and grows upwards: 40 high in an area 240 high, it
    // starts at 192. A negative answer from heightForWidth becomes a height of zero.
    _caption->setGeometry(inset, area.height() - captionHeight - inset, captionWidth, std::max(0, captionHeight));
    _busyCover->raise();
}

// ---- preview bar

SequencePreviewBar::SequencePreviewBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"sequencePreviewBar"_s);
    style::setClass(this, u"tinted"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    _thumbnail = new CoverPicture(false, 8, this);
    _thumbnail->setFixedSize(kThumbnail, kThumbnail);
    row->addWidget(_thumbnail, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    _title = label({}, u"label-md text-accent"_s, this);
    _title->setObjectName(u"previewTitle"_s);
    head->addWidget(_title, 1);
    _timing = label({}, u"label-sm text-secondary"_s, this);
    head->addWidget(_timing);
    column->addLayout(head);
    _narration = label({}, u"body-sm"_s, this);
    _narration->setObjectName(u"previewNarration"_s);
    _narration->setWordWrap(true);
    column->addWidget(_narration);
    _progress = new QProgressBar(this);
    _progress->setObjectName(u"previewProgress"_s);
    // Progress is kept in thousandths, fine enough for smooth steps: a scene of 40 ticks moves the
    // bar by 25 each tick.
    _progress->setRange(0, 1000);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    style::setClass(_progress, u"scene-progress"_s);
    column->addWidget(_progress);
    row->addLayout(column, 1);
}

void SequencePreviewBar::setScene(const QJsonObject *scene, int index)
{
    const bool shown = scene != nullptr;
    _thumbnail->setVisible(shown);
    // Without a scene the texts are emptied, but the progress value stays as it was. Callers set
    // it separately through setProgress.
    if (!shown) {
        _title->clear();
        _timing->clear();
        _narration->clear();
        return;
    }
    _thumbnail->setLink(textOf(*scene, u"visual_url"_s));
    // The role is inserted last, so a percent sign followed by a digit inside it stays plain text.
    _title->setText(u"PLAYING SCENE %1: %2"_s.arg(index + 1).arg(textOf(*scene, u"role"_s)));
    _timing->setText(textOf(*scene, u"timing"_s));
    const QString narration = textOf(*scene, u"narration"_s);
    _narration->setText(QFontMetrics(_narration->font()).elidedText(narration, Qt::ElideRight, 2 * 520));
}

void SequencePreviewBar::setProgress(double progress)
{
    // Values outside 0 to 1 are clamped before scaling, so 0.025 gives 25 and 1.2 gives 1000.
    _progress->setValue(int(std::lround(std::clamp(progress, 0.0, 1.0) * 1000)));
}

int SequencePreviewBar::progressPermille() const
{
    return _progress->value();
}

void SequencePreviewBar::slideIn()
{
    auto *slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(kSlideMs);
    // The end point is the position at the moment of the call, so the bar must already stand in
    // its place. The offset uses whole pixels: a bar 74 high starts 14 pixels higher.
    slide->setStartValue(pos() - QPoint(0, height() / 5));
    slide->setEndValue(pos());
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // The animation deletes itself when it ends, and as a child of the bar it also goes if the bar
    // is destroyed first.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace storyboard
