/*
 * Builds two text tools on top of TextToolPage: one turns a post description into hashtags shown
 * as selectable chips, the other rewrites one script for several platforms. The hashtag page
 * supplies its form, request body, history entry and result view, and leaves the run to submit().
 * The repurposing page drives its own coroutine, which asks for one post per chosen platform in
 * turn and joins the answers into one text. Failures travel as ordinary result text behind a
 * warning sign. Both pages check isGenerating() before they start, so a second click during a run
 * does nothing.
 */
#include "TextTools/hashtag_and_repurpose_pages.h"

#include "Components/workspace_context_picker.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/studio_insights_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using media_widgets::SectionLabel;

namespace {

// Only the start of the text is tested, so a warning sign further inside a real answer doesn't
// turn it into an error.
bool isFailureText(const QString &text)
{
    return text.startsWith(u"⚠️"_s);
}

} // namespace

// ---- the chip card

_HashtagResultCard::_HashtagResultCard(QString text, QWidget *parent) : QFrame(parent), _text(std::move(text))
{
    // The buttons get no caption while the card is built. refresh() at the end sets captions,
    // checks and visibility from _selected and the copied flags, so it has to come after the last
    // chip is added.
    setObjectName(u"_HashtagResultCard"_s);
    style::setClass(this, u"card radius-lg"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(new IconView(AppIcon::hashTag, ColorRole::primary, 20, this));
    header->addWidget(media_widgets::label(u"Hashtags"_s, u"title-md"_s, this, false), 1);
    _copyAllButton = new QPushButton(this);
    _copyAllButton->setObjectName(u"copyAllHashtags"_s);
    style::setClass(_copyAllButton, u"ghost small"_s);
    connect(_copyAllButton, &QPushButton::clicked, this, &_HashtagResultCard::_copyAll);
    header->addWidget(_copyAllButton);
    column->addLayout(header);

    auto *rule = new QFrame(this);
    rule->setFixedHeight(1);
    style::setClass(rule, u"divider"_s);
    column->addWidget(rule);

    auto *row = new QHBoxLayout;
    _toggleAllButton = new QPushButton(this);
    _toggleAllButton->setObjectName(u"toggleAllHashtags"_s);
    _toggleAllButton->setCheckable(true);
    style::setClass(_toggleAllButton, u"chip"_s);
    connect(_toggleAllButton, &QPushButton::clicked, this, &_HashtagResultCard::_toggleAll);
    row->addWidget(_toggleAllButton);
    row->addStretch(1);
    _hint = media_widgets::label(u"Tap chips to select"_s, u"caption"_s, this, false);
    _hint->setObjectName(u"hashtagHint"_s);
    row->addWidget(_hint);
    _copySelectedButton = new QPushButton(this);
    _copySelectedButton->setObjectName(u"copySelectedHashtags"_s);
    style::setClass(_copySelectedButton, u"primary small"_s);
    connect(_copySelectedButton, &QPushButton::clicked, this, &_HashtagResultCard::_copySelected);
    row->addWidget(_copySelectedButton);
    column->addLayout(row);

    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each chip's lambda keeps its own copy of the tag, and the tag text is also the key refresh()
    // uses to check the chip. If a tag occurs twice, its two chips share one selection entry and
    // switch together.
    for (const QString &tag : _tags()) {
        auto *chip = new QPushButton(tag, chips);
        chip->setObjectName(u"_HashtagChip"_s);
        chip->setCheckable(true);
        style::setClass(chip, u"chip"_s);
        connect(chip, &QPushButton::clicked, this, [this, tag] { toggle(tag); });
        flow->addWidget(chip);
        _chips.append(chip);
    }
    column->addWidget(chips);
    refresh();
}

// Splits at whitespace alone: "#a  #b\n#c" gives three tags, and a word without a # is kept too.
// The Unicode option lets \s match blanks such as the no-break space, which would otherwise glue
// two tags together.
QStringList _HashtagResultCard::tagsOf(const QString &text)
{
    static const QRegularExpression blanks(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Derived from the tags each time rather than stored, so it can't drift from _selected. An empty
// tag list counts as all selected.
bool _HashtagResultCard::allSelected() const
{
    const auto tags = _tags();
    return std::all_of(tags.begin(), tags.end(), [this](const QString &tag) { return _selected.contains(tag); });
}

// A newly picked tag goes to the end, so _selected keeps the order of tapping and not that of the
// card. Tapping #b and then #a makes the selection copy as "#b #a".
void _HashtagResultCard::toggle(const QString &tag)
{
    if (_selected.contains(tag))
        _selected.removeAll(tag);
    else
        _selected.append(tag);
    refresh();
}

// A partial selection is completed, not cleared; only a full one is emptied. With #a #b #c on the
// card and #b picked, the result is #b #a #c.
void _HashtagResultCard::_toggleAll()
{
    if (allSelected()) {
        _selected.clear();
    } else {
        for (const QString &tag : _tags()) {
            // Skipping tags already held keeps _selected free of duplicates, which the number in
            // the "Copy N" caption relies on.
            if (!_selected.contains(tag))
                _selected.append(tag);
        }
    }
    refresh();
}

// Shared by both copy buttons. The pointer to member says which flag to raise, so each button
// shows "Copied!" on its own while the other keeps its caption.
void _HashtagResultCard::copyShowingConfirmation(const QString &text, bool _HashtagResultCard::*copied)
{
    QApplication::clipboard()->setText(text);
    this->*copied = true;
    refresh();
    QPointer self = this;
    // Passing this as the timer's context ties the callback to the card: if a new result replaces
    // the card before kCopiedMs is over, the callback doesn't run.
    QTimer::singleShot(kCopiedMs, this, [self, copied] {
        if (self) {
            // QPointer has no ->* operator, so the raw pointer is taken to reach the chosen flag.
            self.data()->*copied = false;
            self->refresh();
        }
    });
}

void _HashtagResultCard::_copyAll()
{
    copyShowingConfirmation(_text, &_HashtagResultCard::_copiedAll);
}

void _HashtagResultCard::_copySelected()
{
    copyShowingConfirmation(_selected.join(u' '), &_HashtagResultCard::_copiedSelected);
}

// The one place where state becomes visible; whatever changes _selected or a copied flag calls it
// afterwards. It is wired to clicked, which setChecked() doesn't emit, so updating the buttons
// here can't call toggle() or _toggleAll() again.
void _HashtagResultCard::refresh()
{
    const bool all = allSelected();
    // A click has already flipped this checkable button by itself; setting it from the selection
    // puts it back in step, for example when the last missing tag is picked by hand.
    _toggleAllButton->setChecked(all);
    _toggleAllButton->setText(all ? u"Deselect all"_s : u"Select all"_s);
    _copyAllButton->setText(_copiedAll ? u"Copied!"_s : u"Copy All"_s);
    _copySelectedButton->setText(_copiedSelected ? u"Copied!"_s : u"Copy %1"_s.arg(_selected.size()));
    // The hint and the copy button take turns in the same row: the hint shows with nothing
    // selected, the button from one tag on, so an empty selection can't be copied.
    _hint->setVisible(_selected.isEmpty());
    _copySelectedButton->setVisible(!_selected.isEmpty());
    for (auto *chip : std::as_const(_chips))
        chip->setChecked(_selected.contains(chip->text()));
}

// ---- Hashtags

HashtagGeneratorPage::HashtagGeneratorPage(QWidget *parent)
    : TextToolPage({u"HashtagGeneratorPage"_s,
                    u"Hashtag Generator"_s,
                    u"Generate viral hashtags tailored to your audience"_s,
                    u"/generate/hashtags"_s,
                    u"generate_hashtags"_s,
                    u"Generated Hashtags"_s,
                    {u"Analysing your profile…"_s, u"Scanning trending tags…"_s, u"Ranking by relevance…"_s,
                     u"Polishing the output…"_s},
                    {{AppIcon::edit, u"Describe your post or niche"_s},
                     {AppIcon::hashTag, u"Choose number of hashtags and content type"_s},
                     {AppIcon::sparkles, u"Generate trending, platform-optimised hashtags"_s},
                     {AppIcon::copy, u"Copy and paste directly into your post"_s}},
                    {u"Instagram allows 30 hashtags, but 3-5 hyper-relevant ones often perform best."_s,
                     u"Mix broad hashtags (#marketing) with niche ones (#b2bmarketingtips) for maximum reach."_s,
                     u"Hashtags in the caption or the first comment? Both work the same algorithmically."_s},
                    true,
                    true},
                   parent)
{
    // The callbacks given to buildPage() hold a guarded pointer, so one that fires after the page
    // is gone does nothing.
    QPointer self = this;
    _description = new VField(
        VFieldOptions{}.withLabel(u"Describe your post…"_s).withIcon(AppIcon::edit).withMaxLines(3).withMaxLength(500));
    _description->setObjectName(u"hashtagDescription"_s);
    buildPage({makePicker(), new SectionLabel(u"Post Details"_s), _description, new SectionLabel(u"Settings"_s),
               new SliderCard(u"Number of Hashtags"_s, AppIcon::hashTag, 5, 100, int(_hashtagCount), QString(),
                              [self](int v) { if (self) self->_hashtagCount = v; })},
              u"Generate Hashtags"_s, [self] { if (self) self->generateHashtags(); });
}

// Trimming serves only the emptiness test, so a description of blanks is refused, while
// requestBody() sends the text exactly as typed.
void HashtagGeneratorPage::generateHashtags()
{
    if (isGenerating())
        return;
    if (_description->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please describe your post first."_s);
        return;
    }
    submit();
}

QJsonObject HashtagGeneratorPage::requestBody() const
{
    QJsonObject body;
    addWorkspace(body);
    body.insert(u"prompt"_s, _description->text());
    body.insert(u"count"_s, int(_hashtagCount));
    addEmptyBrand(body);
    body.insert(u"variant_count"_s, 3);
    return body;
}

// The prompt is read back from the request and not from the field, so the entry matches the body
// it is given even if the field has been edited since.
ApiService::GenerationToSave HashtagGeneratorPage::historyEntry(const QString &result, const QJsonObject &request) const
{
    return {.type = u"hashtags"_s, .prompt = request.value(u"prompt"_s).toString(), .result = result};
}

// Returns a new widget without a parent, so the caller takes it over. For a failure the text up to
// the first space is cut: "⚠️ Failed." shows as "Failed.". Without a space indexOf() gives -1, the
// cut starts at 0 and the whole text stays.
QWidget *HashtagGeneratorPage::resultView(const QString &text)
{
    if (isFailureText(text)) {
        auto *strip = new media_widgets::ErrorBanner;
        strip->setObjectName(u"hashtagError"_s);
        // The strip draws its own warning sign.
        strip->setText(text.mid(text.indexOf(u' ') + 1));
        return strip;
    }
    return new _HashtagResultCard(text);
}

// ---- Repurposing

const QStringList ContentRepurposingPage::platforms = {u"Twitter"_s, u"LinkedIn"_s, u"Instagram"_s, u"TikTok"_s,
                                                       u"YouTube"_s, u"Facebook"_s, u"Threads"_s};

ContentRepurposingPage::ContentRepurposingPage(std::optional<QString> sourceText, QString projectName,
                                               std::optional<QString> workspaceId, QWidget *parent)
    : TextToolPage({u"ContentRepurposingPage"_s,
                    u"Content Repurposing"_s,
                    u"Turn your script into a platform-native post"_s,
                    u"/generate/repurpose"_s,
                    u"repurpose"_s,
                    u"Repurposed for "_s,
                    {u"Analysing your profile…"_s, u"Reading your script…"_s, u"Adapting for the platform…"_s,
                     u"Polishing the output…"_s},
                    {{AppIcon::edit, u"Paste your video script or rough idea"_s},
                     {AppIcon::send, u"Choose your target platform"_s},
                     {AppIcon::sparkles, u"Get a natively formatted post for that platform"_s},
                     {AppIcon::copy, u"Copy and publish directly"_s}},
                    {u"LinkedIn favors text-heavy posts with clear line breaks."_s,
                     u"Twitter threads perform best when the first tweet asks a compelling question."_s,
                     u"Instagram carousel captions should encourage users to swipe."_s}},
                   parent),
      _projectName(std::move(projectName))
{
    setPickedWorkspaceId(workspaceId);
    QPointer self = this;
    // A missing source and one made of blanks both end up as an empty field.
    const QString source = sourceText.value_or(QString()).trimmed();
    _source = new VField(VFieldOptions{}
                             .withLabel(u"Paste your script or idea here…"_s)
                             .withIcon(AppIcon::edit)
                             .withMaxLines(6)
                             .withMaxLength(5000)
                             .withInitialText(source));
    _source->setObjectName(u"repurposeSource"_s);
    auto *badge = media_widgets::label(u"Repurposing: "_s + _projectName, u"label-md text-accent"_s, nullptr, true);
    badge->setObjectName(u"repurposeProject"_s);
    _chips = new QWidget;
    _chips->setObjectName(u"repurposePlatforms"_s);
    auto *flow = new FlowLayout(_chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &platform : platforms) {
        auto *chip = new QPushButton(platform, _chips);
        chip->setObjectName(u"platformChip"_s);
        chip->setCheckable(true);
        style::setClass(chip, u"chip"_s);
        // The button text is the platform's identity throughout: it goes into the selection, the
        // request and the title. Translating the caption alone would change what is sent.
        connect(chip, &QPushButton::clicked, this, [this, platform] { togglePlatform(platform); });
        flow->addWidget(chip);
    }
    buildPage({makePicker(), badge, new SectionLabel(u"Source Script"_s), _source,
               new SectionLabel(u"Target Platforms"_s), _chips},
              u"Repurpose Content"_s, [self] { if (self) self->_generate(); });
    // Must follow buildPage(), so that the generate button also gets its enabled state from the
    // selection.
    refreshChips();
}

// Picks keep the order of tapping, which sets the order of the requests and of the names in the
// title. A tap during a run updates the chips but doesn't redraw the result, and run() keeps
// working through its own copy of the list.
void ContentRepurposingPage::togglePlatform(const QString &platform)
{
    if (_selectedPlatforms.contains(platform))
        _selectedPlatforms.removeAll(platform);
    else
        _selectedPlatforms.append(platform);
    refreshChips();
    // The card's title names the platforms selected now.
    if (!isGenerating())
        render();
}

void ContentRepurposingPage::refreshChips()
{
    // Chips are found by their object name, so it has to stay equal to the one given in the
    // constructor.
    for (auto *chip : _chips->findChildren<QPushButton *>(u"platformChip"_s)) {
        const bool on = _selectedPlatforms.contains(chip->text());
        chip->setChecked(on);
        chip->setIcon(icons::icon(on ? AppIcon::checkCircle : AppIcon::plus,
                                  on ? colorFor(ColorRole::primary) : colorFor(ColorRole::textSecondary), 16));
    }
    if (generateButton())
        generateButton()->setEnabled(!_selectedPlatforms.isEmpty());
}

QString ContentRepurposingPage::resultTitle() const
{
    return u"Repurposed for "_s + _selectedPlatforms.join(u", "_s);
}

// Called once per platform; the bodies of one run differ in their platform value.
QJsonObject ContentRepurposingPage::requestFor(const QString &platform) const
{
    QJsonObject body;
    addWorkspace(body);
    body.insert(u"script"_s, _source->text());
    body.insert(u"platform"_s, platform);
    addEmptyBrand(body);
    return body;
}

void ContentRepurposingPage::_generate()
{
    if (isGenerating())
        return;
    if (_source->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please paste the content to repurpose first."_s);
        return;
    }
    if (_selectedPlatforms.isEmpty()) {
        showVSnackBar(this, u"Please pick at least one platform."_s);
        return;
    }
    // Takes the keyboard focus out of the form before the run starts.
    if (auto *focused = focusWidget())
        focused->clearFocus();
    // Clears the previous post first, so it isn't left standing under a title that may now name
    // other platforms.
    setShownResult({}, std::nullopt);
    // Has to come before run() is called: a QCoro task starts at once and runs up to its first
    // suspension. If the token call failed straight away, run() would reset the flag first and
    // this line would then leave the page generating for good.
    setGenerating(true);
    detached_task::runDetached(run(), u"ContentRepurposingPage.run"_s);
}

QCoro::Task<> ContentRepurposingPage::run()
{
    // The page can be destroyed during any co_await, so self is tested after a wait before a
    // member is touched. The texts gathered so far are locals of the coroutine and outlive the
    // page.
    QPointer self = this;
    const QStringList chosen = _selectedPlatforms;
    // Read once at the start, so switching the mode halfway doesn't change whether this run is
    // saved.
    const bool askedIncognito = StudioPrivacyService::instance().incognitoMode();
    QStringList parts;
    QString token;
    try {
        // One token serves all the platforms. Without it no request can be made, so a failure here
        // ends the run with a single message instead of one per platform.
        token = co_await session_service::_getToken();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setShownResult(u"⚠️ Something went wrong: "_s + failureText(error), std::nullopt);
        setGenerating(false);
        co_return;
    }
    for (const QString &platform : chosen) {
        // Covers the wait of the previous round too: once the page is gone, the remaining
        // platforms are not requested.
        if (!self)
            co_return;
        // One platform's failure, of whatever kind, leaves the others' posts standing.
        std::optional<QString> text;
        try {
            backend_request::Request request;
            request.method = "POST";
            request.path = u"/generate/repurpose"_s;
            request.body = requestFor(platform);
            request.headers = backend_request::HeaderSet::Plain;
            request.givenToken = token;
            const auto answer = co_await backend_request::send(request);
            // The text stays unset, and so becomes "Failed.", for another status, an exception or
            // a result that isn't a string. A missing or null result with status 200 counts as an
            // empty post instead.
            if (answer.status == 200) {
                const auto result = answer.object().value(u"result"_s);
                if (result.isUndefined() || result.isNull())
                    text = QString();
                else if (result.isString())
                    text = result.toString();
            }
        } catch (const std::exception &) {
        }
        parts.append(u"### "_s + platform + u"\n"_s + text.value_or(u"⚠️ Failed."_s));
    }
    if (!self)
        co_return;
    // With Twitter answering "Hi" and LinkedIn failing, this gives "### Twitter\nHi", a rule, then
    // "### LinkedIn\n⚠️ Failed.".
    const QString joined = parts.join(u"\n\n---\n\n"_s);
    setShownResult(joined, std::nullopt);
    setGenerating(false);
    // An incognito run ends here: its result is on screen but isn't saved or recorded.
    if (askedIncognito)
        co_return;
    // The post is already shown, so a failed save is swallowed and doesn't replace it. The
    // arguments are built before the coroutine waits, and the page isn't touched afterwards.
    try {
        co_await StudioInsightsService::instance().saveAndRecordGeneration(historyEntry(joined, requestBody()));
    } catch (const std::exception &) {
    }
}

// Several platforms share one history entry, with their names joined as in "LinkedIn, TikTok".
ApiService::GenerationToSave ContentRepurposingPage::historyEntry(const QString &result, const QJsonObject &request) const
{
    ApiService::GenerationToSave entry{.type = u"repurpose"_s, .prompt = request.value(u"script"_s).toString(),
                                       .result = result};
    entry.platform = _selectedPlatforms.join(u", "_s);
    return entry;
}

// Picking only Twitter gives "Twitter"; two picks, or none, give no value.
std::optional<QString> ContentRepurposingPage::savePlatform() const
{
    // A post for one platform is kept for it; a text for several keeps the default.
    return _selectedPlatforms.size() == 1 ? std::optional<QString>(_selectedPlatforms.first()) : std::nullopt;
}
