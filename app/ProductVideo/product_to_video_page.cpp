/*
 * Builds the page that turns a product link into an ad storyboard. The banner and input card are
 * made once; below them refresh() rebuilds a loading, error or results card from _isGenerating,
 * _errorText and _result, so whoever changes that state must call refresh() afterwards. A run goes
 * from the link field and option chips through _generateAdStoryboard() into _result, which the
 * copy, teleprompter and save actions then read. The long operations are coroutines that can
 * outlive the page, so they hold it through a QPointer and test it after each wait.
 */
#include "ProductVideo/product_to_video_page.h"

#include "ProductVideo/product_video_client.h"
#include "Routes/page_registry.h"
#include "Services/Backend/network_image_loader.h"
#include "Services/State/studio_insights_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/json_read.h"
#include "animations.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxWidth = 820;

// Pills and prices pass wrap as false to stay on one line; the rest wraps to the width of its
// card.
QLabel *productLabel(const QString &text, const QString &classes, QWidget *parent = nullptr, bool wrap = true)
{
    auto *l = new QLabel(text, parent);
    style::setClass(l, classes);
    l->setWordWrap(wrap);
    return l;
}

// Without a parent the frame is adopted when its card is added to a layout that belongs to the
// page, as refresh() does for the loading and error cards.
QFrame *card(const QString &name, QWidget *parent = nullptr)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    style::setClass(frame, u"card"_s);
    return frame;
}

// A missing key, a null and a number all come back as an empty string, which the card builders
// take as "not given": they drop the element or show a default text.
QString textAt(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// The value is what the page stores and puts in the brief, the label what the user reads. The
// duration choices carry no icon, hence the optional.
struct Choice {
    QString value;
    QString label;
    std::optional<AppIcon> icon;
};

// Values must differ across platforms, styles and durations, not just within one list:
// refreshChips() compares every option chip with all three current choices, so a shared value
// would light up chips in two rows.
const QList<Choice> kPlatforms = {{u"tiktok"_s, u"TikTok"_s, AppIcon::musicNote},
                                  {u"reels"_s, u"Instagram Reels"_s, AppIcon::camera},
                                  {u"shorts"_s, u"YouTube Shorts"_s, AppIcon::playScreen},
                                  {u"meta_ads"_s, u"Meta Ads"_s, AppIcon::adClick}};
const QList<Choice> kStyles = {{u"problem_solution"_s, u"Problem ➔ Solution"_s, AppIcon::target},
                               {u"ugc_testimonial"_s, u"UGC Testimonial"_s, AppIcon::personPin},
                               {u"feature_showcase"_s, u"Feature Showcase"_s, AppIcon::sparkles},
                               {u"unboxing"_s, u"Viral Unboxing"_s, AppIcon::package}};

} // namespace

// Shown in turn by the timer while a request runs; they follow the clock and not the progress of
// the request.
const QStringList &ProductToVideoPage::loadingMessages()
{
    static const QStringList messages = {
        u"Connecting to product URL & extracting metadata…"_s,
        u"Parsing product specs, photos, and customer reviews…"_s,
        u"Analyzing direct-response angles with Gemini 2.5 Flash…"_s,
        u"Structuring 5-scene viral ad storyboard…"_s,
        u"Synthesizing voiceover, timing & on-screen captions…"_s,
    };
    return messages;
}

// A sample's chip is checked only while the field holds exactly this link, so the text here is
// also the key that refreshChips() compares.
const QList<ProductToVideoPage::Sample> &ProductToVideoPage::sampleProducts()
{
    static const QList<Sample> samples = {
        {u"Anker Wireless Charging Pad"_s, u"https://www.amazon.com/Anker-Wireless-Charging-Pad/dp/B07DBXZZN3"_s},
        {u"Ember Smart Temperature Mug"_s, u"https://ember.com/products/ember-mug-2"_s},
        {u"Bellroy Tokyo Minimalist Backpack"_s, u"https://bellroy.com/products/tokyo-totepack"_s},
        {u"Sony WH-1000XM5 Headphones"_s, u"https://electronics.sony.com/audio/headphones/wh-1000xm5-wireless-headphones"_s},
    };
    return samples;
}

// The order matters: the closing refresh() uses _chipsHost, _urlController and _generate from the
// input card as well as _below, so all of them must exist by then.
ProductToVideoPage::ProductToVideoPage(QString workspaceId, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
{
    _loadingTimer = new QTimer(this);
    _loadingTimer->setInterval(kLoadingStepMs);
    connect(_loadingTimer, &QTimer::timeout, this, [this] {
        // Wraps around for as long as the request takes: with five messages, step 4 is followed by
        // (4 + 1) % 5 = 0.
        _loadingStep = (_loadingStep + 1) % int(loadingMessages().size());
        if (_loadingText)
            _loadingText->setText(loadingMessages().at(_loadingStep));
    });

    auto *frame = new PageFrame(this, u"ProductToVideoPage"_s, {.title = u"Product to Video Ad"_s, .maxWidth = kMaxWidth});
    QVBoxLayout *column = frame->body();
    column->setSpacing(16);
    column->addWidget(_buildHeroBanner());
    column->addWidget(_buildInputCard());
    // Holds only what refresh() builds. Anything else added to this layout would be deleted at the
    // next refresh.
    _below = new QVBoxLayout;
    _below->setSpacing(16);
    column->addLayout(_below);
    column->addStretch(1);
    refresh();
}

ProductToVideoPage::~ProductToVideoPage()
{
    // The timer is a child of the page and still alive here, since QObject deletes children only
    // after this body has run.
    _stopLoadingCycle();
}

QWidget *ProductToVideoPage::_buildHeroBanner()
{
    auto *hero = new QFrame(this);
    hero->setObjectName(u"heroBanner"_s);
    style::setClass(hero, u"tinted"_s);
    auto *row = new QHBoxLayout(hero);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    row->addWidget(new IconView(AppIcon::storefront, ColorRole::primary, 36, hero), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(productLabel(u"Turn Any Product Link Into a Viral Video Ad"_s, u"title-md"_s, hero));
    texts->addWidget(productLabel(u"Paste an Amazon, Shopify, or landing page link. The AI agent extracts product photos, "
                           "selling points, and customer ratings, then crafts a high-converting 5-scene ad storyboard "
                           "with voiceover & visual directions."_s,
                           u"body-md"_s, hero));
    row->addLayout(texts, 1);
    return hero;
}

// Built once and left alone by refresh(), so the typed link and the cursor survive each rebuild of
// the cards below. It sets _urlController, _chipsHost and _generate for the other methods.
QWidget *ProductToVideoPage::_buildInputCard()
{
    auto *input = card(u"inputCard"_s, this);
    auto *column = new QVBoxLayout(input);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(productLabel(u"Product or Landing Page URL"_s, u"label-md"_s, input), 1);
    auto *paste = new QPushButton(u"Paste from clipboard"_s, input);
    paste->setObjectName(u"pasteButton"_s);
    paste->setIcon(icons::icon(AppIcon::contentPaste, ColorRole::primary));
    paste->setIconSize(QSize(14, 14));
    style::setClass(paste, u"text small"_s);
    connect(paste, &QPushButton::clicked, this, [this] { _pasteFromClipboard(); });
    head->addWidget(paste);
    column->addLayout(head);

    // The kit's field: its clear button stands in for the dictation button while it holds text.
    auto *field = new VField(VFieldOptions{}
                                 .withHint(u"https://www.amazon.com/dp/B0EXAMPLE or Shopify URL"_s)
                                 .withIcon(AppIcon::link)
                                 .withEnableDictation(true)
                                 .withEnablePromptHistory(false)
                                 .withEnablePromptImprover(false),
                             input);
    field->setObjectName(u"productUrlBox"_s);
    _urlController = field->lineEdit();
    _urlController->setObjectName(u"productUrlField"_s);
    // Return stays active while the generate button shows its loading state, so a running request
    // is checked for here too.
    connect(_urlController, &QLineEdit::returnPressed, this, [this] {
        if (!_isGenerating)
            detached_task::runDetached(_generateAdStoryboard(), u"ProductToVideo.generate"_s);
    });
    // Covers typing, pasting and clearing: a sample chip loses its mark as soon as the text
    // differs from its link by one character.
    connect(_urlController, &QLineEdit::textChanged, this, [this] { refreshChips(); });
    column->addWidget(field);

    // Besides holding the sample chips, this is where refresh() starts its search for the
    // surrounding scroll area, because it is never rebuilt.
    _chipsHost = new QWidget(input);
    auto *flow = new FlowLayout(_chipsHost, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &sample : sampleProducts()) {
        auto *chip = new QPushButton(u"⚡ "_s + sample.label, _chipsHost);
        chip->setObjectName(u"sampleChip"_s);
        chip->setProperty("link", sample.link);
        chip->setCheckable(true);
        style::setClass(chip, u"chip"_s);
        // A click on a checkable button toggles it first. On the chip already chosen that would
        // clear the mark, and setText() with unchanged text emits no textChanged, so
        // refreshChips() is called explicitly to set it again.
        connect(chip, &QPushButton::clicked, this, [this, link = sample.link] {
            _urlController->setText(link);
            refreshChips();
        });
        flow->addWidget(chip);
    }
    column->addWidget(_chipsHost);
    auto *rule = new QFrame(input);
    style::setClass(rule, u"divider"_s);
    column->addWidget(rule);

    // Makes one titled row of option chips. The set callable is copied into each chip's click
    // handler and writes the clicked value into the row's member; the chips themselves keep no
    // choice.
    const auto chipRow = [this, input](const QString &title, const QList<Choice> &choices, [[maybe_unused]] auto current, auto set) {
        auto *host = new QWidget(input);
        auto *v = new QVBoxLayout(host);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(productLabel(title, u"label-md"_s, host));
        auto *chips = new QWidget(host);
        auto *flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &choice : choices) {
            auto *chip = new QPushButton(choice.label, chips);
            chip->setObjectName(u"optionChip"_s);
            if (choice.icon) {
                // Kept as an int in a property, because the icon is drawn again in another colour
                // whenever the choice changes. refreshChips(), called at the end of construction,
                // draws it for the first time.
                chip->setProperty("choiceIcon", int(*choice.icon));
                chip->setIconSize(QSize(16, 16));
            }
            chip->setProperty("value", choice.value);
            chip->setCheckable(true);
            style::setClass(chip, u"chip"_s);
            // No button group is involved: storing the value and recomputing all the chips is what
            // makes a row exclusive. Clicking "unboxing" while "problem_solution" is chosen
            // replaces _adStyle, and the recomputation unchecks the old chip.
            connect(chip, &QPushButton::clicked, this, [this, value = choice.value, set] {
                set(value);
                refreshChips();
            });
            flow->addWidget(chip);
        }
        v->addWidget(chips);
        return host;
    };
    column->addWidget(chipRow(u"Target Platform"_s, kPlatforms, 0, [this](const QString &v) { _targetPlatform = v; }));
    column->addWidget(
        chipRow(u"Ad Style & Narrative Format"_s, kStyles, 0, [this](const QString &v) { _adStyle = v; }));
    // Durations travel as text like the other choices: a click on "30" stores the int 30, and
    // refreshChips() turns it back into "30" to find the chip.
    column->addWidget(chipRow(u"Target Duration"_s,
                              {{u"15"_s, u"15s Ad"_s}, {u"30"_s, u"30s Ad"_s}, {u"60"_s, u"60s Ad"_s}}, 0,
                              [this](const QString &v) { _durationSeconds = v.toInt(); }));

    // Needs no check of its own, as the coroutine returns at once when a request is running or the
    // field is empty.
    _generate = new GradientButton(u"Generate Product Video Ad"_s, [this] {
        detached_task::runDetached(_generateAdStoryboard(), u"ProductToVideo.generate"_s);
    }, input);
    _generate->setObjectName(u"generateButton"_s);
    column->addWidget(_generate);
    return input;
}

// Derives every check mark from the link field and the three choice members, so it can run at any
// time after the input card exists and undoes whatever toggling a click did. The chips are found
// by object name, which must therefore match the names given where they are built.
void ProductToVideoPage::refreshChips()
{
    for (auto *chip : findChildren<QPushButton *>(u"sampleChip"_s))
        chip->setChecked(_urlController->text() == chip->property("link").toString());
    for (auto *chip : findChildren<QPushButton *>(u"optionChip"_s)) {
        const auto value = chip->property("value").toString();
        // One test serves all three rows because their values never coincide. With "shorts",
        // "unboxing" and 15 chosen, exactly the chips with the values "shorts", "unboxing" and
        // "15" pass.
        const bool chosen = value == _targetPlatform || value == _adStyle || value == QString::number(_durationSeconds);
        chip->setChecked(chosen);
        // The chosen chip's icon takes the accent, as its label does.
        if (const QVariant icon = chip->property("choiceIcon"); icon.isValid())
            chip->setIcon(icons::icon(AppIcon(icon.toInt()), chosen ? ColorRole::primary : ColorRole::textSecondary));
    }
}

QWidget *ProductToVideoPage::_buildLoadingCard()
{
    auto *loading = card(u"loadingCard"_s);
    auto *column = new QVBoxLayout(loading);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(new ProgressSpinner(22, 2.5, ColorRole::primary, loading));
    head->addWidget(productLabel(u"Directing Video Ad…"_s, u"title-sm"_s, loading), 1);
    column->addLayout(head);
    // Starts from the current step and not from the first message, so a rebuild in the middle of a
    // request continues where the cycle stood. The timer writes to this label until refresh()
    // resets the pointer.
    _loadingText = productLabel(loadingMessages().at(_loadingStep), u"body-md"_s, loading);
    _loadingText->setObjectName(u"loadingMessage"_s);
    column->addWidget(_loadingText);
    return loading;
}

// Shown by refresh() when _errorText is set and nothing is running. The text is fixed when the
// card is built, so a new error needs another refresh().
QWidget *ProductToVideoPage::_buildErrorCard()
{
    auto *error = card(u"errorCard"_s);
    auto *column = new QVBoxLayout(error);
    column->setContentsMargins(20, 18, 20, 18);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 22, error));
    head->addWidget(productLabel(u"Generation Failed"_s, u"title-sm text-error"_s, error), 1);
    column->addLayout(head);
    auto *text = productLabel(_errorText.value_or(QString()), u"body-md"_s, error);
    text->setObjectName(u"errorText"_s);
    column->addWidget(text);
    auto *retry = new QPushButton(u"Try Again"_s, error);
    retry->setObjectName(u"tryAgainButton"_s);
    retry->setIcon(icons::icon(AppIcon::refresh, AppThemeContext::colors(this).primary, 16));
    style::setClass(retry, u"small"_s);
    // Runs the whole generation again from the link field and the chips as they are now, so
    // changes made after the failure are taken into account.
    connect(retry, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_generateAdStoryboard(), u"ProductToVideo.retry"_s); });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return error;
}

// Requires _result to hold a value, which refresh() checks before calling. The fields of the
// result are treated as optional: a missing one yields a default text, a placeholder or no
// element.
QWidget *ProductToVideoPage::_buildResultsSection()
{
    // A reference into the member, good only while this method runs. The click handlers below
    // therefore capture the page and read _result again when they fire.
    const auto &result = *_result;
    // toObject() gives an empty object when the product is missing, so the card still appears,
    // with the placeholder photo and the title "Featured Product".
    const auto product = result.value(u"product"_s).toObject();
    auto *section = new QWidget;
    section->setObjectName(u"resultsSection"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const auto colors = AppThemeContext::colors(this);

    auto *productCard = card(u"productCard"_s, section);
    auto *row = new QHBoxLayout(productCard);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *photo = new QLabel(productCard);
    photo->setObjectName(u"productPhoto"_s);
    photo->setFixedSize(72, 72);
    photo->setAlignment(Qt::AlignCenter);
    photo->setPixmap(icons::pixmap(AppIcon::briefcase, colors.textTertiary, 28));
    style::setClass(photo, u"product-photo"_s);
    const auto imageUrl = textAt(product, u"image_url"_s);
    if (!imageUrl.isEmpty()) {
        // The label can be deleted by the next refresh() while the picture is still loading; the
        // QPointer then reads null and the picture is dropped.
        QPointer<QLabel> target = photo;
        // The label and link are passed as parameters, not captured: a coroutine keeps its
        // parameters in its own frame, while the captures would vanish with this temporary lambda
        // at the first wait.
        detached_task::runDetached(
            [](QPointer<QLabel> target, QString link) -> QCoro::Task<> {
                try {
                    const auto picture = co_await NetworkImageLoader::instance().load(link);
                    // Scaled to cover the 72 by 72 label, not to fit inside it: a 200 by 100
                    // picture becomes 144 by 72, and the centred label shows its middle.
                    if (target && !picture.isNull())
                        target->setPixmap(picture.scaled(72, 72, Qt::KeepAspectRatioByExpanding,
                                                         Qt::SmoothTransformation));
                } catch (...) {
                    // the placeholder stays
                }
            }(target, imageUrl),
            u"ProductToVideo.photo"_s);
    }
    row->addWidget(photo, 0, Qt::AlignTop);
    auto *info = new QVBoxLayout;
    auto *line = new QHBoxLayout;
    if (const auto brand = textAt(product, u"brand"_s); !brand.isEmpty()) {
        auto *pill = productLabel(brand.toUpper(), u"label-sm text-accent"_s, productCard, false);
        pill->setObjectName(u"brandPill"_s);
        style::addClass(pill, u"product-brand-pill"_s);
        line->addWidget(pill);
    }
    line->addStretch(1);
    if (const auto price = textAt(product, u"price"_s); !price.isEmpty()) {
        auto *p = productLabel(price, u"title-sm text-success"_s, productCard, false);
        p->setObjectName(u"productPrice"_s);
        line->addWidget(p);
    }
    info->addLayout(line);
    const auto title = textAt(product, u"title"_s);
    auto *name = productLabel(title.isEmpty() ? u"Featured Product"_s : title, u"title-sm"_s, productCard);
    name->setObjectName(u"productTitle"_s);
    info->addWidget(name);
    // An absent rating and an explicit null both leave the line out; a rating of 0 is still shown.
    if (product.contains(u"rating"_s) && !product.value(u"rating"_s).isNull()) {
        const auto value = product.value(u"rating"_s);
        // Fifteen significant digits without trailing zeros: 4.5 shows as "4.5" and 4.0 as "4". A
        // rating that is not a number, such as a string, takes the other path.
        const auto shown = value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : json_read::textForm(value);
        auto *rating = productLabel(u"★ %1 / 5.0 Rating"_s.arg(shown),
                             u"body-sm text-warning"_s, productCard);
        rating->setObjectName(u"productRating"_s);
        info->addWidget(rating);
    }
    row->addLayout(info, 1);
    column->addWidget(productCard);

    auto *strip = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(productLabel(u"STORYBOARD ARCHITECTURE"_s, u"label-sm"_s, section));
    const auto adTitle = textAt(result, u"ad_title"_s);
    auto *adTitleLabel = productLabel(adTitle.isEmpty() ? u"High-Converting Product Ad"_s : adTitle, u"title-md"_s, section);
    adTitleLabel->setObjectName(u"adTitle"_s);
    titles->addWidget(adTitleLabel);
    strip->addLayout(titles, 1);
    const auto music = textAt(result, u"music_recommendation"_s);
    auto *musicPill = new QFrame(section);
    style::setClass(musicPill, u"product-pill"_s);
    auto *musicRow = new QHBoxLayout(musicPill);
    musicRow->setContentsMargins(10, 4, 12, 4);
    musicRow->setSpacing(6);
    musicRow->addWidget(new IconView(AppIcon::musicNote, ColorRole::primary, 14, musicPill));
    auto *musicText = productLabel(music.isEmpty() ? u"Energetic Commercial Pop"_s : music, u"body-sm"_s, musicPill, false);
    musicText->setObjectName(u"musicPill"_s);
    musicRow->addWidget(musicText);
    strip->addWidget(musicPill, 0, Qt::AlignVCenter);
    column->addLayout(strip);

    auto *actions = new QHBoxLayout;
    auto *teleprompter = new QPushButton(u"Send to Teleprompter"_s, section);
    teleprompter->setObjectName(u"teleprompterButton"_s);
    teleprompter->setIcon(icons::icon(AppIcon::mic, Qt::white, 16));
    style::setClass(teleprompter, u"primary"_s);
    connect(teleprompter, &QPushButton::clicked, this, [this] { _openInTeleprompter(); });
    actions->addWidget(teleprompter, 1);
    auto *copy = new QPushButton(u"Copy Script"_s, section);
    copy->setObjectName(u"copyScriptButton"_s);
    copy->setIcon(icons::icon(AppIcon::copy, ColorRole::primary));
    connect(copy, &QPushButton::clicked, this, [this] { _copyFullScript(); });
    actions->addWidget(copy);
    // The text and the enabled state are read once, at build time, which is why _saveToWorkspace()
    // calls refresh() both when it sets _isSaving and when it clears it.
    auto *save = new QPushButton(_isSaving ? u"Saving…"_s : u"Save"_s, section);
    save->setObjectName(u"saveButton"_s);
    save->setIcon(icons::icon(AppIcon::bookmark, ColorRole::primary));
    save->setEnabled(!_isSaving);
    connect(save, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_saveToWorkspace(), u"ProductToVideo.save"_s); });
    actions->addWidget(save);
    column->addLayout(actions);

    QList<QJsonObject> scenes;
    // Entries that are not objects are dropped before counting, so the heading agrees with the
    // cards and the indexes have no gaps: five entries with a null among them give "(4)" and the
    // indexes 0 to 3.
    for (const auto &value : result.value(u"scenes"_s).toArray()) {
        if (value.isObject())
            scenes.append(value.toObject());
    }
    auto *heading = productLabel(u"Scene-by-Scene Production Breakdown (%1)"_s.arg(scenes.size()), u"title-sm"_s, section);
    heading->setObjectName(u"scenesHeading"_s);
    column->addWidget(heading);
    for (int i = 0; i < scenes.size(); ++i)
        column->addWidget(buildSceneCard(scenes[i], i));
    return section;
}

// The index is the position among the scenes shown. It goes to the product_video helpers together
// with the scene, and it is how _copiedSceneIndex recognises this card after a rebuild.
QWidget *ProductToVideoPage::buildSceneCard(const QJsonObject &scene, int index)
{
    const auto colors = AppThemeContext::colors(this);
    auto *sceneCard = card(u"sceneCard"_s);
    auto *column = new QVBoxLayout(sceneCard);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *pill = productLabel(u"SCENE %1 · %2"_s.arg(product_video::sceneNumber(scene, index),
                                              product_video::sceneName(scene, index).toUpper()),
                       u"label-sm text-accent"_s, sceneCard, false);
    pill->setObjectName(u"scenePill"_s);
    style::addClass(pill, u"product-scene-pill"_s);
    head->addWidget(pill);
    if (const auto range = textAt(scene, u"time_range"_s); !range.isEmpty()) {
        auto *time = productLabel(range, u"label-sm"_s, sceneCard, false);
        time->setObjectName(u"timeRangePill"_s);
        style::addClass(time, u"product-pill"_s);
        head->addWidget(time);
    }
    head->addStretch(1);
    auto *copy = new QToolButton(sceneCard);
    copy->setObjectName(u"copySceneButton"_s);
    copy->setToolTip(u"Copy Scene"_s);
    copy->setAccessibleName(u"Copy Scene"_s);
    copy->setAutoRaise(true);
    // An empty optional equals no index, so without a recent copy every card shows the plain copy
    // icon.
    const bool copied = _copiedSceneIndex == index;
    copy->setProperty("copied", copied);
    copy->setIcon(copied ? icons::icon(AppIcon::check, colors.success, 18) : icons::icon(AppIcon::copy, colors.textSecondary, 18));
    // The scene is captured by value, so the button can copy it without looking it up in _result.
    connect(copy, &QToolButton::clicked, this, [this, scene, index] { _copySceneText(scene, index); });
    head->addWidget(copy);
    column->addLayout(head);
    auto *visualBox = new QFrame(sceneCard);
    visualBox->setObjectName(u"visualDirectionBox"_s);
    style::setClass(visualBox, u"product-visual-box"_s);
    auto *visualRow = new QHBoxLayout(visualBox);
    visualRow->setContentsMargins(12, 10, 12, 10);
    visualRow->setSpacing(10);
    visualRow->addWidget(new IconView(AppIcon::video, ColorRole::textSecondary, 16, visualBox), 0, Qt::AlignTop);
    auto *visual = productLabel(textAt(scene, u"visual_direction"_s), u"body-sm"_s, visualBox);
    visual->setObjectName(u"visualDirection"_s);
    style::addClass(visual, u"product-visual"_s);
    visualRow->addWidget(visual, 1);
    column->addWidget(visualBox);
    column->addWidget(productLabel(u"VOICEOVER"_s, u"label-sm"_s, sceneCard));
    column->addWidget(productLabel(u"\"%1\""_s.arg(textAt(scene, u"voiceover"_s)), u"body-md-medium"_s, sceneCard));
    // Without a caption the whole box is left out, whereas the visual direction and voiceover keep
    // their place even when empty.
    if (const auto caption = textAt(scene, u"caption_overlay"_s); !caption.isEmpty()) {
        auto *burned = new QFrame(sceneCard);
        burned->setObjectName(u"captionBox"_s);
        style::setClass(burned, u"product-caption-box"_s);
        auto *burnedRow = new QHBoxLayout(burned);
        burnedRow->setContentsMargins(12, 8, 12, 8);
        burnedRow->setSpacing(10);
        // Drawn as it would be burned into the picture, the same in either theme.
        auto *cc = new IconView(AppIcon::closedCaption, ColorRole::warning, 18, burned);
        cc->setObjectName(u"captionMark"_s);
        cc->setFixedColor(Qt::yellow);
        burnedRow->addWidget(cc, 0, Qt::AlignTop);
        auto *captionText = new QLabel(caption, burned);
        captionText->setObjectName(u"captionText"_s);
        captionText->setWordWrap(true);
        style::setClass(captionText, u"product-caption-text"_s);
        burnedRow->addWidget(captionText, 1);
        column->addWidget(burned);
    }
    return sceneCard;
}

// The one place where state becomes cards. It discards everything in _below and builds again; a
// running request hides both the error and the result, whatever they hold. The input card stays,
// with only its button and chips brought up to date.
void ProductToVideoPage::refresh()
{
    // The cards are built anew; the page stays where the user had scrolled it (Save, a copied
    // scene), rather than jumping to the top while the new cards are first laid out.
    QScrollArea *scroll = nullptr;
    for (QWidget *up = _chipsHost; up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    const int scrolled = scroll ? scroll->verticalScrollBar()->value() : 0;
    // Reset before the cards go, so that a timer tick cannot write to the old label.
    // _buildLoadingCard() sets it again if a request is running.
    _loadingText = nullptr;
    while (auto *item = _below->takeAt(0)) {
        // Deleted later because refresh() often runs inside a click handler of a button on these
        // very cards, such as Save or Copy Scene; deleting it at once would destroy the sender
        // while its signal is still being delivered.
        if (auto *w = item->widget())
            w->deleteLater();
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget.
        delete item;
    }
    if (_isGenerating)
        _below->addWidget(_buildLoadingCard());
    if (_errorText && !_isGenerating)
        _below->addWidget(_buildErrorCard());
    if (_result && !_isGenerating)
        _below->addWidget(_buildResultsSection());
    _generate->setLoading(_isGenerating);
    refreshChips();
    // Waits for the event loop so that the new cards can be laid out first: a scroll bar limits a
    // value to its current range, and that range may still be too short here. The QPointer covers
    // the scroll area going away meanwhile.
    if (scroll && scrolled > 0) {
        QPointer<QScrollArea> kept = scroll;
        QTimer::singleShot(0, this, [kept, scrolled] {
            if (kept)
                kept->verticalScrollBar()->setValue(scrolled);
        });
    }
}

// Must come before the refresh() that builds the loading card, since the card takes its first
// message from _loadingStep.
void ProductToVideoPage::_startLoadingCycle()
{
    _loadingStep = 0;
    _loadingTimer->start();
}

void ProductToVideoPage::_stopLoadingCycle()
{
    if (_loadingTimer)
        _loadingTimer->stop();
}

void ProductToVideoPage::_pasteFromClipboard()
{
    // Blank text or a clipboard without text leaves the field as it was, so a stray click does not
    // erase a link.
    const auto text = QApplication::clipboard()->text().trimmed();
    if (!text.isEmpty())
        _urlController->setText(text);
}

// Runs one request from start to finish: checks the input, clears the old outcome, shows the
// loading card, waits, then stores either a result or an error. The button, the Return key and Try
// Again all end up here.
QCoro::Task<> ProductToVideoPage::_generateAdStoryboard()
{
    // Nothing suspends between this test and the setting of _isGenerating, so two triggers in
    // quick succession on the GUI thread cannot both get through.
    if (_isGenerating)
        co_return;
    const auto link = _urlController->text().trimmed();
    if (link.isEmpty()) {
        showVSnackBar(this, u"Please enter a valid product URL or pick a sample."_s);
        co_return;
    }
    QPointer self = this;
    _urlController->clearFocus();
    _isGenerating = true;
    // Both are cleared before the wait, so a failed run does not bring back the storyboard of an
    // earlier one.
    _errorText.reset();
    _result.reset();
    _startLoadingCycle();
    refresh();
    const QString workspaceId = WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId);
    const product_video::Brief brief{workspaceId, link, _targetPlatform, _adStyle, _durationSeconds};
    const auto outcome = co_await product_video::generate(brief);
    // Must stay the first thing after the wait: the members below belong to a page that may have
    // been closed meanwhile.
    if (!self)
        co_return;
    _stopLoadingCycle();
    _isGenerating = false;
    _result = outcome.result;
    // The error is taken only when there is no result, so refresh() never shows both cards after a
    // run.
    if (!outcome.result)
        _errorText = outcome.error;
    refresh();
}

void ProductToVideoPage::_copySceneText(const QJsonObject &scene, int index)
{
    QApplication::clipboard()->setText(product_video::sceneText(scene, index));
    // Set before refresh(), which rebuilds the scene cards and gives the one with this index a
    // check mark. The clicked button is only deleted later, so the scene reference into its
    // handler stays valid during the call.
    _copiedSceneIndex = index;
    refresh();
    QPointer self = this;
    // Takes the mark away after copiedMarkMs by clearing the index and rebuilding once more; a
    // page closed before that is left alone.
    QTimer::singleShot(copiedMarkMs, this, [self] {
        if (!self)
            return;
        self->_copiedSceneIndex.reset();
        self->refresh();
    });
}

void ProductToVideoPage::_copyFullScript()
{
    if (!_result)
        return;
    QApplication::clipboard()->setText(textAt(*_result, u"full_script"_s));
    showVSnackBar(this, u"Complete video ad script copied to clipboard!"_s);
}

void ProductToVideoPage::_openInTeleprompter()
{
    // Does nothing when no page is registered under this name, so this page does not depend on the
    // teleprompter being present.
    if (!_result || !pages::has(u"TeleprompterPage"_s))
        return;
    pages::PageArgs args;
    // The script is the only thing handed over; it travels under the key "initialScript" to
    // whatever page the registry creates.
    args.extra.insert(u"initialScript"_s, textAt(*_result, u"full_script"_s));
    detached_task::runDetached(
        [](QPointer<ProductToVideoPage> self, pages::PageArgs args) -> QCoro::Task<> {
            if (!self)
                co_return;
            // Named: GCC 12 destroys a lambda built inside the co_await expression twice.
            const std::function<QWidget *()> build = [args] { return pages::create(u"TeleprompterPage"_s, args); };
            co_await animations::navigateTo(self, u"/TeleprompterPage"_s, build);
        }(this, args),
        u"ProductToVideo.teleprompter"_s);
}

// Saves the current result as a project and reports the outcome in a snack bar. Success and an
// AppError both run on to the end, where _isSaving is cleared, so the Save button can be used
// again after a failure.
QCoro::Task<> ProductToVideoPage::_saveToWorkspace()
{
    if (!_result || _isSaving)
        co_return;
    QPointer self = this;
    const QString workspaceId = WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId);
    // Built before the wait, from the result that was on screen when Save was clicked; a new run
    // may reset _result while the request is under way.
    const auto project = product_video::projectFor(*_result, workspaceId, _targetPlatform, _durationSeconds);
    _isSaving = true;
    refresh();
    try {
        co_await StudioInsightsService::instance().createAndRecordProject(project);
        if (!self)
            co_return;
        showVSnackBar(this, u"Saved to workspace projects!"_s, SnackBarOptions{}.withIsSuccess(true).withDurationMs(4000));
    } catch (const AppError &error) {
        // The failure also arrives after the wait, so the page needs the same test here before the
        // snack bar can use it.
        if (!self)
            co_return;
        showVSnackBar(this, u"Failed to save: "_s + error_text::sentence(error), SnackBarOptions{}.withIsError(true));
    }
    if (!self)
        co_return;
    _isSaving = false;
    refresh();
}

// Puts a finished storyboard on the page without a request; the link field and the choices keep
// their values. While a request is running the loading card stays in front, and the outcome of
// that request then replaces this result.
void ProductToVideoPage::showResult(const QJsonObject &result)
{
    _result = result;
    _errorText.reset();
    refresh();
}
