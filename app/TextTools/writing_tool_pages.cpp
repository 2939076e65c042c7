/*
 * Gives the shared tool page six concrete tools: scripts, ideas, descriptions, hooks, titles and
 * edit guides. Each constructor hands the base a definition, creates the fields and lays them out
 * with buildPage; callbacks keep dropdown, model and slider choices in members, while typed text
 * stays in its field. The generate button, and in three tools Ctrl+Enter, runs that tool's input
 * check and then submit(), for which requestBody() reads the form. historyEntry() works only from
 * the request it is handed and not from the widgets, so a resumed job is filed under its own
 * inputs.
 */
#include "TextTools/writing_tool_pages.h"

#include "Components/model_selectors.h"
#include "Components/workspace_context_picker.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "Utils/social_platform_limit.h"
#include "Widgets/platform_limit_counter.h"

#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using media_widgets::SectionLabel;

namespace {

// Shared by the script, ideas and description forms. The chosen text goes into the request as
// "content_type" unchanged, so rewording an entry also changes what the service receives and what
// the history stores.
const QStringList kContentTypes = {u"Reel / Short"_s, u"Full Video"_s, u"Podcast"_s,
                                   u"Tutorial"_s,     u"Vlog"_s,       u"Live Stream"_s};

// Differs from the script page's list, so a platform known to one form may have no entry in the
// other, or a differently worded one: "TikTok" there is "TikTok / Reels" here.
const QStringList kHookPlatforms = {u"YouTube"_s,     u"TikTok / Reels"_s, u"LinkedIn"_s,
                                    u"Twitter / X"_s, u"Podcast"_s,        u"Instagram"_s};

// The form's entry for a platform named elsewhere: the one sharing a word with it ("X (Twitter)"
// is "Twitter / X", "TikTok" is "TikTok / Reels"); none for "All Platforms".
std::optional<QString> entryFor(const QString &platform, const QStringList &entries)
{
    // Splits at each run of characters that are neither letters nor digits, so "twitter / x" gives
    // "twitter" and "x". Being static, the pattern is built once and reused by later calls.
    static const QRegularExpression separators(u"[^\\p{L}\\p{N}]+"_s);
    const QStringList words = platform.toLower().split(separators, Qt::SkipEmptyParts);
    // The order of the entries decides, not the order of words in the name: "TikTok, YouTube"
    // against the script page's platforms gives "YouTube", because that entry is tried first.
    // Whole words are compared, so "tube" matches nothing.
    for (const QString &entry : entries) {
        for (const QString &word : entry.toLower().split(separators, Qt::SkipEmptyParts)) {
            if (words.contains(word))
                return entry;
        }
    }
    // An empty name ends here too, since it splits into no words. The startFrom methods then leave
    // the platform as it was.
    return std::nullopt;
}

// Turns a choice that was not made into an empty text, so the request still carries the key
// instead of leaving it out.
QString optionalText(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// A missing key or a value that is not a string gives an empty text, as QJsonValue::toString()
// does. A request that lacks a field therefore still makes a history entry, with that field empty.
QString requestText(const QJsonObject &request, const QString &key)
{
    return request.value(key).toString();
}

// Returned without a parent; the pages pass it on in the list for buildPage. No entry is
// preselected here, so the member behind a dropdown changes only once onChanged runs with the
// picked text.
VDropdown *dropdown(const QString &label, const QStringList &items, AppIcon icon, std::function<void(QString)> onChanged)
{
    return new VDropdown(VDropdownOptions{}.withLabel(label).withItems(items).withIcon(icon).withOnChanged(
        [onChanged](const QString &value) { onChanged(value); }));
}

// The prompt field of a tool; Ctrl+Enter runs the tool unless it is already generating.
VField *toolField(VFieldOptions options, TextToolPage *page, std::function<void()> onShortcut)
{
    // Calling an empty std::function throws, so the shortcut is installed only when there is
    // something to run.
    if (onShortcut) {
        // The field stores this callback, so it holds a QPointer that turns null when the page is
        // destroyed, and a late shortcut then does nothing. The generating test runs again in the
        // tool's own generate method, which the button reaches without passing through here.
        QPointer<TextToolPage> guard = page;
        options.onSubmitShortcut = [guard, onShortcut] {
            if (guard && !guard->isGenerating())
                onShortcut();
        };
    }
    return new VField(options);
}

} // namespace

// ---- Script Writer

const QStringList ScriptGeneratorPage::platformOptions = {u"YouTube"_s,     u"Instagram"_s, u"TikTok"_s,  u"LinkedIn"_s,
                                                          u"Twitter / X"_s, u"Facebook"_s,  u"Snapchat"_s};
// Copied during static initialisation. This relies on kContentTypes being defined earlier in the
// same source file, because initialisation there follows the order of definition; moved above it,
// the copy would read a list that is not yet constructed.
const QStringList ScriptGeneratorPage::contentTypeOptions = kContentTypes;

// The definition is filled by position, so the values must keep the field order of
// TextToolDefinition. The empty braces at the end are the tips, which means no banner; the two
// flags after them are left out and take their defaults, two columns and no variants.
ScriptGeneratorPage::ScriptGeneratorPage(QWidget *parent)
    : TextToolPage({u"ScriptGeneratorPage"_s,
                    u"Script Writer"_s,
                    u"Generate viral scripts tailored to your audience"_s,
                    u"/generate/script"_s,
                    u"generate_script"_s,
                    u"Generated Script"_s,
                    {u"Analysing your profile…"_s, u"Researching your niche…"_s, u"Drafting the script…"_s,
                     u"Polishing the output…"_s},
                    {{AppIcon::edit, u"Describe your video topic or idea"_s},
                     {AppIcon::settings, u"Choose platform, content type and duration"_s},
                     {AppIcon::sparkles, u"Generate a fully structured viral script"_s},
                     {AppIcon::copy, u"Copy or save for your production workflow"_s}},
                    {}},
                   parent)
{
    // The callbacks below capture this guarded pointer instead of a bare this, so one that fires
    // after the page is gone finds null and returns without touching a member. The other
    // constructors follow the same pattern.
    QPointer self = this;
    _prompt = toolField(VFieldOptions{}
                              .withLabel(u"Describe your post…"_s)
                              .withMaxLines(3)
                              .withMaxLength(500)
                              .withEnableDictation(true)
                              .withEnablePromptImprover(true)
                              .withEnablePromptHistory(true)
                              .withTaskType(u"script"_s)
                              .withDraftKey(u"script_generator_prompt"_s),
                          this, [self] { if (self) self->generateScripts(); });
    _prompt->setObjectName(u"scriptPrompt"_s);
    // Attached to the prompt's editor, so the field has to exist first. It is kept in a member
    // because setPlatform() changes its platform later; the description and title forms give
    // theirs a fixed limit instead.
    _counter = new PlatformLimitCounter(_prompt->editor());
    _language = new VField(VFieldOptions{}
                               .withLabel(u"Language (English, Hindi, Mix)"_s)
                               .withMaxLength(500)
                               .withEnableDictation(true));
    _language->setObjectName(u"scriptLanguage"_s);
    // The list order is the order on screen. _platformPicker is assigned inside the list because
    // startFrom() needs that dropdown again. The model selector and the slider are handed the
    // current _model and _duration, so a request sent without touching either carries the values
    // they were created with.
    buildPage({makePicker(), new SectionLabel(u"Script Details"_s), _prompt, presetPills(_prompt->editor()), _counter,
               _language, new SectionLabel(u"Content Settings"_s),
               _platformPicker = dropdown(u"Platform"_s, platformOptions, AppIcon::playScreen,
                                          [self](const QString &v) { if (self) self->setPlatform(v); }),
               dropdown(u"Content Type"_s, contentTypeOptions, AppIcon::video,
                        [self](const QString &v) { if (self) self->_contentType = v; }),
               AIModelSelector::text(_model, [self](const QString &id) { if (self) self->_model = id; }),
               new SliderCard(u"Time Duration"_s, AppIcon::history, 1, 60, _duration, u" min"_s,
                              [self](int v) { if (self) self->_duration = v; })},
              u"Generate Script"_s, [self] { if (self) self->generateScripts(); });
}

// Both the dropdown and startFrom() come through here, so the platform in the request and the one
// the counter measures against change together. The counter is given the member because the
// parameter has already been moved from.
void ScriptGeneratorPage::setPlatform(std::optional<QString> platform)
{
    _platform = std::move(platform);
    _counter->setPlatformName(_platform);
}

// Prefills the form without submitting anything. A blank prompt or an unmatched platform leaves
// that part untouched, so the two can be given independently.
void ScriptGeneratorPage::startFrom(const QString &prompt, const QString &platform)
{
    if (!prompt.trimmed().isEmpty())
        _prompt->setText(prompt.trimmed());
    if (const auto entry = entryFor(platform, platformOptions)) {
        // Setting the dropdown changes what is shown; the direct call after it updates _platform
        // and the counter whether or not setValue() runs the change callback. "YouTube Shorts",
        // for example, shares "youtube" and selects "YouTube".
        _platformPicker->setValue(entry);
        setPlatform(entry);
    }
}

void ScriptGeneratorPage::generateScripts()
{
    // A second trigger while a job is running is dropped silently, so one page does not submit
    // twice at a time.
    if (isGenerating())
        return;
    // Only the prompt is required; language, platform and content type may stay empty. Trimming
    // serves this test alone: spaces count as no prompt, but the request carries the text as
    // typed.
    if (_prompt->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please describe what your script should be about."_s);
        return;
    }
    submit();
}

// Starts from the picker's brand context and lays the form over it. QJsonObject::insert replaces
// an existing key, so a form key named like a brand field, such as "description", would overwrite
// it.
QJsonObject ScriptGeneratorPage::requestBody() const
{
    QJsonObject body = brandFields();
    addWorkspace(body);
    body.insert(u"prompt"_s, _prompt->text());
    body.insert(u"language"_s, _language->text());
    body.insert(u"platform"_s, optionalText(_platform));
    body.insert(u"content_type"_s, optionalText(_contentType));
    // Sent as a JSON number of minutes, which is the type historyEntry() tests for before it
    // copies the duration.
    body.insert(u"duration"_s, double(_duration));
    // The same choice goes out under two keys; historyEntry() reads it back from "platform".
    body.insert(u"general_platform"_s, optionalText(_platform));
    body.insert(u"country"_s, u"Global"_s);
    body.insert(u"model"_s, _model);
    return body;
}

ApiService::GenerationToSave ScriptGeneratorPage::historyEntry(const QString &result, const QJsonObject &request) const
{
    ApiService::GenerationToSave entry{.type = u"script"_s, .prompt = requestText(request, u"prompt"_s), .result = result};
    entry.language = requestText(request, u"language"_s);
    entry.platform = requestText(request, u"platform"_s);
    entry.contentType = requestText(request, u"content_type"_s);
    if (request.value(u"duration"_s).isDouble())
        entry.duration = request.value(u"duration"_s).toDouble();
    return entry;
}

// ---- Video ideas

IdeasGeneratorPage::IdeasGeneratorPage(QWidget *parent)
    : TextToolPage({u"IdeasGeneratorPage"_s,
                    u"Idea Generator"_s,
                    u"Generate viral content ideas tailored to your audience"_s,
                    u"/generate/ideas"_s,
                    u"content_ideas"_s,
                    u"Generated Ideas"_s,
                    {u"Analysing your profile…"_s, u"Researching your niche…"_s, u"Brainstorming ideas…"_s,
                     u"Polishing the output…"_s},
                    {{AppIcon::lightbulb, u"Select your content type"_s},
                     {AppIcon::explore, u"AI analyses trends in your niche"_s},
                     {AppIcon::sparkles, u"Receive a list of fresh, viral content ideas"_s},
                     {AppIcon::copy, u"Pick an idea and start creating"_s}},
                    {},
                    true,
                    true},
                   parent)
{
    // The definition spells out both flags here: two columns, and variants read beside the text.
    // The second belongs with the "variant_count" in requestBody(), so the two should change
    // together.
    QPointer self = this;
    _topic = toolField(VFieldOptions{}
                             .withLabel(u"Topic or focus (optional, e.g. AI tools for creator workflows)"_s)
                             .withIcon(AppIcon::lightbulb)
                             .withMaxLines(2)
                             .withMaxLength(250)
                             .withEnableDictation(true)
                             .withEnablePromptImprover(true)
                             .withEnablePromptHistory(true)
                             .withTaskType(u"video"_s),
                         this, [self] { if (self) self->generateIdeas(); });
    _topic->setObjectName(u"ideasTopic"_s);
    // The ideas and script forms are the two here that offer a model choice, and correspondingly
    // the two whose requests carry "model".
    buildPage({makePicker(), new SectionLabel(u"Idea Parameters"_s), _topic, presetPills(_topic->editor()),
               dropdown(u"Content Type"_s, kContentTypes, AppIcon::video,
                        [self](const QString &v) { if (self) self->_contentType = v; }),
               AIModelSelector::text(_model, [self](const QString &id) { if (self) self->_model = id; })},
              u"Generate Ideas"_s, [self] { if (self) self->generateIdeas(); });
}

void IdeasGeneratorPage::generateIdeas()
{
    if (isGenerating())
        return;
    // The content type is the required input here, so the optional is tested for a value and the
    // topic may stay empty. Ctrl+Enter in the topic field passes this check as well.
    if (!_contentType) {
        showVSnackBar(this, u"Please select a Content Type first."_s);
        return;
    }
    submit();
}

QJsonObject IdeasGeneratorPage::requestBody() const
{
    QJsonObject body = brandFields();
    addWorkspace(body);
    body.insert(u"content_type"_s, optionalText(_contentType));
    const QString topic = _topic->text().trimmed();
    // A blank topic leaves "prompt" out altogether, unlike the content type above, which is
    // written even when empty. The topic is also sent trimmed: "  AI tools " goes out as "AI
    // tools".
    if (!topic.isEmpty())
        body.insert(u"prompt"_s, topic);
    // The form has no platform dropdown, so this key is always an empty text.
    body.insert(u"general_platform"_s, QString());
    body.insert(u"country"_s, u"Global"_s);
    body.insert(u"variant_count"_s, 3);
    body.insert(u"model"_s, _model);
    return body;
}

ApiService::GenerationToSave IdeasGeneratorPage::historyEntry(const QString &result, const QJsonObject &request) const
{
    const QString type = requestText(request, u"content_type"_s);
    // The saved prompt is composed from the content type: "Vlog" gives "Content type: Vlog", and a
    // request without one gives "Content type: general". The fallback word is only for that text;
    // entry.contentType stays empty in that case.
    ApiService::GenerationToSave entry{.type = u"ideas"_s,
                                       .prompt = u"Content type: "_s + (type.isEmpty() ? u"general"_s : type),
                                       .result = result};
    entry.contentType = type;
    return entry;
}

// ---- Description

DescriptionGeneratorPage::DescriptionGeneratorPage(QWidget *parent)
    : TextToolPage({u"DescriptionGeneratorPage"_s,
                    u"Description Generator"_s,
                    u"Generate viral descriptions tailored to your audience"_s,
                    u"/generate/description"_s,
                    u"generate_description"_s,
                    u"Generated Description"_s,
                    {u"Analysing your profile…"_s, u"Researching your niche…"_s, u"Crafting the description…"_s,
                     u"Polishing the output…"_s},
                    {{AppIcon::edit, u"Describe your post content or topic"_s},
                     {AppIcon::video, u"Select your content type"_s},
                     {AppIcon::sparkles, u"Generate an SEO-optimised, platform-ready description"_s},
                     {AppIcon::copy, u"Copy and use directly in your post"_s}},
                    {u"Adding clear calls to action (CTAs) in your description drives 3x more link clicks."_s,
                     u"Mention keywords naturally in the first line for better SEO ranking."_s,
                     u"Include a timestamp outline if your video is longer than 3 minutes."_s},
                    true,
                    true},
                   parent)
{
    QPointer self = this;
    // Built through toolField, so Ctrl+Enter reaches generateDescription() just as the button
    // does.
    _post = toolField(VFieldOptions{}.withLabel(u"Describe your post…"_s).withIcon(AppIcon::edit).withMaxLines(3).withMaxLength(500),
                        this, [self] { if (self) self->generateDescription(); });
    _post->setObjectName(u"descriptionPost"_s);
    // With no platform dropdown to follow, the counter is given one fixed limit at construction
    // and no pointer to it is kept.
    buildPage({makePicker(), new SectionLabel(u"Post Details"_s), _post, presetPills(_post->editor()),
               new PlatformLimitCounter(_post->editor(), SocialPlatformLimit(SocialPlatformLimit::youtubeDescription)),
               dropdown(u"Content Type"_s, kContentTypes, AppIcon::video,
                        [self](const QString &v) { if (self) self->_contentType = v; })},
              u"Generate Description"_s, [self] { if (self) self->generateDescription(); });
}

void DescriptionGeneratorPage::generateDescription()
{
    if (isGenerating())
        return;
    // The post text is the only required input; without a content type the request carries an
    // empty one.
    if (_post->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please describe your post first."_s);
        return;
    }
    submit();
}

QJsonObject DescriptionGeneratorPage::requestBody() const
{
    // Starts empty instead of from brandFields(), so the workspace reaches the service through its
    // id alone and the brand keys go out blank.
    QJsonObject body;
    addWorkspace(body);
    body.insert(u"prompt"_s, _post->text());
    body.insert(u"content_type"_s, optionalText(_contentType));
    // Runs after the form's values are in, so a form key must not share a name with one of the
    // brand keys, or its value would be replaced by an empty text.
    addEmptyBrand(body);
    body.insert(u"variant_count"_s, 3);
    return body;
}

ApiService::GenerationToSave DescriptionGeneratorPage::historyEntry(const QString &result,
                                                                    const QJsonObject &request) const
{
    // The prompt must be read under the key requestBody() wrote it to. Language, platform and
    // duration keep their defaults, as this request has none of them.
    ApiService::GenerationToSave entry{.type = u"description"_s, .prompt = requestText(request, u"prompt"_s), .result = result};
    entry.contentType = requestText(request, u"content_type"_s);
    return entry;
}

// ---- Hooks

HookGeneratorPage::HookGeneratorPage(QWidget *parent)
    : TextToolPage({u"HookGeneratorPage"_s,
                    u"Hook Generator"_s,
                    u"Stop the scroll in the first 3 seconds"_s,
                    u"/generate/hooks"_s,
                    u"hook_gen"_s,
                    u"Generated Hooks"_s,
                    {u"Analysing your profile…"_s, u"Studying your audience…"_s, u"Engineering scroll-stoppers…"_s,
                     u"Polishing the hooks…"_s},
                    {{AppIcon::edit, u"Describe your video topic or script"_s},
                     {AppIcon::send, u"Select your platform and content type"_s},
                     {AppIcon::magicWand, u"Generate high-retention opening hooks"_s},
                     {AppIcon::copy, u"Copy the hook to start your script"_s}},
                    {u"The first 3 seconds determine 80% of your video's retention."_s,
                     u"Start with a pattern interrupt — something unexpected visually or verbally."_s,
                     u"Frame your hook around the viewer's problem, not just what the video is about."_s},
                    false,
                    true},
                   parent)
{
    QPointer self = this;
    // Created directly and not through toolField, so no submit shortcut is set and this
    // constructor ties _generate() to the button alone. The title and editing fields are made the
    // same way.
    _idea = new VField(VFieldOptions{}
                           .withLabel(u"Describe your video idea or the message you want to deliver…"_s)
                           .withIcon(AppIcon::lightbulb)
                           .withMaxLines(4)
                           .withMaxLength(1000));
    _idea->setObjectName(u"hookIdea"_s);
    // Only the platform dropdown is kept, for startFrom(); the style dropdown needs no pointer
    // because its callback alone stores the choice.
    buildPage({makePicker(), new SectionLabel(u"Your Idea or Topic"_s), _idea, presetPills(_idea->editor()),
               _platformPicker = dropdown(u"Platform"_s, kHookPlatforms, AppIcon::playScreen,
                                          [self](const QString &v) { if (self) self->_platform = v; }),
               dropdown(u"Hook Style"_s,
                        {u"Bold Statement"_s, u"Question Hook"_s, u"Story / Personal Moment"_s,
                         u"Shock & Awe (Statistic)"_s, u"Relatability Hook"_s, u"Curiosity Gap"_s,
                         u"Contrarian Take"_s, u"Mix of All Styles"_s},
                        AppIcon::magicWand, [self](const QString &v) { if (self) self->_style = v; })},
              u"Generate Hooks"_s, [self] { if (self) self->_generate(); });
}

// Works like the script page's version but matches against the hook list. "TikTok" selects "TikTok
// / Reels", and that longer text is what the request then carries; "Facebook" has no entry here
// and changes nothing.
void HookGeneratorPage::startFrom(const QString &prompt, const QString &platform)
{
    if (!prompt.trimmed().isEmpty())
        _idea->setText(prompt.trimmed());
    if (const auto entry = entryFor(platform, kHookPlatforms)) {
        _platformPicker->setValue(entry);
        _platform = entry;
    }
}

void HookGeneratorPage::_generate()
{
    if (isGenerating())
        return;
    // Platform and style may stay unset; the idea alone decides whether the request goes out.
    if (_idea->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please enter a topic or video idea."_s);
        return;
    }
    submit();
}

QJsonObject HookGeneratorPage::requestBody() const
{
    QJsonObject body = brandFields();
    addWorkspace(body);
    // The main text travels as "idea" in this tool, where others use "prompt", "topic" or
    // "script". historyEntry() reads the same key, so renaming it here alone would save entries
    // with an empty prompt.
    body.insert(u"idea"_s, _idea->text());
    body.insert(u"style"_s, optionalText(_style));
    body.insert(u"platform"_s, optionalText(_platform));
    body.insert(u"general_platform"_s, optionalText(_platform));
    body.insert(u"country"_s, u"Global"_s);
    body.insert(u"variant_count"_s, 3);
    return body;
}

ApiService::GenerationToSave HookGeneratorPage::historyEntry(const QString &result, const QJsonObject &request) const
{
    ApiService::GenerationToSave entry{.type = u"hooks"_s, .prompt = requestText(request, u"idea"_s), .result = result};
    entry.platform = requestText(request, u"platform"_s);
    return entry;
}

// ---- Titles

TitleGeneratorPage::TitleGeneratorPage(QWidget *parent)
    : TextToolPage({u"TitleGeneratorPage"_s,
                    u"Title Generator"_s,
                    u"Generate titles that earn the click"_s,
                    u"/generate/title"_s,
                    u"generate_title"_s,
                    u"Generated Titles"_s,
                    {u"Analysing your profile…"_s, u"Researching your niche…"_s, u"Engineering click-worthy titles…"_s,
                     u"Polishing the output…"_s},
                    {{AppIcon::edit, u"Describe your video topic or idea"_s},
                     {AppIcon::send, u"Select your platform"_s},
                     {AppIcon::sparkles, u"Generate scroll-stopping, click-worthy titles"_s},
                     {AppIcon::copy, u"Copy your favourite title"_s}},
                    {u"Numbers in titles (like '5 Ways to...') increase CTR by up to 36%."_s,
                     u"Keep YouTube titles under 70 characters so they don't get cut off."_s,
                     u"Mentioning the specific outcome in the title drives more saves and shares."_s},
                    false,
                    true},
                   parent)
{
    QPointer self = this;
    _topic = new VField(VFieldOptions{}
                            .withLabel(u"Describe your video topic or paste your script summary…"_s)
                            .withIcon(AppIcon::video)
                            .withMaxLines(4)
                            .withMaxLength(2000));
    _topic->setObjectName(u"titleTopic"_s);
    // Kept in a member because requestBody() reads it when sending. It is optional: _generate()
    // does not check it, and an empty field goes out as an empty "keywords".
    _keywords = new VField(
        VFieldOptions{}.withLabel(u"Keywords to include (optional)"_s).withIcon(AppIcon::lock).withMaxLength(2000));
    _keywords->setObjectName(u"titleKeywords"_s);
    // The counter watches the topic field against the fixed YouTube title limit, since this form
    // has no platform to choose.
    buildPage({makePicker(), new SectionLabel(u"Video Details"_s), _topic, presetPills(_topic->editor()),
               new PlatformLimitCounter(_topic->editor(), SocialPlatformLimit(SocialPlatformLimit::youtubeTitle)),
               _keywords,
               dropdown(u"Title Style"_s,
                        {u"Curiosity Gap"_s, u"Listicle"_s, u"How-To"_s, u"Controversial / Contrarian"_s,
                         u"Story / Personal"_s, u"SEO Optimized"_s},
                        AppIcon::star, [self](const QString &v) { if (self) self->_style = v; })},
              u"Generate Titles"_s, [self] { if (self) self->_generate(); });
}

void TitleGeneratorPage::_generate()
{
    if (isGenerating())
        return;
    // Tests the topic only, so keywords and style can be left empty.
    if (_topic->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please enter what your video is about."_s);
        return;
    }
    submit();
}

QJsonObject TitleGeneratorPage::requestBody() const
{
    QJsonObject body;
    addWorkspace(body);
    body.insert(u"topic"_s, _topic->text());
    body.insert(u"keywords"_s, _keywords->text());
    body.insert(u"style"_s, optionalText(_style));
    addEmptyBrand(body);
    body.insert(u"variant_count"_s, 3);
    return body;
}

ApiService::GenerationToSave TitleGeneratorPage::historyEntry(const QString &result, const QJsonObject &request) const
{
    // Type, prompt and result are all this entry sets; its remaining fields keep their defaults,
    // as the request has no language, platform, content type or duration.
    return {.type = u"title"_s, .prompt = requestText(request, u"topic"_s), .result = result};
}

// ---- Editing guide

EditingAssistantPage::EditingAssistantPage(QWidget *parent)
    : TextToolPage({u"EditingAssistantPage"_s,
                    u"Editing Assistant"_s,
                    u"Cuts, B-roll, music, transitions and more — from your script"_s,
                    u"/generate/editing"_s,
                    u"edit_guide"_s,
                    u"Your Edit Guide"_s,
                    {u"Analysing your profile…"_s, u"Reading your script…"_s, u"Planning cuts and pacing…"_s,
                     u"Building your edit guide…"_s},
                    {{AppIcon::edit, u"Paste or describe your video script"_s},
                     {AppIcon::video, u"Select content type and platform"_s},
                     {AppIcon::build, u"Receive a detailed editing roadmap and cut list"_s},
                     {AppIcon::copy, u"Use the guide in your editing workflow"_s}},
                    {},
                    false,
                    false},
                   parent)
{
    // This definition turns both flags off and has no tips, so the page is a single column without
    // variants or a banner. It is also the one form here without preset tags.
    QPointer self = this;
    _script = new VField(VFieldOptions{}
                             .withLabel(u"Paste your video script here…"_s)
                             .withIcon(AppIcon::edit)
                             .withMaxLines(8)
                             .withMaxLength(5000));
    _script->setObjectName(u"editingScript"_s);
    buildPage({makePicker(), new SectionLabel(u"Script Details"_s), _script,
               dropdown(u"Video Style"_s,
                        {u"YouTube Long-form"_s, u"YouTube Shorts"_s, u"TikTok / Reels"_s, u"Documentary"_s,
                         u"Vlog / Lifestyle"_s, u"Educational / Tutorial"_s, u"Corporate / Brand"_s,
                         u"Cinematic / Narrative"_s},
                        AppIcon::video, [self](const QString &v) { if (self) self->_style = v; })},
              u"Generate Edit Guide"_s, [self] { if (self) self->_generate(); });
}

void EditingAssistantPage::_generate()
{
    if (isGenerating())
        return;
    // A script of blanks counts as missing; the video style is optional.
    if (_script->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please paste your script first."_s);
        return;
    }
    submit();
}

QJsonObject EditingAssistantPage::requestBody() const
{
    // No "variant_count" is added, in keeping with the definition's keepsVariants being false: the
    // guide is read as one text.
    QJsonObject body;
    addWorkspace(body);
    body.insert(u"script"_s, _script->text());
    body.insert(u"style"_s, optionalText(_style));
    addEmptyBrand(body);
    return body;
}

ApiService::GenerationToSave EditingAssistantPage::historyEntry(const QString &result, const QJsonObject &request) const
{
    ApiService::GenerationToSave entry{.type = u"editing"_s, .prompt = requestText(request, u"script"_s), .result = result};
    // Assigned outright, so these three are empty whatever the struct's defaults are. The request
    // offers no value for them; its "style" is a separate key.
    entry.language = QString();
    entry.platform = QString();
    entry.contentType = QString();
    return entry;
}
