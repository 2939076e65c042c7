// The brief of the storyboard studio: concept, framework, pacing, aspect ratio and voice.
#include "ProductVideo/storyboard_studio_page.h"

#include "ProductVideo/storyboard_scene_card.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBriefMaxWidth = 860;

// One selectable card. The id is what the page stores as the chosen framework and what
// refreshBriefChoices() compares against. The colour paints the icon's pixmap while the tone
// styles the circle, the card and the radio mark through the style sheet, so the two must be
// changed together.
struct FrameworkChoice {
    QString id;
    QString title;
    QString description;
    AppIcon icon;
    QColor colour;
    QString tone;   // its colour's class in the video rules
};

const QList<FrameworkChoice> &frameworks()
{
    // Built on the first call and shared afterwards, so the reference handed out stays valid. The
    // list's order is the order of the cards on screen.
    static const QList<FrameworkChoice> list = {
        {u"hook_problem_solution_cta"_s, u"🎣 Hook · Problem · Solution · CTA"_s,
         u"4 scenes (30s) · #1 structure for high-retention TikTok, Reels & YouTube Shorts"_s, AppIcon::sparkles,
         QColor(0x63, 0x1F, 0xFE), u"tone-violet"_s},
        {u"product_showcase"_s, u"🛍️ Product Feature Showcase"_s,
         u"5 scenes (30s) · Unboxing teaser, friction contrast, hero feature & 5-star social proof"_s,
         AppIcon::briefcase, QColor(0x06, 0xB6, 0xD4), u"tone-cyan"_s},
        {u"storytelling_arc"_s, u"📖 Cinematic Narrative Arc"_s,
         u"4 scenes (30s) · Inciting incident, struggle, dramatic breakthrough & transformation"_s,
         AppIcon::playScreen, QColor(0xF9, 0x73, 0x16), u"tone-orange"_s},
        {u"educational_explainer"_s, u"💡 Industry Myth & Blueprint"_s,
         u"4 scenes (30s) · Debunk common myth, explain mechanism & give actionable 1-step rule"_s,
         AppIcon::lightbulb, QColor(0x4C, 0xAF, 0x7D), u"tone-green"_s},
    };
    return list;
}

// Each pair is the stored id followed by the text on the segment, the form segmentRow() expects.
const QList<QPair<QString, QString>> &pacings()
{
    static const QList<QPair<QString, QString>> list = {
        {u"fast"_s, u"⚡ Fast (2-3s)"_s}, {u"dynamic"_s, u"🎬 Dynamic (4-5s)"_s}, {u"cinematic"_s, u"🎥 Deep (6-8s)"_s}};
    return list;
}

const QStringList &aspectRatios()
{
    static const QStringList list = {u"9:16"_s, u"16:9"_s, u"1:1"_s};
    return list;
}

// A label that lets clicks through to whatever lies beneath it. Inside a framework card this
// matters: without it, pressing the title or description would not reach the button. Plain text
// format keeps characters such as "<" or "&" literal instead of letting Qt guess at rich text.
QLabel *passiveLabel(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::setClass(l, classes);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// A row of equal segments in a rounded box; the chosen one is filled with the tone.
QWidget *segmentRow(QWidget *parent, const QList<QPair<QString, QString>> &choices, const QString &namePrefix,
                    QList<QPushButton *> &segments, std::function<void(const QString &)> onChoose)
{
    auto *box = new QFrame(parent);
    style::setClass(box, u"surface radius-sm"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    // The caller's list is refilled from scratch, so it holds just the segments of the latest row.
    // It only borrows the pointers; the box owns the buttons as their parent.
    segments.clear();
    for (const auto &[id, text] : choices) {
        auto *segment = new QPushButton(text, box);
        segment->setObjectName(namePrefix + id);
        // The id travels with the button, which lets paintSegments() find the chosen one without
        // knowing the list the row was built from.
        segment->setProperty("choice", id);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumHeight(38);
        // With the width hint ignored and an equal stretch for each segment, the row divides
        // evenly however long the texts are. Three segments get a third each.
        segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The callback and the id are captured by copy because both the parameter and the loop
        // variable are gone by the time of a click.
        QObject::connect(segment, &QPushButton::clicked, box, [onChoose, id] { onChoose(id); });
        row->addWidget(segment, 1);
        segments.append(segment);
    }
    return box;
}

// Brings a row in line with the chosen id by exact comparison. An id that matches no segment
// leaves the whole row unselected.
void paintSegments(const QList<QPushButton *> &segments, const QString &chosen)
{
    for (auto *segment : segments) {
        const bool on = segment->property("choice").toString() == chosen;
        segment->setChecked(on);
        // Style sheet rules that test a property are not evaluated again when the property
        // changes, hence the repolish that ends each pass.
        segment->setProperty("selected", on);
        style::setClass(segment, u"brief-segment"_s);
        style::repolish(segment);
    }
}

} // namespace

// Builds the whole form from top to bottom and returns it without a parent, so the caller has to
// place it in a layout or otherwise own it. The selector builders fill the member lists of cards
// and segments on the way, and those lists are painted once at the end.
QWidget *StoryboardStudioPage::_buildBriefForm()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"briefForm"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so the labels wrap to fit and only vertical
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *outer = new QHBoxLayout(inner);
    outer->setContentsMargins(20, 16, 20, 28);
    auto *content = new QWidget(inner);
    content->setMaximumWidth(kBriefMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new QFrame(content);
    style::setClass(header, u"card"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 16, 18, 16);
    headerRow->setSpacing(14);
    auto *badge = new QFrame(header);
    badge->setFixedSize(48, 48);
    style::setClass(badge, u"brief-badge"_s);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconView(AppIcon::image, ColorRole::primary, 24, badge), 0, Qt::AlignCenter);
    headerRow->addWidget(badge, 0, Qt::AlignTop);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    headerTexts->addWidget(passiveLabel(u"Card-Based Storyboard Breakdown"_s, u"title-md"_s, header));
    headerTexts->addWidget(passiveLabel(u"Every scene is a modular card: tweak its prompt, swap its keyframe or regenerate a "
                                 "single shot without re-rendering the whole video."_s,
                                 u"body-sm text-secondary"_s, header));
    headerRow->addLayout(headerTexts, 1);
    column->addWidget(header);

    column->addWidget(passiveLabel(u"Video Concept or Script Idea"_s, u"title-sm"_s, content));
    _topicField = new VField(VFieldOptions{}
                                 .withLabel(u"e.g. Why 90% of creators quit within 3 months and the automated AI "
                                            "workflow that solves it..."_s)
                                 .withMaxLines(3)
                                 .withMinLines(3)
                                 .withEnableDictation(true)
                                 .withEnablePromptImprover(true)
                                 .withEnablePromptHistory(true)
                                 .withTaskType(u"video"_s),
                             content);
    _topicField->setObjectName(u"conceptField"_s);
    column->addWidget(_topicField);

    column->addSpacing(4);
    column->addWidget(passiveLabel(u"Narrative Framework Blueprint"_s, u"title-sm"_s, content));
    column->addWidget(passiveLabel(u"Pick proven mathematical story structures optimized for retention."_s,
                            u"body-sm text-secondary"_s, content));
    column->addWidget(_buildFrameworkGrid());

    auto *choices = new QBoxLayout(QBoxLayout::LeftToRight);
    choices->setSpacing(16);
    // Kept in a member so that the row stays reachable after this method; a QBoxLayout can change
    // its direction at run time.
    _briefChoices = choices;
    auto *pacing = new QVBoxLayout;
    pacing->setSpacing(8);
    pacing->addWidget(passiveLabel(u"Pacing"_s, u"title-sm"_s, content));
    pacing->addWidget(_buildPacingSelector());
    choices->addLayout(pacing, 1);
    auto *aspect = new QVBoxLayout;
    aspect->setSpacing(8);
    aspect->addWidget(passiveLabel(u"Aspect Ratio"_s, u"title-sm"_s, content));
    aspect->addWidget(_buildAspectRatioSelector());
    choices->addLayout(aspect, 1);
    column->addLayout(choices);

    column->addWidget(_buildVoiceRow());

    column->addSpacing(6);
    // A click handler cannot await a coroutine, so the task is handed off under a name that
    // identifies it.
    auto *go = new GradientButton(u"Generate Storyboard Breakdown"_s, [this] {
        detached_task::runDetached(generate(), u"StoryboardStudio.generate"_s);
    }, content);
    go->setObjectName(u"generateStoryboardButton"_s);
    column->addWidget(go);
    // Takes up the spare height, keeping the form packed at the top of a tall window.
    column->addStretch(1);

    // The heavy middle stretch gives the content nearly all the width until it meets its maximum;
    // the outer stretches then split the rest and centre it. At an inner width of 1200 the margins
    // leave 1160, the content takes 860 and about 150 remains on each side.
    outer->addStretch(1);
    outer->addWidget(content, 100);
    outer->addStretch(1);
    scroll->setWidget(inner);
    // Has to come after the selectors are built: until then the lists it paints are not filled,
    // and the radio marks have no text before this call.
    refreshBriefChoices();
    return scroll;
}

// Stacks one full-width card per framework. Each card is a push button without text of its own,
// with a layout of passive children on top, so the entire surface is clickable.
QWidget *StoryboardStudioPage::_buildFrameworkGrid()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // refreshBriefChoices() dereferences each pointer in this list, so cards from an earlier build
    // must not linger in it.
    _frameworkCards.clear();
    for (const FrameworkChoice &choice : frameworks()) {
        auto *card = new QPushButton(list);
        card->setObjectName(u"framework_"_s + choice.id);
        // These two properties carry all that a refresh needs, sparing it a lookup in
        // frameworks().
        card->setProperty("choice", choice.id);
        card->setProperty("tone", choice.tone);
        card->setCursor(Qt::PointingHandCursor);
        // The visible title is a child label and the button's own text is empty, so assistive
        // tools need the name set here.
        card->setAccessibleName(choice.title);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        auto *circle = new QFrame(card);
        circle->setFixedSize(40, 40);
        // The attribute covers child widgets too, so the icon inside the circle lets clicks
        // through as well.
        circle->setAttribute(Qt::WA_TransparentForMouseEvents);
        style::setClass(circle, u"brief-circle "_s + choice.tone);
        auto *circleLayout = new QHBoxLayout(circle);
        circleLayout->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(circle);
        // The pixmap is rendered for the page's device pixel ratio at build time, which keeps the
        // 20-pixel icon sharp on a scaled display.
        icon->setPixmap(icons::pixmap(choice.icon, choice.colour, 20, devicePixelRatioF()));
        icon->setStyleSheet(u"background: transparent; border: none;"_s);
        circleLayout->addWidget(icon, 0, Qt::AlignCenter);
        row->addWidget(circle);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *title = passiveLabel(choice.title, u"body-md-medium"_s, card);
        title->setStyleSheet(u"background: transparent; border: none;"_s);
        texts->addWidget(title);
        auto *description = passiveLabel(choice.description, u"body-sm text-secondary"_s, card);
        description->setStyleSheet(u"background: transparent; border: none;"_s);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        auto *radio = new QLabel(card);
        // The same name is used in each card; that works because the refresh searches within one
        // card at a time.
        radio->setObjectName(u"radioMark"_s);
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(radio);
        // A push button derives its size hint from its own text and icon, not from a layout placed
        // inside it, so the card's height rests on this minimum.
        card->setMinimumHeight(72);
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        connect(card, &QPushButton::clicked, this, [this, id = choice.id] { selectFramework(id); });
        column->addWidget(card);
        _frameworkCards.append(card);
    }
    return list;
}

QWidget *StoryboardStudioPage::_buildPacingSelector()
{
    return segmentRow(this, pacings(), u"pacing_"_s, _pacingSegments, [this](const QString &id) { selectPacing(id); });
}

QWidget *StoryboardStudioPage::_buildAspectRatioSelector()
{
    QList<QPair<QString, QString>> choices;
    // A ratio serves as both id and label, so "9:16" is shown as it is stored and its button is
    // named "aspect_9:16".
    for (const QString &ratio : aspectRatios())
        choices.append({ratio, ratio});
    return segmentRow(this, choices, u"aspect_"_s, _aspectSegments, [this](const QString &id) { selectAspectRatio(id); });
}

QWidget *StoryboardStudioPage::_buildVoiceRow()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(passiveLabel(u"Voiceover Persona"_s, u"title-sm"_s, box), 1);
    auto *clone = new QPushButton(u"+ Clone Voice"_s, box);
    clone->setObjectName(u"cloneVoiceButton"_s);
    clone->setIcon(icons::icon(AppIcon::mic, ColorRole::accent));
    clone->setIconSize(QSize(16, 16));
    style::setClass(clone, u"text"_s);
    connect(clone, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_openVoiceCloner(), u"StoryboardStudio.cloneVoice"_s);
    });
    head->addWidget(clone);
    column->addLayout(head);
    _voiceMenu = new QComboBox(box);
    _voiceMenu->setObjectName(u"voiceMenu"_s);
    _voiceMenu->setMinimumHeight(40);
    // The activated signal fires only when the user picks an entry, so refilling the menu from
    // code does not come back through here. The voice is read from the entry's data, since the
    // visible text is not its id.
    connect(_voiceMenu, &QComboBox::activated, this, [this](int index) {
        selectVoice(_voiceMenu->itemData(index).toString());
    });
    column->addWidget(_voiceMenu);
    // Fills the menu with the voices known at this moment; a later change to the options needs
    // another call.
    refreshVoiceMenu();
    return box;
}

// Repaints the three selectors from the stored choices and changes none of them, so it can be
// called repeatedly. The selection methods must therefore store the new id before calling it.
void StoryboardStudioPage::refreshBriefChoices()
{
    for (auto *card : _frameworkCards) {
        const bool on = card->property("choice").toString() == _selectedFramework;
        const QString tone = card->property("tone").toString();
        card->setProperty("selected", on);
        style::setClass(card, u"brief-framework "_s + tone);
        style::repolish(card);
        // The mark is text, a filled or an empty circle, and takes the same tone class as its card
        // so that both change colour together.
        if (auto *radio = card->findChild<QLabel *>(u"radioMark"_s)) {
            radio->setText(on ? u"◉"_s : u"○"_s);
            radio->setProperty("selected", on);
            style::setClass(radio, u"brief-radio "_s + tone);
            style::repolish(radio);
        }
    }
    paintSegments(_pacingSegments, _selectedPacing);
    paintSegments(_aspectSegments, _selectedAspectRatio);
}

void StoryboardStudioPage::refreshVoiceMenu()
{
    // The options can be refreshed before the voice row exists; the row fills its menu itself when
    // it is built.
    if (!_voiceMenu)
        return;
    // Clearing and refilling moves the current index, which would emit change signals for choices
    // nobody made. The blocker holds them back until the method returns.
    const QSignalBlocker quiet(_voiceMenu);
    _voiceMenu->clear();
    for (const auto &[id, text] : _voiceOptions)
        _voiceMenu->addItem(text, id);
    // A voice the list does not (yet) hold shows no entry rather than another voice's.
    _voiceMenu->setCurrentIndex(_voiceMenu->findData(_selectedVoiceId));
}

// The id is stored without a check against frameworks(); an unknown one leaves each card
// unselected.
void StoryboardStudioPage::selectFramework(const QString &id)
{
    _selectedFramework = id;
    refreshBriefChoices();
}

void StoryboardStudioPage::selectPacing(const QString &id)
{
    _selectedPacing = id;
    refreshBriefChoices();
}

void StoryboardStudioPage::selectAspectRatio(const QString &id)
{
    _selectedAspectRatio = id;
    refreshBriefChoices();
}

// Runs inside the menu's own activated handler and rebuilds that menu. This works because the
// handler passes a string of its own, which outlives the cleared entries. Choosing a voice from
// code takes the same path, so the menu and the stored id stay in step.
void StoryboardStudioPage::selectVoice(const QString &id)
{
    _selectedVoiceId = id;
    refreshVoiceMenu();
}
