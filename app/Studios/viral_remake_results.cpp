// The remake studio's results view and the actions on a stored remake.

#include "Studios/viral_video_cloner_page.h"

#include "Platform/media_backend.h"
#include "Services/State/studio_insights_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/save_file_io.h"
#include "Components/studio_widgets.h"
#include "Studios/teleprompter_page.h"
#include "Studios/viral_remake.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "animations.h"
#include "engine/identity_client.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;
using viral_remake::textOf;

namespace {

// The rounded square behind a blueprint line's icon, tinted with the line's colour of the theme
// shown.
class RemakeDnaTile final : public QWidget {
public:
    explicit RemakeDnaTile(ColorRole role, QWidget *parent) : QWidget(parent), _role(role)
    {
        // paintEvent() looks the colour up by role on each paint, so a repaint is all a theme
        // change needs. The tile must not store the colour itself.
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // 40 of 255 is an opacity of about 16 %, which leaves the icon, drawn in the same role's
        // colour, readable on top.
        p.setBrush(color_math::withOpacity(colorFor(_role), 40 / 255.0));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    ColorRole _role;
};

constexpr int kSnackMs = 4000;
// Sent as voice_name with each voiceover request; the page has no control for it here.
const QString kVoiceName = QStringLiteral("Charon");

// Common maker of the labels in this view. Pass wrap as false for short texts that share a line
// with other widgets, such as the score of a hook.
QLabel *resultLabel(const QString &text, const QString &classes, QWidget *parent = nullptr, bool wrap = true)
{
    auto *l = new QLabel(text, parent);
    // The texts come largely from the backend's answer. QLabel would otherwise guess the format
    // and could render a text containing tags as rich text.
    l->setTextFormat(Qt::PlainText);
    style::setClass(l, classes);
    l->setWordWrap(wrap);
    return l;
}

// Returns the frame and hands its layout back through column, which must not be null. Without a
// parent the frame belongs to nobody until it is added to a layout, so the caller has to place it.
QFrame *card(const QString &name, QVBoxLayout **column, QWidget *parent = nullptr)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    style::setClass(frame, u"card"_s);
    *column = new QVBoxLayout(frame);
    (*column)->setContentsMargins(18, 16, 18, 18);
    (*column)->setSpacing(10);
    return frame;
}

QToolButton *iconAction(AppIcon icon, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    // The button shows only an icon, so the tooltip text doubles as the name a screen reader can
    // announce.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    // The colour is fixed when the icon is made. For the copy buttons of hooks and scenes and for
    // the save icon, refreshMarks() later replaces this icon, so size and colour should stay in
    // step with the ones used there.
    button->setIcon(icons::icon(icon, AppThemeContext::colors(parent).textSecondary, 18));
    return button;
}

SnackBarOptions success()
{
    return SnackBarOptions{}.withIsSuccess(true).withDurationMs(kSnackMs);
}

SnackBarOptions failure()
{
    return SnackBarOptions{}.withIsError(true).withDurationMs(kSnackMs);
}

} // namespace

// Builds the whole view from _remakeResult, which must hold a value because it is dereferenced at
// once. The section is returned without a parent, so the caller has to place it. The copy buttons
// are registered in member lists along the way, and their position there is what ties a button to
// its hook or scene.
QWidget *ViralVideoClonerPage::_buildResultsSection()
{
    const auto &result = *_remakeResult;
    // What the answer says about type and duration comes first; the form's current choice only
    // fills in when the answer leaves them out.
    const auto videoType = textOf(result, u"video_type"_s, _videoType);
    const auto duration = textOf(result, u"target_duration"_s, _targetDuration);
    auto *section = new QWidget;
    section->setObjectName(u"remakeResults"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(resultLabel(u"Remade Viral Production Suite"_s, u"title-md"_s, section));
    auto *subtitle = resultLabel(viral_remake::resultSubtitle(videoType, duration), u"label-sm text-accent"_s, section);
    subtitle->setObjectName(u"resultsSubtitle"_s);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *copy = iconAction(AppIcon::copy, u"Copy full script"_s, u"copyFullScriptIcon"_s, section);
    // A click handler cannot await, so the coroutine is started as a detached task. The other
    // coroutine actions in this view are started the same way.
    connect(copy, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_copyFullScript(), u"ViralVideoCloner.copyScript"_s); });
    header->addWidget(copy);
    // Kept as a member because refreshMarks() changes its icon while a save is running.
    _saveIcon = iconAction(AppIcon::bookmark, u"Save to workspace"_s, u"saveToWorkspaceIcon"_s, section);
    connect(_saveIcon, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_saveToWorkspace(), u"ViralVideoCloner.save"_s); });
    header->addWidget(_saveIcon);
    column->addLayout(header);

    QVBoxLayout *conceptColumn = nullptr;
    auto *conceptCard = card(u"conceptCard"_s, &conceptColumn, section);
    // setProperty() overwrites the whole value, so "card" has to be named again beside "tinted".
    // It must come after card(), which sets the class first.
    conceptCard->setProperty("class", u"card tinted"_s);
    auto *badgeRow = new QHBoxLayout;
    badgeRow->addWidget(new TintBadge(u"CLONED VIRAL CONCEPT"_s, ColorRole::primary, 10, TintBadge::Look::tinted, conceptCard));
    badgeRow->addStretch(1);
    badgeRow->addWidget(resultLabel(duration, u"label-sm"_s, conceptCard, false));
    conceptColumn->addLayout(badgeRow);
    auto *headline = resultLabel(textOf(result, u"cloned_concept"_s, u"Viral Video Remake"_s), u"title-sm"_s, conceptCard);
    headline->setObjectName(u"conceptHeadline"_s);
    conceptColumn->addWidget(headline);
    column->addWidget(conceptCard);

    // toObject() turns a missing blueprint into an empty object, so this card appears even then,
    // filled with its fallback texts.
    column->addWidget(_buildBlueprintCard(result.value(u"viral_blueprint"_s).toObject()));
    const auto hooks = result.value(u"hook_variations"_s).toArray();
    if (!hooks.isEmpty())
        column->addWidget(_buildHooksCard(hooks));

    // Missing scenes read as an empty array: the heading then says "0 Scenes" and no scene card
    // follows.
    const auto scenes = result.value(u"scenes"_s).toArray();
    auto *scenesHead = new QHBoxLayout;
    scenesHead->addWidget(resultLabel(u"Scene-by-Scene Production Storyboard"_s, u"title-sm"_s, section), 1);
    // The calls to arg() may be chained here because the first value is a number and cannot bring
    // in a placeholder for the second.
    auto *count = resultLabel(u"%1 Scenes · %2"_s.arg(scenes.size()).arg(duration), u"label-sm"_s, section, false);
    count->setObjectName(u"sceneCount"_s);
    scenesHead->addWidget(count);
    column->addLayout(scenesHead);
    // The cards must be built in the order of the array. _buildSceneCard() appends to the button
    // lists, and the list position has to equal the index that the copy methods look up in the
    // stored result.
    for (int i = 0; i < scenes.size(); ++i)
        column->addWidget(_buildSceneCard(i, scenes.at(i).toObject()));

    if (const auto notes = textOf(result, u"pacing_notes"_s); !notes.isEmpty()) {
        auto *box = new QFrame(section);
        box->setObjectName(u"pacingBox"_s);
        style::setClass(box, u"tinted"_s);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(new IconView(AppIcon::lightbulb, ColorRole::warning, 18, box), 0, Qt::AlignTop);
        auto *text = resultLabel(u"Pacing Directive: "_s + notes, u"body-sm"_s, box);
        text->setObjectName(u"pacingNotes"_s);
        row->addWidget(text, 1);
        column->addWidget(box);
    }
    // An empty caption object is skipped altogether, so the caption card is not built without at
    // least one member, though that member may be one it does not show.
    if (const auto caption = result.value(u"social_caption"_s).toObject(); !caption.isEmpty())
        column->addWidget(_buildSocialCaptionCard(caption));
    column->addWidget(_buildVoiceoverSection());

    auto *teleprompter = new GradientButton(u"Open in Teleprompter"_s, [this] { _sendToTeleprompter(); }, section);
    teleprompter->setObjectName(u"openTeleprompterButton"_s);
    column->addWidget(teleprompter);
    auto *actions = new QHBoxLayout;
    auto *copyScript = new QPushButton(u"Copy Script"_s, section);
    copyScript->setObjectName(u"copyScriptButton"_s);
    copyScript->setIcon(icons::icon(AppIcon::copy, AppThemeContext::colors(this).primary, 16));
    connect(copyScript, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_copyFullScript(), u"ViralVideoCloner.copyScript"_s); });
    actions->addWidget(copyScript, 1);
    // Starts the same task as the bookmark icon in the header. Pressing both does not save twice
    // at once, because _saveToWorkspace() returns while _isSaving is set.
    auto *save = new QPushButton(u"Save Project"_s, section);
    save->setObjectName(u"saveProjectButton"_s);
    save->setIcon(icons::icon(AppIcon::bookmark, AppThemeContext::colors(this).primary, 16));
    connect(save, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_saveToWorkspace(), u"ViralVideoCloner.save"_s); });
    actions->addWidget(save, 1);
    column->addLayout(actions);
    // Runs last because it needs the filled button lists and _saveIcon. It brings new buttons in
    // line with the page's state: a view built during a save shows the history icon straight away.
    refreshMarks();
    return section;
}

// The icon travels as an int and is cast back below, so callers must pass the number of a real
// AppIcon entry.
QWidget *ViralVideoClonerPage::_buildDnaRow(const QString &title, const QString &value, int icon, ColorRole role)
{
    auto *row = new QWidget;
    row->setObjectName(u"dnaRow"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *tile = new RemakeDnaTile(role, row);
    tile->setObjectName(u"dnaTile"_s);
    tile->setFixedSize(34, 34);
    auto *tileLayout = new QVBoxLayout(tile);
    // The margins leave 34 - 2 * 8 = 18 px, exactly the size of the icon. Change the tile size,
    // the margins and the icon size together.
    tileLayout->setContentsMargins(8, 8, 8, 8);
    tileLayout->addWidget(new IconView(AppIcon(icon), role, 18, tile));
    layout->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(resultLabel(title, u"label-sm"_s, row));
    auto *text = resultLabel(value, u"body-md-medium"_s, row);
    text->setObjectName(u"dnaValue"_s);
    text->setAccessibleName(title);
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    return row;
}

// The first four rows are shown in any case, with a fixed text where the answer has none; an empty
// blueprint therefore still gives four rows. The audio row has no such fallback.
QWidget *ViralVideoClonerPage::_buildBlueprintCard(const QJsonObject &blueprint)
{
    QVBoxLayout *column = nullptr;
    auto *frame = card(u"dnaCard"_s, &column);
    column->addWidget(resultLabel(u"Deconstructed Viral DNA"_s, u"title-sm"_s, frame));
    column->addWidget(_buildDnaRow(u"Hook Archetype"_s, textOf(blueprint, u"hook_archetype"_s, u"Contrarian Mythbuster"_s),
                                   int(AppIcon::lightbulb), ColorRole::primary));
    column->addWidget(_buildDnaRow(u"Cut Velocity"_s, textOf(blueprint, u"cut_velocity"_s, u"High Velocity (1.5s cuts)"_s),
                                   int(AppIcon::video), ColorRole::secondary));
    column->addWidget(_buildDnaRow(u"Psychological Trigger"_s,
                                   textOf(blueprint, u"psychological_trigger"_s, u"Curiosity Loop"_s),
                                   int(AppIcon::build), ColorRole::warning));
    column->addWidget(_buildDnaRow(u"Retention Hack"_s,
                                   textOf(blueprint, u"retention_hack"_s, u"Visual pattern interrupts"_s),
                                   int(AppIcon::refresh), ColorRole::success));
    // Tested for empty rather than absent, so a blank recommendation hides the row as well.
    if (const auto audio = textOf(blueprint, u"audio_recommendation"_s); !audio.isEmpty())
        column->addWidget(_buildDnaRow(u"Audio Directive"_s, audio, int(AppIcon::musicNote), ColorRole::info));
    return frame;
}

// Works on the converted hooks, not on the raw entries, so an entry that is not an object also
// gets a row. The caller leaves the card out when there are no entries.
QWidget *ViralVideoClonerPage::_buildHooksCard(const QJsonArray &entries)
{
    const auto hooks = viral_remake::hooksOf(entries);
    QVBoxLayout *column = nullptr;
    auto *frame = card(u"hooksCard"_s, &column);
    // The title counts the hooks that are shown.
    auto *title = resultLabel(u"%1 High-Converting Hook Variations"_s.arg(hooks.size()), u"title-sm"_s, frame);
    title->setObjectName(u"hooksTitle"_s);
    column->addWidget(title);
    for (int i = 0; i < hooks.size(); ++i) {
        const auto &hook = hooks[i];
        auto *row = new QFrame(frame);
        row->setObjectName(u"hookRow"_s);
        style::setClass(row, u"tinted"_s);
        // Badges and the copy button on one line, the hook under them: a wrapped text keeps its
        // height in a column where it would not beside other widgets.
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(12, 8, 8, 10);
        layout->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(new TintBadge(u"Hook %1"_s.arg(i + 1), ColorRole::primary, 10, TintBadge::Look::tinted, row));
        // Only "%1" is a placeholder; the percent sign after it stays, so 95 gives "95% viral".
        auto *score = resultLabel(u"%1% viral"_s.arg(hook.score), u"label-sm text-success"_s, row, false);
        score->setObjectName(u"hookScore"_s);
        top->addWidget(score);
        auto *category = resultLabel(hook.category.toUpper(), u"label-sm"_s, row, false);
        category->setObjectName(u"hookCategory"_s);
        top->addWidget(category, 1);
        auto *copy = iconAction(AppIcon::copy, u"Copy hook"_s, u"copyHookButton"_s, row);
        // The handler keeps only the index; _copyHook() reads the text from the stored result when
        // clicked.
        connect(copy, &QToolButton::clicked, this, [this, i] { _copyHook(i); });
        top->addWidget(copy);
        // Added once per row, so the position in the list equals i, which refreshMarks() compares
        // with _copiedHookIndex.
        _hookCopyButtons.append(copy);
        layout->addLayout(top);
        auto *text = resultLabel(hook.text, u"body-md-medium"_s, row);
        text->setObjectName(u"hookText"_s);
        layout->addWidget(text);
        column->addWidget(row);
    }
    return frame;
}

// Adds one entry to _sceneCopyButtons and one to _brollCopyButtons on each call. Both lists are
// later read by scene index, so calls have to run from index 0 upwards without gaps.
QWidget *ViralVideoClonerPage::_buildSceneCard(int index, const QJsonObject &scene)
{
    QVBoxLayout *column = nullptr;
    auto *frame = card(u"sceneCard"_s, &column);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    // A scene with neither number nor name at index 2 reads "Scene 3 · Scene". sceneNumber() is
    // shared with the copied text, so card and clipboard show the same number.
    head->addWidget(new TintBadge(u"Scene %1 · %2"_s.arg(viral_remake::sceneNumber(scene, index),
                                                         textOf(scene, u"scene_name"_s, u"Scene"_s)),
                                  ColorRole::primary, 10, TintBadge::Look::tinted, frame));
    // The fallback range is the same as in sceneCopyText(); change both together, or the card and
    // the copied text will disagree.
    head->addWidget(new TintBadge(textOf(scene, u"time_range"_s, u"0:00 - 0:03"_s), ColorRole::textSecondary, 10,
                                  TintBadge::Look::tinted, frame));
    head->addStretch(1);
    auto *copy = iconAction(AppIcon::copy, u"Copy scene text"_s, u"copySceneButton"_s, frame);
    connect(copy, &QToolButton::clicked, this, [this, index] { _copySceneText(index); });
    _sceneCopyButtons.append(copy);
    head->addWidget(copy);
    column->addLayout(head);

    if (const auto camera = viral_remake::cameraLine(scene); !camera.isEmpty()) {
        auto *box = new QFrame(frame);
        box->setObjectName(u"cameraBox"_s);
        style::setClass(box, u"tinted"_s);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(new IconView(AppIcon::camera, ColorRole::secondary, 16, box), 0, Qt::AlignTop);
        auto *text = resultLabel(camera, u"body-sm"_s, box);
        text->setObjectName(u"cameraText"_s);
        row->addWidget(text, 1);
        column->addWidget(box);
    }
    if (const auto sfx = textOf(scene, u"sfx_cue"_s); !sfx.isEmpty()) {
        auto *line = resultLabel(u"♪ "_s + sfx, u"body-sm"_s, frame);
        line->setObjectName(u"sfxLine"_s);
        column->addWidget(line);
    }
    // Unlike the parts around it, this line is not skipped when empty: a scene without voiceover
    // shows a bare pair of quotation marks.
    auto *voice = resultLabel(u"\""_s + textOf(scene, u"voiceover"_s) + u"\""_s, u"body-md-medium"_s, frame);
    voice->setObjectName(u"sceneVoiceover"_s);
    column->addWidget(voice);
    if (const auto caption = textOf(scene, u"caption_overlay"_s); !caption.isEmpty()) {
        auto *line = resultLabel(u"Caption: "_s + caption, u"body-sm text-accent"_s, frame);
        line->setObjectName(u"captionLine"_s);
        column->addWidget(line);
    }
    // Reserves this scene's place before it is known whether there is a prompt. Without the null
    // entry, a scene lacking a prompt would shift the later buttons down by one, and the "Copied"
    // mark would land on the wrong scene.
    _brollCopyButtons.append(nullptr);
    if (const auto prompt = textOf(scene, u"b_roll_prompt"_s); !prompt.isEmpty()) {
        auto *box = new QFrame(frame);
        box->setObjectName(u"brollBox"_s);
        style::setClass(box, u"tinted"_s);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(10, 8, 10, 10);
        auto *top = new QHBoxLayout;
        top->addWidget(resultLabel(u"AI B-Roll Prompt (Midjourney / Runway / FLUX)"_s, u"label-sm"_s, box), 1);
        auto *link = new QPushButton(u"Copy Prompt"_s, box);
        link->setObjectName(u"copyPromptButton"_s);
        link->setCursor(Qt::PointingHandCursor);
        style::setClass(link, u"text small"_s);
        connect(link, &QPushButton::clicked, this, [this, index] { _copyBRollPrompt(index); });
        // Fills the place reserved above, so the button sits at its scene's index.
        _brollCopyButtons.last() = link;
        top->addWidget(link);
        inner->addLayout(top);
        auto *text = resultLabel(prompt, u"body-sm"_s, box);
        text->setObjectName(u"brollPrompt"_s);
        text->setStyleSheet(u"font-style: italic;"_s);
        inner->addWidget(text);
        column->addWidget(box);
    }
    return frame;
}

// Shows the parts that have text, one under the other. What "Copy Caption" puts on the clipboard
// is built separately by captionCopyText(), so a part added here does not reach the clipboard by
// itself.
QWidget *ViralVideoClonerPage::_buildSocialCaptionCard(const QJsonObject &caption)
{
    QVBoxLayout *column = nullptr;
    auto *frame = card(u"captionCard"_s, &column);
    auto *head = new QHBoxLayout;
    head->addWidget(resultLabel(u"Ready-to-Post Social Caption & Hashtags"_s, u"title-sm"_s, frame), 1);
    auto *copy = new QPushButton(u"Copy Caption"_s, frame);
    copy->setObjectName(u"copyCaptionButton"_s);
    style::setClass(copy, u"text small"_s);
    connect(copy, &QPushButton::clicked, this, [this] { _copyCaption(); });
    head->addWidget(copy);
    column->addLayout(head);
    if (const auto text = textOf(caption, u"hook_headline"_s); !text.isEmpty()) {
        auto *l = resultLabel(text, u"body-md-medium"_s, frame);
        l->setStyleSheet(u"font-weight: 700;"_s);
        column->addWidget(l);
    }
    if (const auto text = textOf(caption, u"body_text"_s); !text.isEmpty())
        column->addWidget(resultLabel(text, u"body-md"_s, frame));
    if (const auto text = textOf(caption, u"call_to_action"_s); !text.isEmpty())
        column->addWidget(resultLabel(text, u"body-md-medium text-accent"_s, frame));
    if (const auto tags = viral_remake::hashtagsOf(caption); !tags.isEmpty()) {
        auto *chips = new QWidget(frame);
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &tag : tags)
            flow->addWidget(new TintBadge(tag, ColorRole::secondary, 10, TintBadge::Look::tinted, chips));
        column->addWidget(chips);
    }
    // Shown on the card only; captionCopyText() leaves the pinned comment out of the copied text.
    if (const auto pinned = textOf(caption, u"pinned_comment"_s); !pinned.isEmpty()) {
        // Quoted at both ends.
        auto *line = resultLabel(u"Pinned comment: \""_s + pinned + u"\""_s, u"body-sm"_s, frame);
        line->setObjectName(u"pinnedComment"_s);
        line->setStyleSheet(u"font-style: italic;"_s);
        column->addWidget(line);
    }
    return frame;
}

QWidget *ViralVideoClonerPage::_buildVoiceoverSection()
{
    QVBoxLayout *column = nullptr;
    // The member must be set before refreshVoiceover() runs, since that method returns at once
    // without a card. Later state changes refill this same card instead of rebuilding the results
    // view.
    _voiceoverCard = card(u"voiceoverCard"_s, &column);
    refreshVoiceover();
    return _voiceoverCard;
}

// Empties the card and fills it again from _isGeneratingVoiceover and _voiceoverAudioBase64. Call
// it after changing either one; nothing here watches them.
void ViralVideoClonerPage::refreshVoiceover()
{
    if (!_voiceoverCard)
        return;
    // The cast holds because card() gives its frames a QVBoxLayout. The layout itself stays and
    // only its content is replaced.
    auto *column = static_cast<QVBoxLayout *>(_voiceoverCard->layout());
    studio_ui::clearLayout(column);
    auto *head = new QHBoxLayout;
    head->addWidget(resultLabel(u"AI Spoken Voiceover Narration"_s, u"title-sm"_s, _voiceoverCard), 1);
    // Depends only on stored audio, not on whether a request is running. During a new generation
    // the earlier audio is still there, so the badge and the play and save buttons remain.
    if (_voiceoverAudioBase64) {
        auto *ready = new TintBadge(u"Ready"_s, ColorRole::success, 10, TintBadge::Look::tinted, _voiceoverCard);
        ready->setObjectName(u"voiceoverReady"_s);
        head->addWidget(ready);
    }
    column->addLayout(head);
    column->addWidget(resultLabel(u"Synthesize the cloned script into natural voiceover audio to practice with or import "
                            "directly into your video editor."_s,
                            u"body-sm"_s, _voiceoverCard));
    auto *buttons = new QHBoxLayout;
    const auto colors = AppThemeContext::colors(this);
    auto *generate = new QPushButton(_voiceoverCard);
    generate->setObjectName(u"voiceoverButton"_s);
    style::setClass(generate, u"primary"_s);
    // While a request runs the button is disabled and gets no click handler; a spinner stands
    // before it. The refresh after the request brings the active button back.
    if (_isGeneratingVoiceover) {
        generate->setText(u"Synthesizing Audio…"_s);
        generate->setEnabled(false);
        buttons->addWidget(new ProgressSpinner(16, 2, ColorRole::primary, _voiceoverCard));
    } else {
        generate->setText(_voiceoverAudioBase64 ? u"Re-generate Voiceover"_s : u"Generate AI Voiceover"_s);
        generate->setIcon(icons::icon(AppIcon::mic, Qt::white, 16));
        connect(generate, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_generateVoiceover(), u"ViralVideoCloner.voiceover"_s); });
    }
    buttons->addWidget(generate, 1);
    if (_voiceoverAudioBase64) {
        auto *play = new QPushButton(u"Audio Stream Ready"_s, _voiceoverCard);
        play->setObjectName(u"audioStreamButton"_s);
        play->setIcon(icons::icon(AppIcon::playScreen, colors.success, 16));
        connect(play, &QPushButton::clicked, this, [this] { _playVoiceover(); });
        buttons->addWidget(play, 1);
        auto *save = new QPushButton(u"Save WAV"_s, _voiceoverCard);
        save->setObjectName(u"saveWavButton"_s);
        save->setIcon(icons::icon(AppIcon::download, colors.primary, 16));
        connect(save, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_saveVoiceover(), u"ViralVideoCloner.saveWav"_s); });
        buttons->addWidget(save);
    }
    column->addLayout(buttons);
}

// Sets the look of the copy buttons and the save icon from the copied indexes and _isSaving. It
// changes none of that state, so it can be called again at any time after a change.
void ViralVideoClonerPage::refreshMarks()
{
    const auto colors = AppThemeContext::colors(this);
    const auto mark = [&](QToolButton *button, bool copied) {
        button->setProperty("copied", copied);
        button->setIcon(copied ? icons::icon(AppIcon::check, colors.success, 18)
                               : icons::icon(AppIcon::copy, colors.textSecondary, 18));
    };
    // An empty optional never equals an int, so with nothing copied no button gets the check mark.
    for (int i = 0; i < _sceneCopyButtons.size(); ++i)
        mark(_sceneCopyButtons[i], _copiedSceneIndex == i);
    for (int i = 0; i < _hookCopyButtons.size(); ++i)
        mark(_hookCopyButtons[i], _copiedHookIndex == i);
    for (int i = 0; i < _brollCopyButtons.size(); ++i) {
        auto *link = _brollCopyButtons[i];
        // A null entry stands for a scene without a B-roll prompt.
        if (!link)
            continue;
        const bool copied = _copiedBRollIndex == i;
        link->setProperty("copied", copied);
        link->setText(copied ? u"Copied"_s : u"Copy Prompt"_s);
        // An empty QIcon takes the check mark away again, as this button shows plain text in its
        // normal state.
        link->setIcon(copied ? icons::icon(AppIcon::check, colors.success, 14) : QIcon());
        style::repolish(link);   // the "copied" look comes from the video rules
    }
    // The save icon exists only once a results section has been built, hence the test.
    if (_saveIcon)
        _saveIcon->setIcon(icons::icon(_isSaving ? AppIcon::history : AppIcon::bookmark, colors.textSecondary, 18));
}

// Serves the three kinds of copy buttons. The mark must be one of this page's own members: its
// address is kept for the timer and used after this call has returned, so a local variable would
// be gone by then.
void ViralVideoClonerPage::markCopied(std::optional<int> &mark, int index)
{
    mark = index;
    refreshMarks();
    QPointer self = this;
    std::optional<int> *which = &mark;
    // Passing the page as context ties the timer to it: Qt drops the call when the page is
    // destroyed first, so the stored address is not used after the page's end.
    QTimer::singleShot(copiedMarkMs, this, [self, which] {
        if (!self)
            return;
        which->reset();
        self->refreshMarks();
    });
}

void ViralVideoClonerPage::_copySceneText(int index)
{
    if (!_remakeResult)
        return;
    const auto scenes = _remakeResult->value(u"scenes"_s).toArray();
    // The index was fixed when the card was built, while the scenes are read from the result
    // stored now, which could be shorter.
    if (index < 0 || index >= scenes.size())
        return;
    QApplication::clipboard()->setText(viral_remake::sceneCopyText(scenes.at(index).toObject(), index));
    markCopied(_copiedSceneIndex, index);
}

void ViralVideoClonerPage::_copyBRollPrompt(int index)
{
    if (!_remakeResult)
        return;
    const auto scenes = _remakeResult->value(u"scenes"_s).toArray();
    if (index < 0 || index >= scenes.size())
        return;
    // Copies the bare prompt, without the labels that sceneCopyText() puts before each part.
    QApplication::clipboard()->setText(textOf(scenes.at(index).toObject(), u"b_roll_prompt"_s));
    markCopied(_copiedBRollIndex, index);
}

void ViralVideoClonerPage::_copyHook(int index)
{
    if (!_remakeResult)
        return;
    // Goes through hooksOf() again, as the card did, so the index means the same hook and an entry
    // that is not an object is copied in the form shown.
    const auto hooks = viral_remake::hooksOf(_remakeResult->value(u"hook_variations"_s).toArray());
    if (index < 0 || index >= hooks.size())
        return;
    // Only the hook itself is copied; category and score are left out.
    QApplication::clipboard()->setText(hooks[index].text);
    markCopied(_copiedHookIndex, index);
}

void ViralVideoClonerPage::_copyCaption()
{
    if (!_remakeResult)
        return;
    QApplication::clipboard()->setText(
        viral_remake::captionCopyText(_remakeResult->value(u"social_caption"_s).toObject()));
    showVSnackBar(this, u"Social caption & hashtags copied to clipboard!"_s, success());
}

// Nothing is awaited here. co_return alone makes this a coroutine, so it can be started like the
// save and voiceover actions.
QCoro::Task<> ViralVideoClonerPage::_copyFullScript()
{
    if (!_remakeResult)
        co_return;
    QApplication::clipboard()->setText(textOf(*_remakeResult, u"full_script"_s));
    showVSnackBar(this, u"Full cloned script copied to clipboard!"_s, success());
}

void ViralVideoClonerPage::_sendToTeleprompter()
{
    if (!_remakeResult)
        return;
    const auto script = textOf(*_remakeResult, u"full_script"_s);
    // Without a script the click has no effect, and the prompter is not opened on an empty text.
    if (script.isEmpty())
        return;
    // The lambda captures nothing and takes the page and script as parameters, because a coroutine
    // copies its parameters into its own frame. Captures would live in the temporary lambda object
    // and be gone if the coroutine resumed after this statement.
    detached_task::runDetached(
        [](QPointer<ViralVideoClonerPage> self, QString script) -> QCoro::Task<> {
            if (self)
                co_await animations::navigateTo(self, new TeleprompterPage(script));
        }(this, script),
        u"ViralVideoCloner.teleprompter"_s);
}

// Picks a workspace, sends the project and reports the outcome in a snack bar. _isSaving covers
// the time of the request: it blocks a second save and changes the header icon.
QCoro::Task<> ViralVideoClonerPage::_saveToWorkspace()
{
    if (!_remakeResult || _isSaving)
        co_return;
    QString workspaceId = _workspaceId;
    // The page's own workspace comes first and the active one is only a substitute. The id
    // "default" is not empty, so it passes the check below, and projectFor() then leaves the key
    // out.
    if (workspaceId.isEmpty()) {
        if (const auto active = WorkspaceContextService::instance().activeWorkspace())
            workspaceId = active->id;
    }
    if (workspaceId.isEmpty()) {
        showVSnackBar(this, u"No active workspace selected to save this remake."_s, failure());
        co_return;
    }
    // Built before the first await, so a result or form that changes while the request is running
    // does not alter what is saved.
    const auto project = viral_remake::projectFor(*_remakeResult, workspaceId, _targetPlatform, _targetDuration);
    QPointer self = this;
    _isSaving = true;
    refreshMarks();
    try {
        // The backend makes the project; the creation is also kept in the local insights.
        co_await StudioInsightsService::instance().createAndRecordProject(project);
        // The page may have been closed during the await. From here on no member may be touched
        // before this test, which is why the error path repeats it.
        if (!self)
            co_return;
        showVSnackBar(this, u"Saved to workspace projects!"_s, success());
    } catch (const AppError &error) {
        if (!self)
            co_return;
        showVSnackBar(this, u"Failed to save: "_s + error_text::sentence(error), failure());
    }
    // Success and a caught AppError both arrive here, so saving can be tried again after a
    // failure. The early returns skip it only when the page no longer exists.
    _isSaving = false;
    refreshMarks();
}

// Sends the full script, checks the audio that comes back and stores it only when it can be
// decoded. The outcome is gathered in local variables, so the card is refreshed and the message
// shown in one place at the end.
QCoro::Task<> ViralVideoClonerPage::_generateVoiceover()
{
    if (!_remakeResult || _isGeneratingVoiceover)
        co_return;
    const auto script = textOf(*_remakeResult, u"full_script"_s);
    if (script.isEmpty())
        co_return;
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    // Without a signed-in user the method ends quietly. This stands before the flag is set, so
    // there is no state to undo.
    if (!identity || !identity->currentUser())
        co_return;
    QPointer self = this;
    // Set before the refresh, which reads it to show the spinner and disable the button.
    _isGeneratingVoiceover = true;
    refreshVoiceover();
    // Without a workspace of its own the page sends "default" here; unlike _saveToWorkspace(), it
    // does not look for the active workspace.
    const QJsonObject body{{u"workspace_id"_s, _workspaceId.isEmpty() ? u"default"_s : _workspaceId},
                           {u"script"_s, script},
                           {u"voice_name"_s, kVoiceName}};
    // After the try block either audio holds a value or problem holds the reason, and the code
    // below decides by audio alone.
    QString problem;
    std::optional<QString> audio;
    QByteArray decoded;
    try {
        const backend_request::Request request{.method = "POST",
                                               .path = u"/viral-cloner/generate-voiceover"_s,
                                               .body = body,
                                               .headers = backend_request::HeaderSet::Plain};
        const auto answer = co_await backend_request::send(request);
        if (!self)
            co_return;
        // Only 200 counts as success, not other 2xx codes. The server's own detail is preferred;
        // without one, a 503 gives "the server answered 503."
        if (answer.status != 200) {
            problem = backend_request::detailOf(answer).value_or(u"the server answered %1."_s.arg(answer.status));
        } else {
            const auto value = answer.object().value(u"audio_base64"_s);
            // A success without playable audio is no success: the earlier audio stays.
            if (value.isString()) {
                // With this option a character outside the Base64 alphabet makes the decoding
                // fail. By default Qt skips such characters, and damaged data would pass as audio.
                auto bytes = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
                // Both tests are needed: an empty string decodes without error, but to zero bytes.
                if (bytes && !bytes.decoded.isEmpty()) {
                    // Two forms are kept: the text tells refreshVoiceover() that audio exists, and
                    // the decoded bytes are what is played and saved. They are set together here
                    // and must stay a pair.
                    audio = value.toString();
                    decoded = bytes.decoded;
                }
            }
            if (!audio)
                problem = u"the server sent no audio."_s;
        }
    } catch (const AppError &error) {
        if (!self)
            co_return;
        problem = error_text::sentence(error);
    }
    // Cleared for success and failure alike, and before refreshVoiceover(), which would otherwise
    // draw the spinner again.
    _isGeneratingVoiceover = false;
    if (audio) {
        // Ends playback of the earlier take before the new one replaces it. The player exists only
        // after the first play, hence the test.
        if (_player)
            _player->stop();
        _voiceoverAudioBase64 = audio;
        _voiceoverAudio = decoded;
    }
    refreshVoiceover();
    if (audio)
        showVSnackBar(this, u"⚡ Voiceover audio successfully synthesized!"_s, success());
    else
        showVSnackBar(this, u"Voiceover failed: "_s + problem, failure());
}

void ViralVideoClonerPage::_playVoiceover()
{
    if (_voiceoverAudio.isEmpty())
        return;
    // The player is made on first use and then kept. The error handler is connected inside this
    // block so that it is attached once; outside it, each play would add another message per
    // error.
    if (!_player) {
        _player = media::createPlayer(this);
        _player->enableAudioOutput();
        QPointer self = this;
        connect(_player, &media::Player::errorOccurred, this, [self](const QString &message) {
            if (self)
                showVSnackBar(self, u"The voiceover could not be played: "_s + message, failure());
        });
    }
    // Playback has to end before the buffer it reads from is exchanged.
    _player->stop();
    // A fresh buffer over the current audio: the player reads it from the start.
    delete _playerBuffer;
    _playerBuffer = new QBuffer(this);
    // The buffer holds its own reference to the bytes, as QByteArray shares its data implicitly.
    // Assigning new audio to _voiceoverAudio later does not change what this buffer contains.
    _playerBuffer->setData(_voiceoverAudio);
    // The buffer has to be open for reading before it is handed to the player as its source.
    _playerBuffer->open(QIODevice::ReadOnly);
    _player->setSourceDevice(_playerBuffer, QUrl(u"remake-voiceover.wav"_s));
    _player->play();
    showVSnackBar(this, u"Audio stream active. Open in Teleprompter to read along!"_s,
                  SnackBarOptions{}.withDurationMs(kSnackMs));
}

QCoro::Task<> ViralVideoClonerPage::_saveVoiceover()
{
    // Nothing to save until a generation has succeeded; the button that leads here is shown only
    // when there is audio.
    if (_voiceoverAudio.isEmpty())
        co_return;
    QPointer self = this;
    try {
        const auto path = co_await save_file_io::saveFileBytesTo(_voiceoverAudio, u"remake-voiceover.wav"_s);
        // Without a path there is nothing to report, so the method ends with neither a success nor
        // a failure message.
        if (!self || !path)
            co_return;
        showVSnackBar(this, u"Voiceover saved to "_s + *path, success());
    } catch (const AppError &error) {
        if (self)
            showVSnackBar(this, u"Failed to save: "_s + error_text::sentence(error), failure());
    }
}
