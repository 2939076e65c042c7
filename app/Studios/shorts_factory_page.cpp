/*
 * Turns a topic and a few choices into a generated package of hooks, script and publishing texts,
 * and offers recipes that prefill the form. The choices live in members: handlers change a member
 * and call refresh, which pushes the members into the widgets. The result section and the recipe
 * list are rebuilt separately by their own methods. Both coroutines hold a QPointer to the page
 * and test it after their wait, since the page can be destroyed meanwhile. The factory tab must be
 * built before refresh or _buildResultSection runs, as both use its widgets unchecked.
 */
#include "Studios/shorts_factory_page.h"

#include "Components/media_widgets.h"
#include "Components/long_form_common.h"
#include "Components/model_selectors.h"
#include "Components/studio_widgets.h"
#include "Services/Api/api_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/json_read.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace shorts_factory {

// The match is exact and case-sensitive; another tier, or an empty one, counts as fast. refresh
// picks the run button's text with it.
bool isMasterTier(const QString &tier)
{
    return tier == u"pro"_s || tier == u"sonnet"_s || tier == u"gpt4o"_s;
}

// Narrower than isMasterTier: "sonnet" gets the master text on the button but the "draft" skeleton
// here.
QString skeletonModel(const QString &tier)
{
    return tier == u"pro"_s ? u"cinematic"_s : u"draft"_s;
}

// The list test comes first, so ["#a", 3, "#b"] reads "#a #b" because textsOf drops the number,
// while a lone 3 goes through textForm.
QString textOf(const QJsonValue &value)
{
    // A list of texts reads as one line (hashtags); absent values as nothing.
    if (value.isArray())
        return textsOf(value).join(u' ');
    return json_read::isAbsent(value) ? QString() : json_read::textForm(value);
}

// A value that is no array, such as null or a plain text, gives an empty list. Items that are not
// texts are dropped rather than converted, so ["a", null, "b"] gives two entries and later
// numbering closes the gap.
QStringList textsOf(const QJsonValue &value)
{
    QStringList texts;
    for (const auto &item : value.toArray()) {
        if (item.isString())
            texts.append(item.toString());
    }
    return texts;
}

// The blank lines between the parts are written even when a part is absent: a result with only the
// title "T" gives "T" followed by four line breaks.
QString completePackage(const QJsonObject &result)
{
    return textOf(result.value(u"title"_s)) + u"\n\n"_s + textOf(result.value(u"description"_s)) + u"\n\n"_s
           + textOf(result.value(u"hashtags"_s));
}

// The first text that is not blank wins, "brief" before "topic". Failing both, the name and
// description are joined: "Myth" and "Bust one" give "Myth: Bust one". If only one of them is
// there it stands alone without the colon, and a recipe with none of the four gives an empty text.
QString recipeBrief(const QJsonObject &recipe)
{
    for (const auto &key : {u"brief"_s, u"topic"_s}) {
        if (const auto brief = textOf(recipe.value(key)).trimmed(); !brief.isEmpty())
            return brief;
    }
    const auto name = textOf(recipe.value(u"name"_s)).trimmed();
    const auto description = textOf(recipe.value(u"description"_s)).trimmed();
    if (name.isEmpty())
        return description;
    return description.isEmpty() ? name : name + u": "_s + description;
}

} // namespace shorts_factory

namespace {

constexpr int kCopiedMs = 2000;
constexpr int kTopicMissingMs = 4000;

// The one table that links seconds to dropdown texts. It is searched in both directions, so the
// seconds and the texts must each stay unique.
const QList<std::pair<int, QString>> &durations()
{
    static const QList<std::pair<int, QString>> list{
        {30, u"30s (Punchy)"_s}, {45, u"45s (Optimal)"_s}, {60, u"60s (Deep-dive)"_s}};
    return list;
}

// An empty answer means that the length is not offered, which _loadRecipe uses as its test: 45
// gives "45s (Optimal)", 50 gives nothing.
QString durationLabel(int seconds)
{
    for (const auto &[value, text] : durations()) {
        if (value == seconds)
            return text;
    }
    return {};
}

} // namespace

// The order matters: the tiles and their icons are matched to these entries by index. The id is
// what goes to the service and what a recipe's "target_platform" is compared with; the label is
// only shown.
const QList<ShortsFactoryPage::Platform> &ShortsFactoryPage::platforms()
{
    static const QList<Platform> list{
        {u"tiktok"_s, u"TikTok"_s}, {u"instagram"_s, u"Instagram Reels"_s}, {u"youtube"_s, u"Shorts"_s}};
    return list;
}

const QStringList &ShortsFactoryPage::exampleTopics()
{
    static const QStringList list{u"Why traditional organic marketing is dead in 2026"_s,
                                  u"3 SaaS productivity hacks that cost $0 and save 10 hours"_s,
                                  u"The 45-second formula to negotiate higher creator brand deals"_s,
                                  u"Stop shooting talking head videos like it is 2021"_s};
    return list;
}

// These texts are values as well as captions: the chosen one is stored in _selectedTone and sent
// with the request, so rewording an entry changes the request too.
const QStringList &ShortsFactoryPage::tones()
{
    static const QStringList list{u"High-Energy, Direct, Hook-Heavy"_s, u"Contrarian & Provocative"_s,
                                  u"Educational & Actionable"_s, u"Storytelling & Vulnerable"_s};
    return list;
}

ShortsFactoryPage::ShortsFactoryPage(QString workspaceId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"ShortsFactoryPage"_s,
                                {.title = u"Shorts Factory & Pipeline"_s, .body = PageFrame::Body::fixed});
    QVBoxLayout *layout = frame->body();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _tabBar = new QTabBar(this);
    _tabBar->setObjectName(u"shortsTabs"_s);
    _tabBar->setExpanding(true);
    _tabBar->setDocumentMode(true);
    _tabBar->setIconSize(QSize(18, 18));
    _tabBar->addTab(icons::icon(AppIcon::flash, ColorRole::primary), u"1-Click Factory"_s);
    _tabBar->addTab(icons::icon(AppIcon::layers, ColorRole::primary), u"Agency Recipes"_s);
    layout->addWidget(_tabBar);

    _tabs = new QStackedWidget(this);
    auto *factory = new QWidget;
    auto *factoryLayout = new QVBoxLayout(factory);
    factoryLayout->setContentsMargins(0, 0, 0, 0);
    auto *factoryBody = studio_ui::scrollingBody(factory, factoryLayout, 760);
    factoryBody->addWidget(_buildFactoryTab());
    factoryBody->addStretch(1);
    _tabs->addWidget(factory);

    // This page gets only its empty scrolling body here; _buildRecipesTab fills and refills it.
    auto *recipes = new QWidget;
    auto *recipesLayout = new QVBoxLayout(recipes);
    recipesLayout->setContentsMargins(0, 0, 0, 0);
    _recipesLayout = studio_ui::scrollingBody(recipes, recipesLayout, 760);
    _tabs->addWidget(recipes);
    layout->addWidget(_tabs, 1);
    // The tab index is used directly as the stack index, so pages must be added in the order of
    // the tabs. _loadRecipe also relies on 0 being the factory tab.
    connect(_tabBar, &QTabBar::currentChanged, _tabs, &QStackedWidget::setCurrentIndex);

    // Must follow _buildFactoryTab. It checks the tile of the selected platform, gives the run
    // button its text and hides the skeleton slot while nothing runs.
    refresh();
    _buildResultSection();
    // A QCoro task runs at once up to its first wait, so the spinner is already in place when the
    // constructor returns. That needs _recipesLayout to be set by now.
    detached_task::runDetached(_loadRecipes(), u"ShortsFactoryPage::loadRecipes"_s);
}

// Widgets are created without a parent and get one through the layouts of the tab, which itself is
// parented when the caller adds it. Those that refresh, the getters or the coroutines need later
// are kept in members.
QWidget *ShortsFactoryPage::_buildFactoryTab()
{
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(studio_ui::banner(AppIcon::sparkles, u"1-Click Creative Assembly Line"_s,
                                        u"1 brief → 3 viral hooks + scene script with B-roll cues + hashtags + "
                                        "deliverable."_s));

    column->addWidget(label(u"Topic, Angle, or Concept"_s, u"label-md"_s));
    _topicField = new VField(VFieldOptions{}
                                 .withLabel(u"e.g. Why most short-form video strategies fail in 2026..."_s)
                                 .withMaxLines(3)
                                 .withMinLines(3));
    _topicField->setObjectName(u"topicField"_s);
    column->addWidget(_topicField);

    auto *chipScroll = new QScrollArea;
    chipScroll->setObjectName(u"exampleTopics"_s);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 4);
    chipRow->setSpacing(8);
    for (const auto &example : exampleTopics()) {
        auto *chip = long_form_ui::chip(example);
        // A chip only fills the topic field and keeps no chosen state, since the text can be
        // edited afterwards.
        chip->setCheckable(false);
        connect(chip, &QToolButton::clicked, this, [this, example] { setTopic(example); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(chips);
    // Measured once, so all chips must be in the row by now. The vertical scroll bar is off, so a
    // height below that of the row would put part of the chips out of reach.
    chipScroll->setFixedHeight(chips->sizeHint().height() + 12);
    column->addWidget(chipScroll);

    column->addWidget(label(u"Target Platform"_s, u"label-md"_s));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // One icon for each entry of platforms(), in the same order. The loop indexes both with i, so
    // a further platform needs a further icon here.
    const AppIcon tileIcons[] = {AppIcon::musicNote, AppIcon::camera, AppIcon::playScreen};
    for (int i = 0; i < platforms().size(); ++i)
        tiles->addWidget(_buildPlatformChip(platforms()[i].id, platforms()[i].label, tileIcons[i]), 1);
    column->addLayout(tiles);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(12);
    auto *toneColumn = new QVBoxLayout;
    toneColumn->addWidget(label(u"Tone"_s, u"label-md"_s));
    _toneDropdown = new VDropdown(VDropdownOptions{}.withLabel(u"Tone"_s).withItems(tones()).withValue(_selectedTone)
                                      .withOnChanged([this](const QString &tone) {
                                          _selectedTone = tone;
                                          refresh();
                                      }));
    _toneDropdown->setObjectName(u"toneDropdown"_s);
    toneColumn->addWidget(_toneDropdown);
    choices->addLayout(toneColumn, 3);
    auto *durationColumn = new QVBoxLayout;
    durationColumn->addWidget(label(u"Duration"_s, u"label-md"_s));
    QStringList durationItems;
    for (const auto &entry : durations())
        durationItems.append(entry.second);
    _durationDropdown = new VDropdown(
        VDropdownOptions{}.withLabel(u"Duration"_s).withItems(durationItems).withValue(durationLabel(_durationSeconds))
            .withOnChanged([this](const QString &text) {
                // Turns the chosen text back into seconds, so "60s (Deep-dive)" stores 60. A text
                // that is not in the table leaves the length as it was.
                for (const auto &[value, name] : durations()) {
                    if (name == text)
                        _durationSeconds = value;
                }
                refresh();
            }));
    _durationDropdown->setObjectName(u"durationDropdown"_s);
    durationColumn->addWidget(_durationDropdown);
    choices->addLayout(durationColumn, 2);
    column->addLayout(choices);

    auto *switchRow = new QHBoxLayout;
    auto *switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    switchTexts->addWidget(label(u"Auto-save as Deliverable"_s, u"body-md-medium"_s));
    switchTexts->addWidget(label(u"Creates a draft in workspace social posts"_s, u"body-sm"_s));
    switchRow->addLayout(switchTexts, 1);
    _autoSaveSwitch = new QCheckBox;
    _autoSaveSwitch->setAccessibleName(u"Auto-save as Deliverable"_s);
    style::setClass(_autoSaveSwitch, u"switch"_s);
    connect(_autoSaveSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _autoSaveDeliverable = on;
        refresh();
    });
    switchRow->addWidget(_autoSaveSwitch, 0, Qt::AlignVCenter);
    column->addLayout(switchRow);

    _errorLine = long_form_ui::errorLine();
    column->addWidget(_errorLine);

    _tierSelector = VideoModelTierSelector::shortsFactory(_modelTier, [this](QString tier) { setModelTier(tier); });
    column->addWidget(_tierSelector);

    // The label starts empty because refresh derives it from the tier. Repeated presses are
    // handled in _runPipeline, which returns at once while a run is under way.
    _runButton = new GradientButton({}, [this] {
        detached_task::runDetached(_runPipeline(), u"ShortsFactoryPage::runPipeline"_s);
    });
    _runButton->setObjectName(u"runPipelineButton"_s);
    column->addWidget(_runButton);

    _skeletonSlot = new QWidget;
    _skeletonLayout = new QVBoxLayout(_skeletonSlot);
    _skeletonLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_skeletonSlot);

    _resultSection = new QWidget;
    _resultSection->setObjectName(u"resultSection"_s);
    _resultLayout = new QVBoxLayout(_resultSection);
    _resultLayout->setContentsMargins(0, 8, 0, 0);
    _resultLayout->setSpacing(12);
    column->addWidget(_resultSection);
    return tab;
}

// Appends the tile to _platformTiles, so calls must come in the order of platforms(): refresh and
// elideTile pair the two lists by index.
QWidget *ShortsFactoryPage::_buildPlatformChip(const QString &id, const QString &text, AppIcon icon)
{
    auto *tile = new QToolButton;
    tile->setObjectName(u"platform_"_s + id);
    // The accessible name and the tooltip keep the full label, because elideTile may shorten the
    // visible text.
    tile->setAccessibleName(text);
    tile->setText(text);
    tile->setToolTip(text);
    tile->setCheckable(true);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tile->setIcon(icons::icon(icon, ColorRole::primary));
    tile->setIconSize(QSize(22, 22));
    // The row alone decides the width, whatever the text. Otherwise shortening the text would
    // change the size hint, and with it the width that the shortening is based on.
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tile->setMinimumHeight(68);
    style::addClass(tile, u"shorts-platform"_s);
    // A click toggles a checkable button by itself. The refresh in selectPlatform sets the state
    // again, so a click on the selected tile leaves it checked.
    connect(tile, &QToolButton::clicked, this, [this, id] { selectPlatform(id); });
    tile->installEventFilter(this);
    _platformTiles.append(tile);
    return tile;
}

// Brings the factory tab in line with the members and can be called repeatedly, also during a run.
// It leaves the topic field and the result section alone.
void ShortsFactoryPage::refresh()
{
    for (int i = 0; i < _platformTiles.size(); ++i) {
        _platformTiles[i]->setChecked(platforms()[i].id == _selectedPlatform);
        // Comes after setChecked because the text is measured in bold for a checked tile.
        elideTile(i);
    }
    _toneDropdown->setValue(_selectedTone);
    _durationDropdown->setValue(durationLabel(_durationSeconds));
    {
        // A changed state would emit toggled, whose handler calls refresh again; the blocker
        // prevents that nested call.
        const QSignalBlocker block(_autoSaveSwitch);
        _autoSaveSwitch->setChecked(_autoSaveDeliverable);
    }
    long_form_ui::setError(_errorLine, _error.value_or(QString()));
    _tierSelector->setSelectedTierId(_modelTier);
    _runButton->setLabel(shorts_factory::isMasterTier(_modelTier) ? u"Run 1-Click Master Assembly Line"_s
                                                                  : u"Run 1-Click Fast Assembly Line"_s);
    _runButton->setLoading(_isRunning, u"Orchestrating Assembly Line..."_s);

    // The skeleton is built once for each run. A refresh during the run, for example after a new
    // tone was picked, finds it in the layout and keeps it, even if the tier has changed since.
    // The first refresh after the run removes it.
    if (!_isRunning)
        studio_ui::clearLayout(_skeletonLayout);
    else if (_skeletonLayout->count() == 0) {
        auto *skeleton = new VideoGenerationSkeleton(shorts_factory::skeletonModel(_modelTier), 0.5625, {},
                                                     u"Synthesizing viral retention hooks, pacing & camera "
                                                     "transitions…"_s);
        skeleton->setObjectName(u"shortsSkeleton"_s);
        skeleton->setMaximumWidth(420);
        _skeletonLayout->addWidget(skeleton, 0, Qt::AlignHCenter);
    }
    _skeletonSlot->setVisible(_isRunning);
}

// Rebuilds the whole section from _result and hides it while there is none. _result is replaced
// only by a successful run, so after a failed one the previous package stays on the page.
void ShortsFactoryPage::_buildResultSection()
{
    studio_ui::clearLayout(_resultLayout);
    _resultSection->setVisible(_result.has_value());
    if (!_result)
        return;
    // The reference is used only while building. The copy buttons capture their own strings, so
    // they do not depend on _result staying the same.
    const QJsonObject &result = *_result;
    // Goes by the service's answer, not by the switch, which may have been changed since. Only a
    // JSON true counts; a missing value or the text "true" shows no banner.
    if (result.value(u"deliverable_saved"_s).toBool(false)) {
        auto *saved = new QFrame;
        saved->setObjectName(u"savedBanner"_s);
        style::setClass(saved, u"shorts-saved"_s);
        auto *row = new QHBoxLayout(saved);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 20));
        row->addWidget(label(u"Draft saved to Workspace Deliverables!"_s, u"body-md-medium text-success"_s), 1);
        _resultLayout->addWidget(saved);
    }

    _resultLayout->addWidget(studio_ui::heading(u"3 Viral Hooks"_s));
    const QStringList hooks = shorts_factory::textsOf(result.value(u"hooks"_s));
    // Makes one card for each text received, whatever their number; the badges count from 1.
    for (int i = 0; i < hooks.size(); ++i) {
        QVBoxLayout *cardLayout = nullptr;
        auto *card = studio_ui::card(&cardLayout, u"hookCard"_s, 8);
        const QString badge = u"Hook %1"_s.arg(i + 1);
        auto *top = new QHBoxLayout;
        auto *badgeLabel = label(badge, u"label-sm text-accent"_s);
        badgeLabel->setWordWrap(false);
        top->addWidget(badgeLabel);
        top->addStretch(1);
        const QString hook = hooks[i];
        // Copies the bare hook; the quotation marks around it are added only for display.
        auto *copy = studio_ui::iconButton(AppIcon::copy, u"Copy "_s + badge,
                                           [this, hook, badge] { _copyToClipboard(hook, badge); });
        top->addWidget(copy);
        cardLayout->addLayout(top);
        cardLayout->addWidget(label(u"\""_s + hook + u"\""_s, u"body-lg"_s));
        _resultLayout->addWidget(card);
    }

    auto *scriptHeader = new QHBoxLayout;
    scriptHeader->addWidget(studio_ui::heading(u"Scene-by-Scene Script"_s), 1);
    // The label and the copy button share this string, so what is copied is what is shown. A
    // script sent as a list of texts becomes one line joined with spaces.
    const QString script = shorts_factory::textOf(result.value(u"script"_s));
    scriptHeader->addWidget(studio_ui::textButton(AppIcon::copy, u"Copy Script"_s,
                                                  [this, script] { _copyToClipboard(script, u"Script"_s); }));
    _resultLayout->addLayout(scriptHeader);
    QVBoxLayout *scriptLayout = nullptr;
    auto *scriptCard = studio_ui::card(&scriptLayout, u"scriptCard"_s);
    auto *scriptText = label(script, u"body-md"_s);
    scriptText->setObjectName(u"scriptText"_s);
    scriptText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scriptLayout->addWidget(scriptText);
    _resultLayout->addWidget(scriptCard);

    _resultLayout->addWidget(studio_ui::heading(u"Publishing Package"_s));
    QVBoxLayout *packageLayout = nullptr;
    auto *package = studio_ui::card(&packageLayout, u"packageCard"_s, 6);
    // Each pair holds the caption shown and the key read from the result. They differ for the
    // caption text, which comes from "description"; the object names follow the key, as in
    // "package_description".
    const std::pair<QString, QString> fields[] = {
        {u"TITLE"_s, u"title"_s}, {u"CAPTION"_s, u"description"_s}, {u"HASHTAGS"_s, u"hashtags"_s}};
    for (const auto &[caption, key] : fields) {
        packageLayout->addWidget(label(caption, u"overline"_s));
        auto *value = label(shorts_factory::textOf(result.value(key)), u"body-md"_s);
        value->setObjectName(u"package_"_s + key);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        packageLayout->addWidget(value);
        packageLayout->addSpacing(6);
    }
    auto *copyAll = new QPushButton(u"Copy Complete Package"_s);
    copyAll->setObjectName(u"copyPackageButton"_s);
    copyAll->setIcon(icons::icon(AppIcon::copy, ColorRole::primary));
    copyAll->setCursor(Qt::PointingHandCursor);
    // Put together now and captured by the button. It holds the three texts in the order of the
    // fields above, without their captions.
    const QString all = shorts_factory::completePackage(result);
    connect(copyAll, &QPushButton::clicked, this, [this, all] { _copyToClipboard(all, u"Publishing Package"_s); });
    packageLayout->addWidget(copyAll);
    _resultLayout->addWidget(package);
}

// Shows one of three states: spinner, empty notice or cards. Loading is tested first, because the
// list is also empty during the first load and would otherwise be reported as such. _loadRecipes
// calls this before and after its wait.
void ShortsFactoryPage::_buildRecipesTab()
{
    studio_ui::clearLayout(_recipesLayout);
    if (_loadingRecipes) {
        _recipesLayout->addStretch(1);
        _recipesLayout->addWidget(new ProgressSpinner(32, 3.0, ColorRole::primary), 0, Qt::AlignHCenter);
        _recipesLayout->addStretch(1);
        return;
    }
    if (_recipes.isEmpty()) {
        auto *empty = label(u"No recipes loaded."_s, u"body-md"_s);
        empty->setObjectName(u"noRecipes"_s);
        empty->setAlignment(Qt::AlignCenter);
        _recipesLayout->addStretch(1);
        _recipesLayout->addWidget(empty);
        _recipesLayout->addStretch(1);
        return;
    }
    for (const auto &value : std::as_const(_recipes)) {
        const QJsonObject recipe = value.toObject();
        QVBoxLayout *cardLayout = nullptr;
        auto *card = studio_ui::card(&cardLayout, u"recipeCard"_s, 8);
        QString name = shorts_factory::textOf(recipe.value(u"name"_s));
        if (recipe.value(u"name"_s).isUndefined() || recipe.value(u"name"_s).isNull())
            name = u"Recipe"_s;
        cardLayout->addWidget(label(name, u"title-sm"_s));
        cardLayout->addWidget(label(shorts_factory::textOf(recipe.value(u"description"_s)), u"body-md"_s));
        cardLayout->addWidget(label(u"SEQUENCE:"_s, u"overline"_s));
        const QStringList steps = shorts_factory::textsOf(recipe.value(u"steps"_s));
        for (int i = 0; i < steps.size(); ++i) {
            auto *row = new QHBoxLayout;
            auto *number = new QLabel(QString::number(i + 1));
            number->setObjectName(u"stepNumber"_s);
            number->setAlignment(Qt::AlignCenter);
            number->setFixedSize(22, 22);
            style::setClass(number, u"shorts-step-number"_s);
            row->addWidget(number, 0, Qt::AlignTop);
            row->addWidget(label(steps[i], u"body-md"_s), 1);
            cardLayout->addLayout(row);
        }
        auto *load = new QPushButton(u"Load Recipe Brief"_s);
        load->setObjectName(u"loadRecipeButton"_s);
        style::setClass(load, u"primary"_s);
        load->setCursor(Qt::PointingHandCursor);
        // The handler keeps its own copy of the recipe, so it does not depend on _recipes or on
        // this loop.
        connect(load, &QPushButton::clicked, this, [this, recipe] { _loadRecipe(recipe); });
        cardLayout->addWidget(load);
        _recipesLayout->addWidget(card);
    }
    _recipesLayout->addStretch(1);
}

// Starts from the label in platforms(), not from the tile's current text, so a tile that grows
// wider gets its full label back.
void ShortsFactoryPage::elideTile(int index)
{
    // The label is cut with an ellipsis when the tile is too narrow for it.
    auto *tile = _platformTiles[index];
    const QString full = platforms()[index].label;
    QFont font = tile->font();
    font.setBold(tile->isChecked());
    // Leaves 16 pixels of the width free but measures with at least 24: a width of 120 gives 104,
    // a width of 30 gives 24.
    const int room = qMax(24, tile->width() - 16);
    tile->setText(QFontMetrics(font).elidedText(full, Qt::ElideRight, room));
}

// A widget has its new width by the time its resize event is sent, so elideTile measures the right
// one. For a watched object that is no tool button the cast gives null, which is not in the list.
// The event is passed on, so the tile still handles it.
bool ShortsFactoryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        const auto index = _platformTiles.indexOf(qobject_cast<QToolButton *>(watched));
        if (index >= 0)
            elideTile(int(index));
    }
    return QWidget::eventFilter(watched, event);
}

// Returns the text as typed; _runPipeline trims it before use.
QString ShortsFactoryPage::topic() const
{
    return _topicField->text();
}

void ShortsFactoryPage::setTopic(const QString &text)
{
    _topicField->setText(text);
}

// The id should be one of platforms(); with another one no tile would be checked, yet it would be
// sent with the next run.
void ShortsFactoryPage::selectPlatform(const QString &id)
{
    _selectedPlatform = id;
    refresh();
}

// The tier selector reports its choice here. refresh then hands the tier back to the selector and
// rewords the run button.
void ShortsFactoryPage::setModelTier(const QString &tier)
{
    _modelTier = tier;
    refresh();
}

// Goes through the tab bar, whose signal moves the stack along; switching the stack directly would
// leave the bar on the old tab.
void ShortsFactoryPage::selectTab(int index)
{
    _tabBar->setCurrentIndex(index);
}

int ShortsFactoryPage::currentTab() const
{
    return _tabBar->currentIndex();
}

// The topic is replaced in any case, even by an empty text when the recipe has none. Platform and
// length change only on a match and otherwise keep the user's choice.
void ShortsFactoryPage::_loadRecipe(const QJsonObject &recipe)
{
    setTopic(shorts_factory::recipeBrief(recipe));
    // A recipe made for one of the offered platforms or lengths brings it along.
    const QString platform = shorts_factory::textOf(recipe.value(u"target_platform"_s));
    for (const auto &entry : platforms()) {
        if (entry.id == platform)
            _selectedPlatform = platform;
    }
    // A missing length or one sent as text reads as 0, which has no label and is ignored. So 60 is
    // taken over, while 90 leaves the current length.
    const int seconds = recipe.value(u"duration_seconds"_s).toInt(0);
    if (!durationLabel(seconds).isEmpty())
        _durationSeconds = seconds;
    refresh();
    selectTab(0);
}

// The second text opens the message: "Hook 2" gives "Hook 2 copied to clipboard!".
void ShortsFactoryPage::_copyToClipboard(const QString &text, const QString &what)
{
    QApplication::clipboard()->setText(text);
    showVSnackBar(this, what + u" copied to clipboard!"_s, SnackBarOptions{}.withDurationMs(kCopiedMs));
}

// Builds the list twice: first with the spinner, then with whatever the call left in _recipes. A
// failure is not reported apart from that, and the list keeps its former content.
QCoro::Task<> ShortsFactoryPage::_loadRecipes()
{
    QPointer self = this;
    _loadingRecipes = true;
    _buildRecipesTab();
    try {
        auto recipes = co_await ApiService::getPipelineRecipes();
        if (self)
            self->_recipes = recipes;
    } catch (...) {
        // The tab then says that nothing was loaded.
    }
    // Reached after success and failure alike. No member may be touched before this test, as the
    // page may be gone.
    if (!self)
        co_return;
    _loadingRecipes = false;
    _buildRecipesTab();
}

// Runs one generation from the current choices. Success replaces the result and scrolls to it;
// failure fills the error line. Both clear _isRunning before refresh, so that the button leaves
// its loading state and the skeleton goes away.
QCoro::Task<> ShortsFactoryPage::_runPipeline()
{
    // The flag is set before the wait, so a second press during a run ends here and starts no
    // second request.
    if (_isRunning)
        co_return;
    const QString topic = this->topic().trimmed();
    // A topic of blanks only is empty after trimming and stops here, before any state changes; an
    // earlier error or result stays visible.
    if (topic.isEmpty()) {
        showVSnackBar(this, u"Please enter a topic or video brief."_s, SnackBarOptions{}.withDurationMs(kTopicMissingMs));
        co_return;
    }
    QPointer self = this;
    _isRunning = true;
    // Clears the error of the last run at once, while its result remains until a new one arrives.
    _error.reset();
    refresh();
    try {
        auto answer = co_await ApiService::runShortsFactory(_autoSaveDeliverable, _durationSeconds, _modelTier,
                                                            _selectedPlatform, _selectedTone, topic, _workspaceId);
        if (!self)
            co_return;
        // Comes after the page test, so no completion is announced from here once the page is
        // gone.
        GenerationNotificationService::instance().notifyGenerationComplete();
        _result = answer;
        _isRunning = false;
        refresh();
        // The section must be filled and visible before the next line scrolls to it.
        _buildResultSection();
        media_widgets::revealInScroll(_resultSection);
    } catch (...) {
        // Read inside the handler, where the current exception is available, and kept in a local,
        // so nothing of the page is used before the test below.
        const QString message = long_form_ui::errorText(std::current_exception());
        if (!self)
            co_return;
        _error = message;
        _isRunning = false;
        refresh();
    }
}
