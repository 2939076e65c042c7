/*
 * Makes a carousel deck for a topic and lets the user edit it slide by slide. _generateCarousel
 * starts generate, which sends the request; once that is answered or has failed, finish fills
 * _slides with the local outline, so there is a deck to edit either way. If the answer names a
 * job, followJob polls it and puts its result link on the first slide. _slides and
 * _activeSlideIndex hold the state of the editor: _syncActiveSlideControllers copies a slide into
 * the fields, writeActiveSlide copies the fields back, and renderEditor draws the rest. render
 * covers the whole page and ends with renderEditor.
 */
#include "Growth/carousel_page.h"

#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Growth/slide_preview.h"
#include "Routes/page_registry.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/job_follower.h"
#include "Services/Backend/tool_request.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kCarouselMaxWidth = 780;

// Each text is at once the chip's label, the value render compares and the visual_style sent to
// the backend, so rewording one changes the request.
const QStringList &tones()
{
    static const QStringList list = {u"Clean & minimal"_s, u"Bold & punchy"_s, u"Editorial dark"_s, u"Tech gradient"_s};
    return list;
}

const QStringList &carouselQuickIdeas()
{
    static const QStringList list = {
        u"5 Silent Mistakes Killing Your Video Retention"_s,
        u"From $0 to $10k/mo: The 2026 Solo Creator Blueprint"_s,
        u"The AI Automation Tech Stack That Saves 20h/Week"_s,
        u"Why Most Creators Never Break Past 1,000 Followers"_s,
    };
    return list;
}

// Puts a caption above a row of choices. Adding the layout makes the box the parent of the widgets
// in it, so the chips move here from the card they were created with.
QWidget *labelled(const QString &title, QLayout *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(growth_ui::text(title, u"label-md"_s, box));
    column->addLayout(content);
    return box;
}


// A round swatch of a slide palette. The chosen one wears a ring that stands out from the page:
// white on a dark page, the text colour on a light one, read when it is painted.
class CarouselPaletteDot final : public QToolButton {
public:
    CarouselPaletteDot(QColor accent, QWidget *parent) : QToolButton(parent), _accent(accent)
    {
        setCheckable(true);
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        // The colours are read while painting, so a new theme only needs a repaint.
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(_accent);
        p.drawEllipse(box);
        p.setBrush(Qt::NoBrush);
        if (isChecked()) {
            const QColor ring = colors.background.lightness() < 128 ? QColor(Qt::white) : colors.textPrimary;
            // A pen is centred on its line. Moving the circle in by half the pen's width, 1.5 of
            // 3, keeps the ring inside the 28 pixel button; the focus ring below does the same
            // with 0.75 of 1.5.
            p.setPen(QPen(ring, 3));
            p.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        if (hasFocus()) {
            p.setPen(QPen(colors.primary, 1.5));
            p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }

private:
    QColor _accent;
};

} // namespace

// The order matters: the configuration card creates the topic field that the quick ideas are
// given, and render comes last because it touches the chips, the generate button, the state slot
// and the editor.
CarouselPage::CarouselPage(QString workspaceId, QWidget *parent) : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"CarouselPage"_s, {.title = u"AI Carousel Maker"_s, .maxWidth = kCarouselMaxWidth});
    QVBoxLayout *body = growth_ui::readableColumn(frame->body(), int(kCarouselMaxWidth));
    body->addWidget(studio_ui::banner(AppIcon::image, u"Multi-Slide Carousel Creator"_s,
                                      u"Generate high-retention slide decks for LinkedIn and Instagram with editable text, "
                                      "hooks, and clean themes."_s));
    body->addWidget(buildConfigurationCard());

    body->addWidget(growth_ui::quickIdeas(carouselQuickIdeas(), _topicField));

    _generateButton = new GradientButton(u"Generate Carousel Deck"_s, [this] { _generateCarousel(); });
    _generateButton->setObjectName(u"generateCarouselButton"_s);
    body->addWidget(_generateButton);

    body->addWidget(growth_ui::slot(&_stateLayout));
    _editor = buildSlideEditor();
    body->addWidget(_editor);
    frame->body()->addStretch(1);
    render();
}

// Ends the polling of a job that is still running when the page closes.
CarouselPage::~CarouselPage()
{
    cancelJob();
}

// Builds the topic field and the three groups of choices. Each chip carries its choice in the
// "value" property; a click only changes the page's field, and render then checks the chips whose
// value matches it.
QWidget *CarouselPage::buildConfigurationCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"configurationCard"_s, 14);
    column->addWidget(studio_ui::heading(u"Topic or Main Lesson"_s));
    _topicField = growth_ui::topicField(this, u"e.g., 5 mistakes killing your video retention in the first 3 seconds..."_s);
    column->addWidget(_topicField);

    auto *choices = new FlowLayout(nullptr, 24, 12);
    auto *platforms = new QHBoxLayout;
    platforms->setSpacing(8);
    // The first text is shown, the second is the id that _platform holds and the later comparisons
    // use.
    for (const auto &[label, id] : {std::pair{u"LinkedIn"_s, u"linkedin"_s}, std::pair{u"Instagram"_s, u"instagram"_s}}) {
        auto *pill = growth_ui::choiceChip(label, [this, id] { setPlatform(id); }, card);
        pill->setObjectName(u"platform:"_s + id);
        pill->setProperty("value", id);
        _platformPills << pill;
        platforms->addWidget(pill);
    }
    choices->addWidget(labelled(u"Target Platform"_s, platforms));
    auto *counts = new QHBoxLayout;
    counts->setSpacing(8);
    // The count includes the opening and the closing slide, so 3 leaves room for one section and
    // 10 for eight.
    for (int count : {3, 5, 7, 10}) {
        auto *pill = growth_ui::choiceChip(QString::number(count), [this, count] { setSlideCount(count); }, card);
        pill->setObjectName(u"count:%1"_s.arg(count));
        pill->setProperty("value", count);
        _countPills << pill;
        counts->addWidget(pill);
    }
    choices->addWidget(labelled(u"Slide Count"_s, counts));
    column->addLayout(choices);

    auto *toneFlow = new FlowLayout(nullptr, 8, 8);
    for (const QString &tone : tones()) {
        auto *chip = growth_ui::choiceChip(tone, [this, tone] { setVisualStyle(tone); }, card);
        chip->setObjectName(u"tone:"_s + tone);
        chip->setProperty("value", tone);
        _tonePills << chip;
        toneFlow->addWidget(chip);
    }
    column->addWidget(labelled(u"Visual Tone"_s, toneFlow));
    return card;
}

// Builds the editor once, with empty texts. renderEditor fills it and keeps it hidden while there
// is no deck to show.
QWidget *CarouselPage::buildSlideEditor()
{
    auto *editor = new QWidget;
    editor->setObjectName(u"slideEditor"_s);
    auto *column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    _editorHeader = growth_ui::text({}, u"heading-sm"_s, editor);
    _editorHeader->setObjectName(u"editorHeader"_s);
    _editorCaption = growth_ui::text({}, u"body-sm"_s, editor);
    _editorCaption->setObjectName(u"editorCaption"_s);
    titles->addWidget(_editorHeader);
    titles->addWidget(_editorCaption);
    header->addLayout(titles, 1);
    // The buttons don't check the range themselves: showSlide ignores an index outside the deck,
    // and renderEditor disables the button at either end.
    _previous = studio_ui::iconButton(AppIcon::chevronLeft, u"Previous Slide"_s, [this] { showSlide(_activeSlideIndex - 1); });
    _previous->setObjectName(u"previousSlide"_s);
    _next = studio_ui::iconButton(AppIcon::chevronRight, u"Next Slide"_s, [this] { showSlide(_activeSlideIndex + 1); });
    _next->setObjectName(u"nextSlide"_s);
    header->addWidget(_previous);
    header->addWidget(_next);
    column->addLayout(header);

    _preview = new SlidePreview(editor);
    column->addWidget(_preview, 0, Qt::AlignHCenter);

    auto *dots = new QHBoxLayout;
    dots->addStretch(1);
    for (const SlidePalette &palette : carousel::palettes()) {
        auto *dot = new CarouselPaletteDot(palette.accentColor, editor);
        dot->setObjectName(u"palette:"_s + palette.name);
        // The tooltip is also the key by which renderEditor finds the chosen dot, so it has to
        // stay the plain palette name.
        dot->setToolTip(palette.name);
        dot->setAccessibleName(palette.name);
        connect(dot, &QToolButton::clicked, this, [this, name = palette.name] { setPalette(name); });
        _paletteDots << dot;
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    column->addLayout(dots);

    QVBoxLayout *edit = nullptr;
    auto *card = studio_ui::card(&edit, u"editCard"_s);
    auto *editHead = new QHBoxLayout;
    _editTitle = growth_ui::text({}, u"title-md text-primary"_s, card);
    _editTitle->setObjectName(u"editTitle"_s);
    editHead->addWidget(_editTitle, 1);
    auto *duplicate = studio_ui::textButton(AppIcon::copy, u"Duplicate"_s, [this] { _duplicateActiveSlide(); });
    duplicate->setObjectName(u"duplicateSlide"_s);
    _delete = studio_ui::textButton(AppIcon::trash, u"Delete"_s, [this] { _deleteActiveSlide(); });
    _delete->setObjectName(u"deleteSlide"_s);
    _delete->setIcon(icons::icon(AppIcon::trash, AppThemeContext::colors(this).error, 16));
    editHead->addWidget(duplicate);
    editHead->addWidget(_delete);
    edit->addLayout(editHead);
    QPointer self = this;
    // One callback serves all three fields, as writeActiveSlide takes them over together. The
    // fields hold it as a plain function, so it checks that the page still exists.
    const auto onEdit = [self](const QString &) {
        if (self)
            self->writeActiveSlide();
    };
    _editTitleCtrl = new VField(VFieldOptions{}.withLabel(u"Slide Title"_s).withOnChanged(onEdit));
    _editTitleCtrl->setObjectName(u"editSlideTitle"_s);
    _editSubtitleCtrl = new VField(VFieldOptions{}.withLabel(u"Subtitle / Eyebrow"_s).withOnChanged(onEdit));
    _editSubtitleCtrl->setObjectName(u"editSlideSubtitle"_s);
    _editBodyCtrl = new VField(
        VFieldOptions{}.withLabel(u"Slide Content / Bullets"_s).withMinLines(2).withMaxLines(4).withOnChanged(onEdit));
    _editBodyCtrl->setObjectName(u"editSlideBody"_s);
    edit->addWidget(_editTitleCtrl);
    edit->addWidget(_editSubtitleCtrl);
    edit->addWidget(_editBodyCtrl);
    column->addWidget(card);

    auto *actions = new QHBoxLayout;
    auto *add = new QPushButton(u"Add Slide"_s, editor);
    add->setObjectName(u"addSlide"_s);
    add->setIcon(icons::icon(AppIcon::plus, AppThemeContext::colors(this).primary, 16));
    connect(add, &QPushButton::clicked, this, [this] { _addSlide(); });
    auto *teleprompter = new QPushButton(u"Teleprompter"_s, editor);
    teleprompter->setObjectName(u"openTeleprompter"_s);
    teleprompter->setIcon(icons::icon(AppIcon::mic, AppThemeContext::colors(this).primary, 16));
    connect(teleprompter, &QPushButton::clicked, this, [this] { _openInTeleprompter(); });
    actions->addWidget(add, 1);
    actions->addWidget(teleprompter, 1);
    column->addLayout(actions);

    auto *copy = new QPushButton(u"Copy All Slides as Text / Markdown"_s, editor);
    copy->setObjectName(u"copyAllSlides"_s);
    copy->setIcon(icons::icon(AppIcon::copy, Qt::white, 16));
    style::setClass(copy, u"primary"_s);
    connect(copy, &QPushButton::clicked, this, [this] { _copyAllSlidesText(); });
    column->addWidget(copy);
    return editor;
}

// Counts for the next request and also changes the caption and the preview of the deck on screen;
// the slides keep their texts.
void CarouselPage::setPlatform(const QString &platform)
{
    _platform = platform;
    render();
}

// An existing deck keeps its length; the count is used when the next one is made.
void CarouselPage::setSlideCount(int count)
{
    _slideCount = count;
    render();
}

void CarouselPage::setVisualStyle(const QString &style)
{
    _visualStyle = style;
    render();
}

// Nothing outside the editor depends on the palette, so the rest of the page is not rebuilt.
void CarouselPage::setPalette(const QString &name)
{
    _palette = name;
    renderEditor();
}

// May be called with no job running, as at the first generation.
void CarouselPage::cancelJob()
{
    if (_jobHandle)
        _jobHandle->cancel();
    _jobHandle.reset();
}

// Checks the topic, shows the loading state and starts the request. The old slides stay in _slides
// meanwhile, and renderEditor hides them as long as _isGenerating is set.
void CarouselPage::_generateCarousel()
{
    const QString topic = _topicField->text().trimmed();
    if (topic.isEmpty()) {
        showVSnackBar(this, u"Please enter a topic or brief for your carousel."_s);
        return;
    }
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // A running job belongs to the deck that is about to be replaced.
    cancelJob();
    _isGenerating = true;
    _error.reset();
    // Shown on the button and in the loading card. It uses the platform's id, as in "Planning
    // 5-slide linkedin carousel...".
    _loadingMessage = u"Planning %1-slide %2 carousel..."_s.arg(_slideCount).arg(_platform);
    render();
    detached_task::runDetached(generate(topic), u"CarouselPage::generate"_s);
}

// Sends the request and always goes on to finish if the page still exists, with or without an
// error. The one exception is a user who is not signed in. The topic is taken by value because the
// coroutine outlives the caller's string.
QCoro::Task<> CarouselPage::generate(QString topic)
{
    QPointer self = this;
    const tool_request::FailureTexts texts{
        .signedOut = u"Please sign in to generate carousels."_s,
        .refused = [](int status) { return u"Carousel generation failed (HTTP %1). The outline deck below is ready to edit."_s.arg(status); },
        .transportPrefix = u"Network error: "_s,
    };
    // Returns without calling finish: no new outline is made, and a deck from an earlier run comes
    // back into view under the notice.
    if (!tool_request::signedIn()) {
        _isGenerating = false;
        _error = texts.signedOut;
        render();
        co_return;
    }
    const QJsonObject answers{{u"slide_count"_s, _slideCount}, {u"visual_style"_s, _visualStyle}};
    // Every platform id other than "linkedin" is sent as an Instagram carousel.
    const QJsonObject body{
        {u"description"_s, topic},
        {u"content_type"_s, _platform == u"linkedin"_s ? u"linkedin_carousel"_s : u"instagram_carousel"_s},
        {u"answers"_s, answers},
        {u"ai_answers"_s, QJsonObject()},
        {u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId)},
    };
    const tool_request::ToolRequest request{.path = u"/content-flow/generate"_s, .json = body, .timeout = kTimeout};
    std::optional<QString> jobId;
    std::optional<QString> failure;
    try {
        const QJsonObject answer = co_await tool_request::send(request, texts);
        // A text that is not empty is a job to follow. A missing or null job_id is no error: the
        // deck appears without a job. Anything else, such as a number or an empty text, becomes
        // the failure message.
        const QJsonValue job = answer.value(u"job_id"_s);
        if (job.isString() && !job.toString().isEmpty())
            jobId = job.toString();
        else if (!job.isUndefined() && !job.isNull())
            failure = texts.transportPrefix + u"job_id is not a text."_s;
    } catch (const tool_request::ToolFailure &error) {
        failure = error.message();
    } catch (...) {
        failure = tool_request::transportText(std::current_exception(), texts);
    }
    // The page may have closed during the request. Up to here only locals are used, so one check
    // serves the good answer and both kinds of failure.
    if (!self)
        co_return;
    // The text for a refused request already says that the outline is ready, so only messages with
    // the network prefix get the sentence added.
    if (failure && failure->startsWith(u"Network error: "_s))
        *failure += u" The outline deck below is ready to edit."_s;
    // Set before finish, which draws the page; without a failure this leaves _error empty.
    _error = failure;
    finish(topic, _slideCount);
    // Comes after finish because finish raises _deck, and the job has to carry the number of the
    // new deck.
    if (jobId)
        followJob(*jobId, _deck);
}

// Polls the job and ties its answers to one deck by number. The handle is kept so that a new
// generation or the closing of the page can stop the polling.
void CarouselPage::followJob(const QString &jobId, quint64 deck)
{
    QPointer self = this;
    _jobHandle = ZodezerOvudService::pollJob(
        jobId, [self, deck](const QString &status, const std::optional<QString> &resultUrl, const std::optional<QString> &) {
            // An answer for a deck that has since been replaced is dropped; its link would
            // otherwise land on a slide of the wrong deck.
            if (!self || self->_deck != deck)
                return;
            // These three statuses end the job; with any other the polling goes on. A failed job
            // brings no message, and the deck stays as it is.
            if (status == u"done"_s || status == u"completed"_s || status == u"failed"_s) {
                self->cancelJob();
                if (status != u"failed"_s && resultUrl && !self->_slides.isEmpty())
                    self->_slides.first().resultUrl = resultUrl;
            }
        });
}

// Replaces the deck, edits included, and shows its first slide. The new number in _deck turns away
// answers meant for the old deck. Slides and index have to be set before the fields are filled
// from them.
void CarouselPage::finish(const QString &topic, int slideCount)
{
    ++_deck;
    _slides = carousel::outline(topic, slideCount);
    _isGenerating = false;
    _generatedTopic = topic;
    _activeSlideIndex = 0;
    _syncActiveSlideControllers();
    render();
}

// Ignores an index outside the deck. Nothing has to be saved first, because writeActiveSlide has
// already stored each edit in _slides.
void CarouselPage::showSlide(int index)
{
    if (index < 0 || index >= _slides.size())
        return;
    _activeSlideIndex = index;
    _syncActiveSlideControllers();
    renderEditor();
}

// Copies the active slide into the three fields; call it whenever the active index or the list has
// changed.
void CarouselPage::_syncActiveSlideControllers()
{
    if (_slides.isEmpty() || _activeSlideIndex < 0 || _activeSlideIndex >= _slides.size())
        return;
    const CarouselSlide &slide = _slides.at(_activeSlideIndex);
    // Keeps writeActiveSlide out while the fields are filled one by one. Going from slide 1 to
    // slide 2, the subtitle and body fields still hold the texts of slide 1 when the title is set;
    // an edit reported at that moment would write them into slide 2.
    _syncing = true;
    _editTitleCtrl->setText(slide.title);
    _editSubtitleCtrl->setText(slide.subtitle);
    _editBodyCtrl->setText(slide.body);
    _syncing = false;
}

// Takes over all three fields, whichever was edited. It redraws the preview and the labels but
// does not write to the fields again, so the cursor stays where the user is typing.
void CarouselPage::writeActiveSlide()
{
    if (_syncing || _slides.isEmpty() || _activeSlideIndex >= _slides.size())
        return;
    CarouselSlide &slide = _slides[_activeSlideIndex];
    slide.title = _editTitleCtrl->text();
    slide.subtitle = _editSubtitleCtrl->text();
    slide.body = _editBodyCtrl->text();
    renderEditor();
}

// The new slide goes to the end of the deck, not after the active one, and becomes the active
// slide.
void CarouselPage::_addSlide()
{
    _activeSlideIndex = carousel::addSlide(_slides);
    _syncActiveSlideControllers();
    renderEditor();
}

// The copy becomes the active slide, so further edits leave the original as it was.
void CarouselPage::_duplicateActiveSlide()
{
    if (_slides.isEmpty())
        return;
    _activeSlideIndex = carousel::duplicateSlide(_slides, _activeSlideIndex);
    _syncActiveSlideControllers();
    renderEditor();
}

// With no index answered, the deck was too small and nothing has changed. Otherwise the fields are
// filled again even if the index is the same, since another slide now stands there.
void CarouselPage::_deleteActiveSlide()
{
    const auto index = carousel::deleteSlide(_slides, _activeSlideIndex);
    if (!index) {
        showVSnackBar(this, u"Carousels require at least 2 slides."_s);
        return;
    }
    _activeSlideIndex = *index;
    _syncActiveSlideControllers();
    renderEditor();
}

void CarouselPage::_copyAllSlidesText()
{
    if (_slides.isEmpty())
        return;
    // Uses the topic the deck was made from, not what the field says now.
    growth_ui::copyText(this, carousel::copyText(_slides, _generatedTopic), u"All carousel slides copied to clipboard!"_s);
}

void CarouselPage::_openInTeleprompter()
{
    if (_slides.isEmpty())
        return;
    growth_ui::openTeleprompter(this, carousel::teleprompterScript(_slides));
}

// Sets the chips from the page's fields and rebuilds the state area. That area shows the loading
// card during a run, the notice after a failure, and the invitation while there is neither a deck
// nor an error.
void CarouselPage::render()
{
    for (QToolButton *pill : std::as_const(_platformPills))
        pill->setChecked(pill->property("value").toString() == _platform);
    for (QToolButton *pill : std::as_const(_countPills))
        pill->setChecked(pill->property("value").toInt() == _slideCount);
    for (QToolButton *pill : std::as_const(_tonePills))
        pill->setChecked(pill->property("value").toString() == _visualStyle);
    _generateButton->setLoading(_isGenerating, _loadingMessage);

    layout_utils::clearLayout(_stateLayout);
    if (_isGenerating)
        _stateLayout->addWidget(growth_ui::loadingCard(u"carouselLoadingCard"_s, u"Designing Carousel Slide Deck..."_s,
                                                       _loadingMessage));
    // The notice does not rule out a deck: after a failed request it stands above the outline,
    // which can be edited as usual.
    if (_error) {
        QVBoxLayout *column = nullptr;
        auto *card = growth_ui::errorCard(u"carouselErrorCard"_s, u"Generation Notice"_s, *_error, &column);
        auto *retry = new QPushButton(u"Retry Generation"_s, card);
        retry->setObjectName(u"retryButton"_s);
        retry->setIcon(icons::icon(AppIcon::refresh, Qt::white, 16));
        style::setClass(retry, u"primary small"_s);
        connect(retry, &QPushButton::clicked, this, [this] { _generateCarousel(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        _stateLayout->addWidget(card);
    }
    if (!_isGenerating && _slides.isEmpty() && !_error)
        _stateLayout->addWidget(growth_ui::emptyCard(
            u"carouselEmptyCard"_s, AppIcon::sparkles, u"Ready to Build Your Next Viral Carousel"_s,
            u"Enter your topic above and hit Generate. You will receive an interactive multi-slide deck with live-editable "
            "slides and multiple export options."_s));
    renderEditor();
}

// Draws the editor around the active slide without touching the text fields, so it can run at each
// keystroke.
void CarouselPage::renderEditor()
{
    const bool shown = !_isGenerating && !_slides.isEmpty();
    _editor->setVisible(shown);
    // The lines below read the active slide, which needs a deck that is not empty.
    if (!shown)
        return;
    // Shown counting from 1: index 0 of five slides gives "Slide 1 of 5", with Previous disabled
    // and Next enabled.
    const int n = _activeSlideIndex + 1;
    const int m = int(_slides.size());
    _editorHeader->setText(u"Slide %1 of %2"_s.arg(n).arg(m));
    _editorCaption->setText(_platform == u"linkedin"_s ? u"LinkedIn Format (1:1 Document)"_s
                                                       : u"Instagram Format (4:5 / 1:1)"_s);
    _previous->setEnabled(n > 1);
    _next->setEnabled(n < m);
    _preview->setSlide(_slides.at(_activeSlideIndex), m, _platform, carousel::palette(_palette));
    for (QToolButton *dot : std::as_const(_paletteDots))
        dot->setChecked(dot->toolTip() == _palette);
    _editTitle->setText(u"Edit Slide %1"_s.arg(n));
    // The same limit as in deleteSlide, so the button is disabled when a deletion would be
    // refused.
    _delete->setEnabled(m > 2);
}
