/*
 * Turns a voiceover script into a cut timeline through the server, shows it scene by scene, lists
 * the workspace's saved timelines and exports the current one for an editor. The state sits in a
 * few members: the form choices, the optional current timeline, the saved list and the script last
 * known to be kept. The coroutines change these and then redraw whole sections: refreshForm the
 * form, rebuildTimeline the scenes, rebuildSaved the history. showTimeline is where a timeline
 * becomes the current one. Leaving goes through _leave, which asks first if the script has
 * changed.
 */
#include "VideoTools/broll_assembler_page.h"

#include "Components/cover_picture.h"
#include "Components/long_form_common.h"
#include "Components/nle_setup_guide.h"
#include "Services/Api/api_service.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Logos/brand_logo.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/json_read.h"
#include "animations.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

// A scene's preview picture, 16:9 at this width.
constexpr int kBRollThumbWidth = 480;

// Serves as the field's first text and as the first _keptScript, so that a page opened and left
// untouched has nothing to ask about when it closes.
const QString kInitialScript =
    u"Stop scrolling if you want to scale your content agency to seven figures in 90 days. First, deploy an automated "
    "B-roll timeline assembler that cuts editing by 80%. Second, integrate multi-track sound design and one-click "
    "client approvals."_s;

struct Sample {
    QString title;
    QString text;
};

const QList<Sample> &samples()
{
    static const QList<Sample> list = {
        {u"Viral Hook"_s,
         u"Stop scrolling right now. Here are the 3 habits that will 10x your productivity this month. First, eliminate "
         "early morning smartphone use. Second, prioritize one high-leverage task. Third, automate repetitive busywork."_s},
        {u"SaaS Launch"_s,
         u"Meet the next-generation creator operating system. Turn raw voiceover scripts into synchronized multi-track "
         "B-roll edits in seconds. Export directly to Premiere Pro and DaVinci Resolve."_s},
        {u"Agency Growth"_s,
         u"How top creative agencies deliver 50 videos a week without burning out their editors. They build an automated "
         "assembly line that pairs script beats with curated 4K footage automatically."_s},
    };
    return list;
}

// Each pair is the text on a chip and the value sent to the server. The constructor starts with
// fast and 9:16; these must match a value here and in kRatios, since a chip is marked by comparing
// the two, and without a match no chip is selected.
const QList<QPair<QString, QString>> kPacings = {
    {u"Fast (~2s)"_s, u"fast"_s}, {u"Dynamic (~3s)"_s, u"dynamic"_s}, {u"Cinematic (~5s)"_s, u"cinematic"_s}};
const QList<QPair<QString, QString>> kRatios = {
    {u"9:16 Vertical"_s, u"9:16"_s}, {u"16:9 Widescreen"_s, u"16:9"_s}, {u"1:1 Square"_s, u"1:1"_s}};

const nle_editors::GuideTexts &assemblerGuide()
{
    static const nle_editors::GuideTexts texts = {
        {
            {u"davinci_resolve"_s, u"Blackmagic DaVinci Resolve (Studio & Free)"_s, u"Python API • Win & Mac"_s,
             QColor(0xE1, 0x1D, 0x48),
             {u"1. Open DaVinci Resolve with any active project."_s,
              u"2. Press Preferences (Ctrl+, or Cmd+,) > System tab > General."_s,
              u"3. Change 'External scripting using' to 'Local' and click Save."_s,
              u"4. Your timeline is now ready for auto-cuts, media bins, and colored marker injection!"_s}},
            {u"premiere_pro"_s, u"Adobe Premiere Pro CC (v14.0–2025+)"_s, u"In-App CEP Panel • Win & Mac"_s,
             QColor(0x53, 0x6D, 0xFE),
             {u"1. Click 'Install Premiere Extension' below (or run install_extension.bat)."_s,
              u"2. In Premiere Pro, click: Window > Extensions > Vantrel AI Studio."_s,
              u"3. The panel docks directly in your workspace to auto-inject clips and subtitle tracks!"_s},
             true},
            {u"after_effects"_s, u"Adobe After Effects CC (v17.0–2025+)"_s, u"Motion Graphics & aerender"_s,
             QColor(0x99, 0x99, 0xFF),
             {u"1. In After Effects: Preferences > Scripting & Expressions > Check 'Allow Scripts to Write Files and "
              "Access Network'."_s,
              u"2. Click 'Install Premiere & After Effects Extension' below."_s,
              u"3. In After Effects, click: Window > Extensions > Vantrel AI Studio."_s,
              u"4. Direct composition auto-builder, bounce/spring kinetic typography expressions, and headless aerender "
              "support!"_s},
             true},
            {u"final_cut_pro"_s, u"Apple Final Cut Pro (v10.6–11.0+)"_s, u"FCPXML 1.10 • Zero Config"_s,
             QColor(0x18, 0xFF, 0xFF),
             {u"1. Zero plugins or setup needed! Final Cut Pro natively supports our FCPXML 1.10."_s,
              u"2. Tap 'Copy FCPXML' or download .fcpxml on desktop."_s,
              u"3. In Final Cut Pro: File > Import > XML... and select the file."_s,
              u"4. Primary storyline, video overlay lanes, audio roles (dialogue, music, effects), and markers appear "
              "instantly!"_s}},
        },
        u"All exports use strict professional interchange standards (CMX 3600 EDL, Apple FCPXML 1.10, ExtendScript) "
        "with zero vendor lock-in."_s,
    };
    return texts;
}


// A value of the answer as it is given; an absent one shows as nothing. Numbers lose the
// binary noise of their last digits (5.4, not 5.4000000000000004).
QString shown(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Twelve significant digits without trailing zeros: 12.0 is shown as 12, and 0.1 + 0.2 as 0.3.
    // Other types go through textForm below.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 12);
    return json_read::isAbsent(value) ? QString() : json_read::textForm(value);
}

// Empties a holder before it is filled again. deleteLater matters because a redraw can be started
// by a click on one of the very widgets being removed, and that button must outlive its own click
// signal. Deleting the item frees the layout's wrapper, not the widget. Widgets inside a nested
// layout would be left over, so add widgets, not layouts, to the holders cleared here.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

// Each entry gives the format id, button label, logo id, file extension and editor name, in the
// order of the export buttons. The id and the extension can differ: premiere_xml is written as
// xml. The list is static, so iterators taken from separate calls belong to the same list, which
// _exportEdl relies on.
const QList<BRollAssemblerPage::ExportFormat> &BRollAssemblerPage::exportFormats()
{
    static const QList<ExportFormat> list = {
        {u"edl"_s, u"DaVinci EDL"_s, u"davinci_resolve"_s, u"edl"_s, u"DaVinci Resolve"_s},
        {u"fcpxml"_s, u"Final Cut XML"_s, u"final_cut_pro"_s, u"fcpxml"_s, u"Final Cut Pro"_s},
        {u"premiere_xml"_s, u"Premiere XML"_s, u"premiere_pro"_s, u"xml"_s, u"Adobe Premiere Pro"_s},
    };
    return list;
}

// One answer can carry the documents of several formats; this picks the text and file name of one.
// A format that is neither edl nor fcpxml is treated as Premiere XML. There, text and name fall
// back separately to the FCPXML fields: with cut.fcpxml and no Premiere name, the result is
// cut_premiere.xml. A missing edl or fcpxml text stays empty, and _exportEdl rejects it.
BRollAssemblerPage::ExportDocument BRollAssemblerPage::exportDocument(const QJsonObject &answer, const QString &format)
{
    const auto text = [&answer](const QString &key) { return shown(answer, key); };
    if (format == u"edl"_s)
        return {text(u"edl"_s), text(u"filename_edl"_s)};
    if (format == u"fcpxml"_s)
        return {text(u"fcpxml"_s), text(u"filename_fcpxml"_s)};
    ExportDocument document{text(u"premiere_xml"_s), text(u"filename_premiere_xml"_s)};
    if (document.text.isEmpty())
        document.text = text(u"fcpxml"_s);
    if (document.fileName.isEmpty())
        document.fileName = text(u"filename_fcpxml"_s).remove(u".fcpxml"_s) + u"_premiere.xml"_s;
    return document;
}

// Removes the last extension if it consists of letters and digits: cut.v2.edl becomes cut.v2, and
// a name without a dot stays as it is. remove changes its string, hence the copy.
QString BRollAssemblerPage::baseName(const QString &fileName)
{
    static const QRegularExpression extension(u"\\.[A-Za-z0-9]+$"_s);
    return QString(fileName).remove(extension);
}

BRollAssemblerPage::BRollAssemblerPage(QString workspaceId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _pacing(u"fast"_s), _aspectRatio(u"9:16"_s),
      _keptScript(kInitialScript)
{
    auto *frame = new PageFrame(this, u"BRollAssemblerPage"_s, {.title = u"B-Roll Timeline Assembler"_s});
    frame->setBackHandler([this] { detached_task::runDetached(_leave(), u"BRollAssembler.leave"_s); });
    auto *help = frame->addIconAction(AppIcon::infoOutline, u"NLE Setup Guide"_s, u"guideHelpButton"_s);
    connect(help, &QToolButton::clicked, this, [this] { _showNleSetupGuideDialog(); });
    auto *refresh = frame->addIconAction(AppIcon::refresh, u"Refresh Saved"_s, u"refreshSavedButton"_s);
    connect(refresh, &QToolButton::clicked, this, [this] {
        detached_task::runDetached(_loadSavedTimelines(), u"BRollAssembler.load"_s);
    });
    QVBoxLayout *column = frame->body();
    column->setSpacing(16);
    column->addWidget(buildFormCard());
    _timelineHolder = new QVBoxLayout;
    _timelineHolder->setSpacing(12);
    column->addLayout(_timelineHolder);
    _savedHolder = new QVBoxLayout;
    _savedHolder->setSpacing(10);
    column->addLayout(_savedHolder);
    column->addStretch(1);
    // buildFormCard leaves out the changing parts; refreshForm adds the chips and the pacing text,
    // so it has to run after it. rebuildSaved needs its holder in the same way. The load started
    // last opens the first saved timeline, if there is one.
    refreshForm();
    rebuildSaved();
    detached_task::runDetached(_loadSavedTimelines(), u"BRollAssembler.load"_s);
}

QWidget *BRollAssemblerPage::buildFormCard()
{
    auto *card = new QFrame;
    card->setObjectName(u"brollForm"_s);
    style::setClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(label(u"Script Beat Parser"_s, u"title-sm"_s, card), 1);
    _pacingLabel = label({}, u"label-md text-success"_s, card);
    _pacingLabel->setObjectName(u"pacingLabel"_s);
    _pacingLabel->setWordWrap(false);
    head->addWidget(_pacingLabel);
    column->addLayout(head);

    auto *sampleScroll = new QScrollArea(card);
    sampleScroll->setFrameShape(QFrame::NoFrame);
    sampleScroll->setWidgetResizable(true);
    sampleScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sampleScroll->setFixedHeight(44);
    auto *sampleRow = new QWidget;
    auto *chips = new QHBoxLayout(sampleRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const Sample &sample : samples()) {
        auto *chip = new QPushButton(sample.title, sampleRow);
        chip->setObjectName(u"sample_"_s + QString(sample.title).replace(u' ', u'_'));
        style::setClass(chip, u"chip"_s);
        chip->setCursor(Qt::PointingHandCursor);
        // Replaces whatever is in the field and marks the new text as kept, so leaving right
        // afterwards asks nothing.
        connect(chip, &QPushButton::clicked, this, [this, text = sample.text] {
            _scriptField->setPlainText(text);
            _keptScript = text;
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    sampleScroll->setWidget(sampleRow);
    column->addWidget(sampleScroll);

    _scriptField = new QPlainTextEdit(kInitialScript, card);
    _scriptField->setObjectName(u"scriptField"_s);
    _scriptField->setPlaceholderText(u"Enter voiceover narration or video script..."_s);
    _scriptField->setTabChangesFocus(true);   // Tab moves on instead of trapping the keyboard here
    _scriptField->installEventFilter(this);
    // Four lines plus 24 pixels: a line spacing of 18 gives 96. A longer script scrolls inside the
    // field.
    _scriptField->setFixedHeight(_scriptField->fontMetrics().lineSpacing() * 4 + 24);
    column->addWidget(_scriptField);

    column->addWidget(label(u"Cut Pacing Velocity"_s, u"label-md text-secondary"_s, card));
    _pacingRow = new QWidget(card);
    new QHBoxLayout(_pacingRow);
    _pacingRow->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_pacingRow);
    column->addWidget(label(u"Format Ratio"_s, u"label-md text-secondary"_s, card));
    _aspectRow = new QWidget(card);
    new QHBoxLayout(_aspectRow);
    _aspectRow->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_aspectRow);

    _assembleButton = new QPushButton(u"Assemble B-Roll Timeline"_s, card);
    _assembleButton->setObjectName(u"assembleButton"_s);
    style::setClass(_assembleButton, u"primary"_s);
    _assembleButton->setMinimumHeight(48);
    // The spinner lies inside the button. While assembling, refreshForm empties the button's text
    // and shows the spinner in its place, and the minimum height keeps the button from shrinking.
    auto *spinnerLayout = new QHBoxLayout(_assembleButton);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    _assembleSpinner = new ProgressSpinner(20, 2.5, ColorRole::textOnPrimary, _assembleButton);
    spinnerLayout->addWidget(_assembleSpinner, 0, Qt::AlignCenter);
    _assembleSpinner->hide();
    connect(_assembleButton, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_assembleTimeline(), u"BRollAssembler.assemble"_s);
    });
    column->addWidget(_assembleButton);
    return card;
}

// The selection is fixed when the chip is built: selected is true if its value equals current, and
// a new choice means building the row anew, as refreshForm does. The property is set before the
// style class, so that style rules which test it find the value in place.
QWidget *BRollAssemblerPage::_buildChoiceChip(const QString &text, const QString &value, const QString &current,
                                              std::function<void(const QString &)> onSelect, QWidget *parent)
{
    auto *chip = new QPushButton(text, parent);
    chip->setObjectName(u"choice_"_s + value);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(38);
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    chip->setProperty("selected", value == current);
    style::setClass(chip, u"broll-choice"_s);
    connect(chip, &QPushButton::clicked, this, [onSelect, value] { onSelect(value); });
    return chip;
}

QWidget *BRollAssemblerPage::_buildBadge(AppIcon icon, const QString &text, QWidget *parent)
{
    auto *badge = new QFrame(parent);
    style::setClass(badge, u"surface radius-sm"_s);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    row->addWidget(new IconView(icon, ColorRole::textSecondary, 14, badge));
    auto *l = label(text, u"label-sm text-secondary"_s, badge);
    l->setWordWrap(false);
    row->addWidget(l);
    return badge;
}

// Brings the form in line with _pacing, _aspectRatio and _isAssembling; call it after changing one
// of them. It does not touch the script field, so text and cursor survive a redraw.
void BRollAssemblerPage::refreshForm()
{
    _pacingLabel->setText(u"Pacing: "_s + _pacing.toUpper());
    const auto fill = [this](QWidget *row, const QList<QPair<QString, QString>> &choices, const QString &current,
                             std::function<void(const QString &)> onSelect) {
        clearLayout(row->layout());
        for (const auto &[text, value] : choices)
            row->layout()->addWidget(_buildChoiceChip(text, value, current, onSelect, row));
    };
    fill(_pacingRow, kPacings, _pacing, [this](const QString &v) { setPacing(v); });
    fill(_aspectRow, kRatios, _aspectRatio, [this](const QString &v) { setAspectRatio(v); });
    _assembleButton->setEnabled(!_isAssembling);
    _assembleButton->setText(_isAssembling ? QString() : u"Assemble B-Roll Timeline"_s);
    _assembleSpinner->setVisible(_isAssembling);
}

// Applies to the next assembly. The timeline on screen stays as it was made, since just the form
// is redrawn; setAspectRatio works the same way.
void BRollAssemblerPage::setPacing(const QString &pacing)
{
    _pacing = pacing;
    refreshForm();
}

void BRollAssemblerPage::setAspectRatio(const QString &ratio)
{
    _aspectRatio = ratio;
    refreshForm();
}

// Makes a timeline current, whether it was just assembled, picked from the history or opened by
// the first load. The history is redrawn as well because its highlight depends on the current
// timeline's id.
void BRollAssemblerPage::showTimeline(const QJsonObject &timeline)
{
    _timeline = timeline;
    rebuildTimeline();
    rebuildSaved();
}

// ---- the timeline

void BRollAssemblerPage::rebuildTimeline()
{
    clearLayout(_timelineHolder);
    if (!_timeline)
        return;
    const QJsonObject &timeline = *_timeline;
    const AppColors c = AppThemeContext::colors(this);
    auto *header = new QFrame;
    header->setObjectName(u"timelineHeader"_s);
    style::setClass(header, u"card"_s);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString title = shown(timeline, u"title"_s);
    auto *titleLabel = new ElidedLabel(title.isEmpty() ? u"B-Roll Timeline"_s : title, header);
    titleLabel->setObjectName(u"timelineTitle"_s);
    style::setClass(titleLabel, u"title-sm"_s);
    texts->addWidget(titleLabel);
    const QString seconds = shown(timeline, u"total_duration_sec"_s);
    // Six scenes lasting 18.5 seconds in all read "6 Beats • 18.5s Duration • 9:16". The values go
    // into one arg call, which fills the places in a single pass, so a percent sign inside a value
    // is not taken for a place.
    auto *summary = label(u"%1 Beats • %2s Duration • %3"_s.arg(shown(timeline, u"scene_count"_s), seconds,
                                                              shown(timeline, u"aspect_ratio"_s)),
                          u"body-sm text-secondary"_s, header);
    summary->setObjectName(u"timelineSummary"_s);
    texts->addWidget(summary);
    top->addLayout(texts, 1);
    auto *pill = new TintBadge(seconds + u"s"_s, ColorRole::success, 12, TintBadge::Look::tinted, header);
    pill->setObjectName(u"timelineSeconds"_s);
    top->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *exports = new QHBoxLayout;
    exports->setSpacing(8);
    for (const ExportFormat &format : exportFormats()) {
        auto *button = new QPushButton(format.label, header);
        button->setObjectName(u"export_"_s + format.format);
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(10, 0, 0, 0);
        auto *logo = new BrandLogo(format.logoId, 20, button);
        logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addStretch(1);
        // Keeps the format id and nothing of the timeline: _exportEdl reads the current one when
        // the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, id = format.format] {
            detached_task::runDetached(_exportEdl(id), u"BRollAssembler.export"_s);
        });
        exports->addWidget(button, 1);
    }
    column->addLayout(exports);
    auto *guide = new QPushButton(u"NLE Setup Guide (DaVinci, Premiere, After Effects & FCP)"_s, header);
    guide->setObjectName(u"guideButton"_s);
    guide->setIcon(icons::icon(AppIcon::infoOutline, c.accent, 16));
    guide->setMinimumHeight(40);
    guide->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(guide, &QPushButton::clicked, this, [this] { _showNleSetupGuideDialog(); });
    column->addWidget(guide);
    _timelineHolder->addWidget(header);

    // Missing or malformed scenes give an empty array: the heading then says 0 Scenes and no card
    // follows. The heading counts the array itself, while the summary above shows the scene_count
    // of the answer.
    const QJsonArray scenes = timeline.value(u"scenes"_s).toArray();
    auto *heading = label(u"Cut Decision List (%1 Scenes)"_s.arg(scenes.size()), u"title-sm"_s, nullptr);
    heading->setObjectName(u"cutListHeading"_s);
    _timelineHolder->addWidget(heading);
    for (const auto &value : scenes)
        _timelineHolder->addWidget(buildSceneCard(value.toObject(), nullptr));
}

// Fields missing from the scene leave their place blank and do not stop the card. The picture and
// the hook badge are different: they are added if the scene has their key.
QWidget *BRollAssemblerPage::buildSceneCard(const QJsonObject &scene, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"cutScene"_s);
    style::setClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *number = new TintBadge(u"Scene #"_s + shown(scene, u"scene_id"_s), ColorRole::primary, 11,
                                 TintBadge::Look::tinted, card);
    number->setObjectName(u"sceneNumber"_s);
    top->addWidget(number);
    auto *times = label(u"%1 -> %2 (%3s)"_s.arg(shown(scene, u"timecode_in"_s), shown(scene, u"timecode_out"_s),
                                               shown(scene, u"duration"_s)),
                        u"code text-success"_s, card);
    times->setObjectName(u"sceneTimes"_s);
    times->setWordWrap(false);
    top->addWidget(times, 1);
    top->addWidget(label(shown(scene, u"shot_type"_s), u"label-sm text-secondary"_s, card));
    column->addLayout(top);
    // A width of 480 gives 480 * 9 / 16 = 270 for the height. The multiplication has to come
    // first, since 9 / 16 in whole numbers is 0.
    if (scene.contains(u"thumbnail_url"_s)) {
        auto *picture = new CoverPicture(true, 10, card);
        picture->setObjectName(u"sceneThumbnail"_s);
        picture->setLink(shown(scene, u"thumbnail_url"_s));
        // A 16:9 frame of its own size: stretched to the card's width it became a thin strip.
        picture->setFixedSize(kBRollThumbWidth, kBRollThumbWidth * 9 / 16);
        column->addWidget(picture, 0, Qt::AlignLeft);
    }
    // Italic by its class: the type class's sheet would override a font set here.
    auto *narration = label(u"\""_s + shown(scene, u"narration_chunk"_s) + u"\""_s, u"body-md broll-narration"_s, card);
    narration->setObjectName(u"sceneNarration"_s);
    column->addWidget(narration);
    column->addWidget(label(u"Action: "_s + shown(scene, u"visual_description"_s), u"body-sm text-secondary"_s, card));
    auto *badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(_buildBadge(AppIcon::camera, shown(scene, u"camera_movement"_s), card));
    badges->addWidget(_buildBadge(AppIcon::musicNote, u"SFX: "_s + shown(scene, u"sfx_cue"_s), card));
    if (scene.contains(u"overlay_text"_s)) {
        auto *hook = _buildBadge(AppIcon::forum, u"Hook: \""_s + shown(scene, u"overlay_text"_s) + u"\""_s, card);
        hook->setObjectName(u"hookBadge"_s);
        badges->addWidget(hook);
    }
    badges->addStretch(1);
    column->addLayout(badges);
    return card;
}

// Draws a spinner while a load is running, nothing, not even the heading, when the list is empty,
// and otherwise one card per saved timeline in list order. It has to run after a change to the
// list, the loading flag or the current timeline.
void BRollAssemblerPage::rebuildSaved()
{
    clearLayout(_savedHolder);
    if (_isLoadingSaved) {
        auto *spinner = new ProgressSpinner(22, 2.5, ColorRole::accent);
        spinner->setObjectName(u"savedSpinner"_s);
        _savedHolder->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (_savedTimelines.isEmpty())
        return;
    _savedHolder->addWidget(label(u"Workspace History"_s, u"title-sm"_s, nullptr));
    auto *strip = new QScrollArea;
    strip->setObjectName(u"savedStrip"_s);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(96);
    auto *row = new QWidget;
    auto *cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    const QString shownId = _timeline ? shown(*_timeline, u"id"_s) : QString();
    for (const QJsonObject &saved : _savedTimelines) {
        auto *card = new QPushButton(row);
        card->setObjectName(u"savedTimeline"_s);
        card->setCursor(Qt::PointingHandCursor);
        card->setFixedSize(220, 76);
        // The test for an empty id matters: an absent id reads as empty text, so without it a
        // current timeline lacking an id would highlight the saved ones that lack it too.
        const bool on = !shownId.isEmpty() && shown(saved, u"id"_s) == shownId;
        card->setProperty("highlighted", on);
        style::setClass(card, u"broll-saved"_s);
        auto *texts = new QVBoxLayout(card);
        texts->setContentsMargins(12, 8, 12, 8);
        const QString title = shown(saved, u"title"_s);
        auto *name = new ElidedLabel(title.isEmpty() ? u"Timeline"_s : title, card);
        name->setObjectName(u"savedTitle"_s);
        // Cut in the middle: timelines of one opening differ at the end of their titles.
        name->setElideMode(Qt::ElideMiddle);
        style::setClass(name, u"body-md-medium"_s);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        auto *line = label(u"%1 cuts • %2s"_s.arg(shown(saved, u"scene_count"_s), shown(saved, u"total_duration_sec"_s)),
                           u"body-sm text-secondary"_s, card);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(line);
        // The card keeps its own copy of the timeline, so its click does not depend on
        // _savedTimelines, which a reload clears.
        connect(card, &QPushButton::clicked, this, [this, saved] { showTimeline(saved); });
        cards->addWidget(card);
    }
    cards->addStretch(1);
    strip->setWidget(row);
    _savedHolder->addWidget(strip);
}

// ---- requests

QCoro::Task<> BRollAssemblerPage::_assembleTimeline()
{
    const QString script = _scriptField->toPlainText().trimmed();
    // Blank text sends nothing. The flag is tested here as well as on the button, and set before
    // the await, so a second call during a request returns at once.
    if (script.isEmpty() || _isAssembling)
        co_return;
    _isAssembling = true;
    refreshForm();
    QPointer self = this;
    try {
        const QJsonObject answer = co_await ApiService::assembleBRoll(_aspectRatio, _pacing, script, _workspaceId);
        if (!self)
            co_return;
        // An answer without a timeline is no success, whatever its status said.
        const QJsonValue made = answer.value(u"timeline"_s);
        if (!made.isObject())
            throw AppError(u"The server answered without a timeline."_s);
        _isAssembling = false;
        // What was sent counts as kept, not what the field holds now: the field stays editable
        // during the request, so words added meanwhile still lead to the question on leaving. On
        // failure _keptScript is left alone, and a typed script still counts as unassembled.
        _keptScript = script;
        // Added to the front before showTimeline, whose redraw of the history then includes the
        // new card, highlighted if the timeline has an id.
        _savedTimelines.prepend(made.toObject());
        refreshForm();
        showTimeline(made.toObject());
        showVSnackBar(this, u"B-Roll Timeline Assembled Successfully!"_s, SnackBarOptions{}.withIsSuccess(true));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _isAssembling = false;
        refreshForm();
        showVSnackBar(this, u"Assembly failed: "_s + error_text::sentence(error), SnackBarOptions{}.withIsError(true));
    }
}

QCoro::Task<> BRollAssemblerPage::_loadSavedTimelines()
{
    // Drawn at once, so the spinner takes the place of the old cards; the list itself is kept
    // until an answer arrives.
    _isLoadingSaved = true;
    rebuildSaved();
    QPointer self = this;
    QJsonArray listed;
    try {
        listed = co_await ApiService::getBRollTimelines(_workspaceId);
    } catch (...) {
        // A failed load shows no message: the previous list is drawn again, or nothing if there
        // was none.
        if (!self)
            co_return;
        _isLoadingSaved = false;
        rebuildSaved();
        co_return;
    }
    if (!self)
        co_return;
    // Cleared and filled without an await in between, so no redraw can catch a half-filled list.
    // Entries that are not objects are skipped.
    _savedTimelines.clear();
    for (const auto &value : listed) {
        if (value.isObject())
            _savedTimelines.append(value.toObject());
    }
    _isLoadingSaved = false;
    // With nothing on screen yet, the first saved timeline in the server's order opens by itself;
    // one already shown stays through a refresh. showTimeline redraws the history too, so
    // rebuildSaved is needed in the other case alone.
    if (!_timeline && !_savedTimelines.isEmpty())
        showTimeline(_savedTimelines.first());
    else
        rebuildSaved();
}

QCoro::Task<> BRollAssemblerPage::_exportEdl(QString format)
{
    if (!_timeline)
        co_return;
    // Despite its name the method handles each format in exportFormats. An unknown id ends here
    // without a message; the buttons take their ids from the same list. The format comes in by
    // value so that it lives on in the coroutine across the awaits.
    const auto chosen = std::find_if(exportFormats().begin(), exportFormats().end(),
                                     [&format](const ExportFormat &f) { return f.format == format; });
    if (chosen == exportFormats().end())
        co_return;
    const ExportFormat exportFormat = *chosen;
    // Read before the await: the user may open another timeline while the request runs, and the
    // export still belongs to the one shown at the click.
    const QString timelineId = shown(*_timeline, u"id"_s);
    QPointer self = this;
    try {
        if (timelineId.isEmpty())
            throw AppError(u"The timeline has no id to export."_s);
        const QJsonObject answer = co_await ApiService::exportBRollEdl(timelineId);
        // From here to the test of self the code works on locals, so the text reaches the
        // clipboard and the bridge even if the page is closed meanwhile.
        const ExportDocument document = exportDocument(answer, format);
        if (document.text.isEmpty())
            throw AppError(u"The export held no %1 document."_s.arg(exportFormat.label));
        // Copied before the launch, so the document is at hand when no editor could be opened;
        // both messages below mention it.
        QGuiApplication::clipboard()->setText(document.text);
        // The bridge writes into its own folder with the format's extension, never the answer's.
        const QString base = baseName(document.fileName);
        const bool launched =
            co_await DesktopNleBridge::instance().launchInEditor(base, document.text, exportFormat.extension);
        if (!self)
            co_return;
        const QString said = launched ? u"✨ Launched %1 directly in %2! Also copied to clipboard."_s.arg(
                                            document.fileName, exportFormat.editor)
                                      : u"%1 copied to clipboard! Ready for %2 import."_s.arg(document.fileName,
                                                                                             exportFormat.editor);
        showVSnackBar(this, said + nle_editors::savedIn(DesktopNleBridge::instance().editFolder()));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        showVSnackBar(this, u"Export failed: "_s + error_text::sentence(error), SnackBarOptions{}.withIsError(true));
    }
}

void BRollAssemblerPage::_showNleSetupGuideDialog()
{
    nle_editors::showNleSetupGuideDialog(this, assemblerGuide());
}

bool BRollAssemblerPage::hasUnassembledScript() const
{
    // Compares the field with the last text known as kept: the initial script, a sample or an
    // assembled one. Spaces and line breaks at either end do not count, while an emptied field
    // does count as a change.
    return _scriptField->toPlainText().trimmed() != _keptScript.trimmed();
}

// A script the user typed is asked about before the screen goes with it; a sample or an
// assembled script is kept in the saved timelines or a tap away.
QCoro::Task<> BRollAssemblerPage::_leave()
{
    QPointer self = this;
    if (hasUnassembledScript()) {
        const bool discard = co_await confirmDestructive(
            this, u"Discard your script?"_s, u"The script you typed has not been assembled and will be lost."_s,
            u"Discard"_s);
        // The page can vanish while the dialog is open, so self is tested first. Declining keeps
        // the page and its text.
        if (!self || !discard)
            co_return;
    }
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->closeTopPage();
}

// Steps in on the navigator's back request when there is a changed script to lose. The event has
// to be answered at once, while the question needs an await, so it is accepted here as handled,
// and _leave then asks and closes the page. Without such a script the request goes on to QWidget.
bool BRollAssemblerPage::event(QEvent *event)
{
    if (event->type() == PageNavigator::backRequestType() && hasUnassembledScript()) {
        event->accept();
        detached_task::runDetached(_leave(), u"BRollAssembler.leave"_s);
        return true;
    }
    return QWidget::event(event);
}

bool BRollAssemblerPage::eventFilter(QObject *watched, QEvent *event)
{
    // Escape while typing ends the typing rather than leaving the screen with the script; the
    // next Escape goes back.
    if (watched == _scriptField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Matches plain Escape, with the keypad flag ignored; with Shift, Ctrl or Alt held the key
        // goes on to the editor.
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Focus moves to the page, so the next Escape no longer passes through this filter.
            // Returning true keeps this one from going further.
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
