/*
 * Builds the dictation settings page and keeps it in step with the shared voice settings service.
 * The constructor runs the build methods first, since they create the widgets that the later steps
 * dereference. User edits go out as detached calls to the service's setters, and its changed
 * signal comes back to sync(), which redraws the engine cards, switches and lists. The key and
 * endpoint texts are filled separately, once at construction and again when load() finishes. The
 * voice test adds state of its own, a raw text, a polished text and a busy flag, which sync()
 * shows as well.
 */
#include "Settings/voice_dictation_page.h"

#include "Components/link_opener.h"
#include "Components/mic_input_button.h"
#include "Components/settings_page_parts.h"
#include "Components/tint_panel.h"
#include "Routes/page_registry.h"
#include "Settings/voice_engine_card.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Must match an id in buildModels(): sync() looks it up when the stored model is not in the list,
// and a miss there would leave the box with no selection. kDefaultLanguage stands in the same
// relation to languages().
const QString kDefaultModel = u"wispr-flow-v1"_s;
const QString kDefaultLanguage = u"en"_s;
constexpr int kLanguageMenuHeight = 340;
constexpr int kModelItemHeight = 54;
// One past Qt::UserRole, because addItem() keeps the model id under Qt::UserRole itself. Sharing
// that role would overwrite the id that findData() and the activated handler read.
constexpr int kDescriptionRole = Qt::UserRole + 1;
constexpr char16_t kCompanionAppUrl[] = u"https://rizadorid.example/desktop";

// Six hex digits are enough: this QColor constructor ignores the alpha byte and makes the colour
// opaque.
const QColor kGreen(0x10B981);

// The ids are what the service is given and what sync() searches for, so changing one makes a
// setting stored under the old id show as the default. Names and descriptions are only for
// display, and the order here is the order in the list.
QList<VoiceDictationSettingsPage::ModelChoice> buildModels()
{
    return {
        {u"wispr-flow-v1"_s, u"Rizad Orid v1 (Recommended)"_s, u"Fastest real-time filler removal · $0.006 / min (~0.1¢ / 10s)"_s},
        {u"whisper-large-v3-turbo"_s, u"Whisper Large v3 Turbo"_s, u"Ultra-fast 8x real-time transcription · $0.004 / min (~0.07¢ / min)"_s},
        {u"whisper-large-v3"_s, u"Whisper Large v3 (OpenAI)"_s, u"Maximum studio accuracy in 100+ languages · $0.006 / min (~0.10¢ / min)"_s},
        {u"whisper-1"_s, u"Whisper Standard (Cloud)"_s, u"Standard cloud speech-to-text · $0.006 / min (~0.10¢ / min)"_s},
        {u"deepgram-nova-3"_s, u"Deepgram Nova-3"_s, u"Lowest WER in industry, sub-300ms latency · $0.0043 / min"_s},
        {u"elevenlabs-scribe"_s, u"ElevenLabs Scribe v1"_s, u"Speaker diarization & podcast captions · $0.015 / min"_s},
        {u"gemini-2-flash-audio"_s, u"Google Gemini 2.0 Flash Audio"_s, u"Native multimodal audio understanding · $0.005 / min"_s},
    };
}

// A model in the open list: its name over its description.
class ModelItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole row itself without calling the base class, so the highlight, the two lines
    // and their eliding all come from here. The colours are read at each paint, so a repaint after
    // a theme change picks up the new ones.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AppColors colors = AppThemeContext::colors();
        // The view hands the same painter to one row after another, so the pen, brush, font and
        // render hint set below must be undone by the restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(color_math::withOpacity(colors.primary, 0.12));
            // Inset by 4 at the sides and 2 above and below, so the highlights of two neighbouring
            // rows do not touch.
            painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 8, 8);
        }
        // With rows of kModelItemHeight, 54, the 8 px margins leave 38 px for both lines. The name
        // hangs from the top of this area and the description stands on its bottom, so a much
        // larger font would make them overlap unless the row height grows too.
        const QRect text = option.rect.adjusted(14, 8, -14, -8);
        QFont name = option.font;
        name.setWeight(QFont::DemiBold);
        painter->setFont(name);
        painter->setPen(colors.textPrimary);
        const QFontMetrics nameMetrics(name);
        painter->drawText(QRect(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        QFont small = option.font;
        // Two pixels smaller than the list's font but never under 10: 14 gives 12, while 11 gives
        // 10 and not 9. QFontInfo reports the pixel size really in use, whereas QFont::pixelSize()
        // is -1 for a font set in points.
        small.setPixelSize(qMax(10, QFontInfo(option.font).pixelSize() - 2));
        painter->setFont(small);
        painter->setPen(colors.textSecondary);
        const QFontMetrics smallMetrics(small);
        painter->drawText(QRect(text.left(), text.bottom() - smallMetrics.height(), text.width(), smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(index.data(kDescriptionRole).toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }

    // Only the height is fixed. The width comes from the base class, which measures the name and
    // knows nothing of the description's role, so a longer description is elided in paint() and
    // can be read in full in the tooltip.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kModelItemHeight};
    }
};

// The bar's title with its icon before it, centred as the title was.
QLabel *fieldLabel(const QString &text)
{
    return settings_parts::label(text, u"body-sm-medium text-primary"_s);
}

// Wraps, so that a long hint grows downwards instead of forcing the card wider.
QLabel *note(const QString &text)
{
    auto *shown = settings_parts::label(text, u"caption text-tertiary"_s);
    shown->setWordWrap(true);
    return shown;
}

// A card whose one padded column of fields the caller fills.
QFrame *fieldsCard(QVBoxLayout **body)
{
    // card() hands back its inner layout through this pointer, just as this function hands its own
    // layout to the caller through body. The frame has no parent yet; it gets one when the caller
    // adds it to the page's column.
    QVBoxLayout *rows = nullptr;
    QFrame *frame = settings_parts::card(&rows);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);
    rows->addWidget(box);
    *body = layout;
    return frame;
}

// A label with an icon before it, for the result panel's two headings.
QWidget *iconHeading(AppIcon icon, const QColor &color, const QString &text)
{
    // The label and the pixmap get the row as their parent through its layout, so the caller has
    // just one widget to place.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *mark = new QLabel;
    mark->setPixmap(icons::pixmap(icon, color, 16));
    line->addWidget(mark);
    line->addWidget(settings_parts::label(text, u"caption-medium text-secondary"_s));
    line->addStretch(1);
    return row;
}

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order is the order of the menu. Each code is stored as item data, passed to setLanguage()
// and looked up again by sync(), so the codes must stay unique and stable.
const QList<VoiceDictationSettingsPage::LanguageChoice> &VoiceDictationSettingsPage::languages()
{
    static const QList<LanguageChoice> list = {
        {u"en"_s, u"English (US / UK / Global)"_s}, {u"es"_s, u"Spanish (Español)"_s}, {u"fr"_s, u"French (Français)"_s},
        {u"de"_s, u"German (Deutsch)"_s}, {u"hi"_s, u"Hindi (हिंदी)"_s}, {u"pt"_s, u"Portuguese (Português)"_s},
        {u"ja"_s, u"Japanese (日本語)"_s}, {u"zh"_s, u"Chinese (Mandarin / 普通话)"_s}, {u"it"_s, u"Italian (Italiano)"_s},
        {u"ru"_s, u"Russian (Русский)"_s}, {u"ar"_s, u"Arabic (العربية)"_s}, {u"ko"_s, u"Korean (한국어)"_s},
        {u"nl"_s, u"Dutch (Nederlands)"_s}, {u"tr"_s, u"Turkish (Türkçe)"_s}, {u"pl"_s, u"Polish (Polski)"_s},
        {u"sv"_s, u"Swedish (Svenska)"_s}, {u"id"_s, u"Indonesian (Bahasa Indonesia)"_s}, {u"vi"_s, u"Vietnamese (Tiếng Việt)"_s},
        {u"uk"_s, u"Ukrainian (Українська)"_s}, {u"el"_s, u"Greek (Ελληνικά)"_s}, {u"cs"_s, u"Czech (Čeština)"_s},
        {u"he"_s, u"Hebrew (עברית)"_s}, {u"da"_s, u"Danish (Dansk)"_s}, {u"fi"_s, u"Finnish (Suomi)"_s},
        {u"no"_s, u"Norwegian (Norsk)"_s}, {u"th"_s, u"Thai (ไทย)"_s}, {u"bn"_s, u"Bengali (বাংলা)"_s},
        {u"ta"_s, u"Tamil (தமிழ்)"_s}, {u"te"_s, u"Telugu (తెలుగు)"_s}, {u"mr"_s, u"Marathi (मराठी)"_s},
        {u"ur"_s, u"Urdu (اردو)"_s}, {u"fa"_s, u"Persian (فارسی)"_s}, {u"sw"_s, u"Swahili (Kiswahili)"_s},
        {u"ro"_s, u"Romanian (Română)"_s}, {u"hu"_s, u"Hungarian (Magyar)"_s}, {u"ms"_s, u"Malay (Bahasa Melayu)"_s},
        {u"ca"_s, u"Catalan (Català)"_s}, {u"hr"_s, u"Croatian (Hrvatski)"_s}, {u"sk"_s, u"Slovak (Slovenčina)"_s},
        {u"bg"_s, u"Bulgarian (Български)"_s}, {u"sr"_s, u"Serbian (Српски)"_s}, {u"tl"_s, u"Tagalog / Filipino"_s},
        {u"ne"_s, u"Nepali (नेपाली)"_s}, {u"my"_s, u"Burmese (မြန်မာ)"_s}, {u"ml"_s, u"Malayalam (മലയാളം)"_s},
        {u"gu"_s, u"Gujarati (ગુજરાતી)"_s}, {u"km"_s, u"Khmer (ខ្មែរ)"_s}, {u"pa"_s, u"Punjabi (ਪੰਜਾਬੀ)"_s},
        {u"kn"_s, u"Kannada (ಕನ್ನಡ)"_s}, {u"si"_s, u"Sinhala (සිංහල)"_s}, {u"cy"_s, u"Welsh (Cymraeg)"_s},
        {u"la"_s, u"Latin (Latina)"_s},
    };
    return list;
}

// fromUtf16() without a length reads up to the terminating zero, which the literal supplies. Both
// the button's text and its click handler in buildCompanion() start from this one address.
QString VoiceDictationSettingsPage::companionAppUrl()
{
    return QString::fromUtf16(kCompanionAppUrl);
}

// The models are filled in the initialiser list because buildApiConfig() reads them while the page
// is still being constructed.
VoiceDictationSettingsPage::VoiceDictationSettingsPage(QWidget *parent)
    : QWidget(parent), _models(buildModels())
{
    setObjectName(u"VoiceDictationSettingsPage"_s);
    page_sheet::attach(this, feature_rules::settingsPages);
    QVBoxLayout *column = settings_parts::scaffold(this, u"Audio & Voice"_s, 760);
    QToolButton *insights = PageFrame::of(this)->addIconAction(AppIcon::diagnostics, u"Studio Insights"_s, u"openInsights"_s);
    connect(insights, &QToolButton::clicked, this, [this] {
        animations::navigateTo(this, u"/InsightsPage"_s, [] { return pages::create(u"InsightsPage"_s); });
    });

    // The blocks appear in the order of these calls, since each one appends to the same column.
    // The closing stretch takes up spare height, so the blocks stay together at the top.
    auto *intro = settings_parts::label(u"Configure Rizad Orid dictation, Whisper API integration, and native device speech recognition."_s,
                        u"body-sm text-secondary"_s);
    intro->setWordWrap(true);
    column->addWidget(intro);
    buildEngines(column);
    buildSpeechSwitches(column);
    buildApiConfig(column);
    buildCompanion(column);
    buildVoiceTest(column);
    column->addStretch(1);

    VoiceSettingsService &voice = VoiceSettingsService::instance();
    // Shows what the service holds right now, before load() has waited for the stored values.
    // setText() does not emit textEdited, so filling the fields does not write the values back to
    // the service.
    _apiKeyCtrl->setText(voice.wisprApiKey());
    _endpointCtrl->setText(voice.whisperEndpoint());
    // Having the page as context object ends the connection when the page is destroyed, while the
    // service lives on. The key and endpoint are left out of sync() because setText() moves the
    // cursor to the end, which would disturb someone typing in the middle of the text.
    connect(&voice, &VoiceSettingsService::changed, this, [this] { sync(); });
    sync();
    detached_task::runDetached(load(), u"VoiceDictationSettingsPage.load"_s);
}

// Without a badge text no badge is made and badgeAccent goes unused, which is why both have
// defaults. The card is returned without a parent and the caller must add it to a layout;
// _engineCards only remembers it for sync() and does not own it.
VoiceEngineCard *VoiceDictationSettingsPage::_buildEngineCard(VoiceEngine::Value engine, AppIcon icon, const QColor &accent,
                                                              const QString &description, const QString &title,
                                                              std::optional<QString> badge, AccentToken badgeAccent)
{
    std::optional<VoiceEngineCard::Badge> tag;
    if (badge)
        tag = VoiceEngineCard::Badge{*badge, badgeAccent};
    auto *card = new VoiceEngineCard(icon, accent, title, description, tag);
    card->setObjectName(u"engine_"_s + VoiceEngine::name(engine));
    // The engine is kept as a plain int, which sync() compares with the service's current engine
    // to find the chosen card.
    card->setProperty("engine", int(engine));
    // The click only asks the service for the engine. The card is not marked here: that happens in
    // sync(), for all the cards together, so two of them cannot show as chosen at once.
    connect(card, &QAbstractButton::clicked, this, [engine] {
        detached_task::runDetached(VoiceSettingsService::instance().setEngine(engine), u"VoiceSettingsService.setEngine"_s);
    });
    _engineCards << card;
    return card;
}

// The cards stand in the order they are built. The last two leave out the badge arguments and so
// carry no badge.
void VoiceDictationSettingsPage::buildEngines(QVBoxLayout *column)
{
    column->addWidget(settings_parts::sectionHeader(u"Voice Engine Mode"_s, u"Choose how your speech is processed (Settings > Audio & Voice)"_s));
    column->addWidget(_buildEngineCard(
        VoiceEngine::wisprFlow, AppIcon::sparkles, QColor(0x8B5CF6),
        u"Real-time AI speech formatting: auto-removes \"um\", \"like\", stumbles, and formats clean prompt text."_s,
        u"Rizad Orid (AI Polish)"_s, u"RECOMMENDED"_s, AccentToken::emerald));
    column->addWidget(_buildEngineCard(
        VoiceEngine::nativeDevice, AppIcon::mic, QColor(0x06B6D4),
        u"Direct local microphone speech recognition without external network calls (fastest, offline)."_s, u"Device STT"_s));
    column->addWidget(_buildEngineCard(
        VoiceEngine::cloudWhisper, AppIcon::upload, QColor(0x3B82F6),
        u"Direct audio blob transmission to OpenAI Whisper / Rizad Orid endpoints in 50+ languages."_s,
        u"Whisper (OpenAI / Wispr API)"_s));
}

// Each switchRow() call stores its new checkbox through the pointer passed last, so the object
// names and connections have to come after the rows.
void VoiceDictationSettingsPage::buildSpeechSwitches(QVBoxLayout *column)
{
    using namespace settings_parts;
    column->addWidget(sectionHeader(u"Smart Speech Controls"_s, u"AI formatting & audio structuring rules"_s));
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    rows->addWidget(switchRow(AppIcon::magicWand, QColor(0x8B5CF6), u"Remove Filler Words"_s,
                              u"Strips \"um\", \"uh\", \"like\", \"you know\", and repetitive speech pauses."_s, &_removeFillers));
    rows->addWidget(divider());
    rows->addWidget(switchRow(AppIcon::edit, QColor(0x3B82F6), u"Smart Punctuation & Capitalization"_s,
                              u"Automatically inserts proper commas, periods, and sentence capitalization."_s, &_smartPunctuation));
    rows->addWidget(divider());
    rows->addWidget(switchRow(AppIcon::lightbulb, QColor(0xF59E0B), u"Prompt-Aware Structuring"_s,
                              u"Converts chaotic verbal thoughts into concise, high-converting AI prompts."_s, &_formatPrompts));
    column->addWidget(frame);
    _removeFillers->setObjectName(u"removeFillers"_s);
    _smartPunctuation->setObjectName(u"smartPunctuation"_s);
    _formatPrompts->setObjectName(u"formatPrompts"_s);
    // Listens to clicked and not to toggled: clicked comes from the user's own action, while
    // setChecked() in sync() does not emit it. Showing a stored value therefore cannot be taken
    // for a new choice and saved again.
    connect(_removeFillers, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(VoiceSettingsService::instance().setRemoveFillers(on), u"VoiceSettingsService.setRemoveFillers"_s);
    });
    connect(_smartPunctuation, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(VoiceSettingsService::instance().setSmartPunctuation(on),
                                   u"VoiceSettingsService.setSmartPunctuation"_s);
    });
    connect(_formatPrompts, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(VoiceSettingsService::instance().setFormatPrompts(on), u"VoiceSettingsService.setFormatPrompts"_s);
    });
}

// Creates both text fields and both lists, each wired to its setter in the service. The signals
// used, textEdited and activated, are emitted for user input only, so values filled in by code do
// not travel back.
void VoiceDictationSettingsPage::buildApiConfig(QVBoxLayout *column)
{
    column->addWidget(settings_parts::sectionHeader(u"Rizad Orid & Cloud API Config"_s, u"Connect your own keys or use default studio engines"_s));
    QVBoxLayout *body = nullptr;
    QFrame *frame = fieldsCard(&body);
    const AppColors colors = AppThemeContext::colors();

    body->addWidget(fieldLabel(u"Direct Whisper / Rizad Orid Endpoint URL"_s));
    _endpointCtrl = new QLineEdit;
    _endpointCtrl->setObjectName(u"whisperEndpoint"_s);
    _endpointCtrl->setAccessibleName(u"Direct Whisper / Rizad Orid Endpoint URL"_s);
    _endpointCtrl->setPlaceholderText(u"https://stt.example.com/v1/audio/transcriptions or Rizad Orid URL"_s);
    _endpointCtrl->addAction(icons::icon(AppIcon::link, colors.textTertiary), QLineEdit::LeadingPosition);
    // Every edit is passed on at once; there is no save button and no wait for the field to lose
    // focus. The text goes to the service as typed, without trimming or a check of its form.
    connect(_endpointCtrl, &QLineEdit::textEdited, this, [](const QString &text) {
        detached_task::runDetached(VoiceSettingsService::instance().setWhisperEndpoint(text),
                                   u"VoiceSettingsService.setWhisperEndpoint"_s);
    });
    body->addWidget(_endpointCtrl);
    body->addWidget(note(u"Direct target for audio blobs (OpenAI Whisper v3, Rizad Orid developer API, or self-hosted endpoint)."_s));
    body->addSpacing(6);

    body->addWidget(fieldLabel(u"API Key (Rizad Orid / OpenAI Whisper)"_s));
    _apiKeyCtrl = new QLineEdit;
    _apiKeyCtrl->setObjectName(u"wisprApiKey"_s);
    _apiKeyCtrl->setAccessibleName(u"API Key (Rizad Orid / OpenAI Whisper)"_s);
    _apiKeyCtrl->setPlaceholderText(u"Optional: sk-... (OpenAI) or ro_... (Rizad Orid)"_s);
    // Input methods neither learn the key nor suggest it elsewhere.
    _apiKeyCtrl->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    _apiKeyCtrl->addAction(icons::icon(AppIcon::lock, colors.textTertiary), QLineEdit::LeadingPosition);
    // Starts without an icon, because setKeyHidden() supplies both the icon and the tooltip to
    // suit the current state.
    _eye = _apiKeyCtrl->addAction(QIcon(), QLineEdit::TrailingPosition);
    _eye->setObjectName(u"toggleKeyVisibility"_s);
    connect(_eye, &QAction::triggered, this, [this] { setKeyHidden(!_keyHidden); });
    connect(_apiKeyCtrl, &QLineEdit::textEdited, this, [](const QString &text) {
        detached_task::runDetached(VoiceSettingsService::instance().setWisprApiKey(text), u"VoiceSettingsService.setWisprApiKey"_s);
    });
    body->addWidget(_apiKeyCtrl);
    body->addWidget(note(u"Leave empty to use VantrelAI's built-in managed AI speech polish engine."_s));
    // Has to come after both the field and its eye action exist, as setKeyHidden() uses the two
    // pointers unchecked. From here on the echo mode, the icon and _keyHidden agree.
    setKeyHidden(true);
    body->addSpacing(6);

    body->addWidget(fieldLabel(u"Dictation Engine Model"_s));
    _model = new QComboBox;
    _model->setObjectName(u"dictationModel"_s);
    _model->setAccessibleName(u"Dictation Engine Model"_s);
    _model->setCursor(Qt::PointingHandCursor);
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const ModelChoice &model : std::as_const(_models)) {
        _model->addItem(model.name, model.id);
        // The item just added is the last, hence count() - 1. The description is stored twice:
        // under its own role for the delegate to draw and under the tooltip role for hovering.
        _model->setItemData(_model->count() - 1, model.description, kDescriptionRole);
        _model->setItemData(_model->count() - 1, model.description, Qt::ToolTipRole);
    }
    // Shapes the rows of the open list only; the closed box goes on showing just the model's name.
    _model->setItemDelegate(new ModelItemDelegate(_model));
    connect(_model, &QComboBox::activated, this, [this](int index) {
        const QString id = _model->itemData(index).toString();
        detached_task::runDetached(VoiceSettingsService::instance().setSelectedModel(id), u"VoiceSettingsService.setSelectedModel"_s);
    });
    body->addWidget(_model);
    body->addSpacing(6);

    auto *languageHead = new QHBoxLayout;
    languageHead->setSpacing(8);
    languageHead->addWidget(fieldLabel(u"Spoken Language"_s));
    languageHead->addWidget(VoiceEngineCard::badgeLabel({u"50+ Languages Supported"_s, AccentToken::emerald}));
    languageHead->addStretch(1);
    body->addLayout(languageHead);
    _language = new QComboBox;
    _language->setObjectName(u"spokenLanguage"_s);
    _language->setAccessibleName(u"Spoken Language"_s);
    _language->setCursor(Qt::PointingHandCursor);
    for (const LanguageChoice &language : languages())
        _language->addItem(language.name, language.code);
    _language->setMaxVisibleItems(10);
    // The list's window is the popup that holds it, not this page. The popup is limited twice, to
    // ten rows and to this height in pixels, and the smaller limit decides.
    _language->view()->window()->setMaximumHeight(kLanguageMenuHeight);
    connect(_language, &QComboBox::activated, this, [this](int index) {
        const QString code = _language->itemData(index).toString();
        detached_task::runDetached(VoiceSettingsService::instance().setLanguage(code), u"VoiceSettingsService.setLanguage"_s);
    });
    body->addWidget(_language);
    column->addWidget(frame);
}

// A tinted panel with an icon tile at the left and the texts and button in a column that takes the
// remaining width. It reads nothing from the service, so sync() has no part in it.
void VoiceDictationSettingsPage::buildCompanion(QVBoxLayout *column)
{
    using namespace settings_parts;
    column->addWidget(sectionHeader(u"Rizad Orid Companion App"_s, u"Global system-wide dictation on Desktop & Web"_s));
    const QColor violet(0x8B5CF6);
    auto *panel = new TintPanel(violet, 0.08, 0.30, 16);
    panel->setObjectName(u"companionCard"_s);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 14, 16, 16);
    row->setSpacing(14);
    row->addWidget(iconTile(AppIcon::playScreen, violet, 44), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(label(u"Use Rizad Orid Native App"_s, u"body-md-medium"_s));
    auto *line = label(u"If you have the Rizad Orid desktop app installed on Mac or Windows, you can press your global hotkey (Fn or "
                       u"Ctrl+D) anywhere in Vantrel AI to dictate directly into any field."_s,
                       u"body-sm text-secondary"_s);
    line->setWordWrap(true);
    texts->addWidget(line);
    const QString address = companionAppUrl();
    // Only the host goes on the button, without scheme or path, while the click opens the full
    // address. The lambda holds its own copy of the address, since the local one is gone by the
    // time of a click.
    auto *get = new QPushButton(u"Get Rizad Orid Desktop (%1)"_s.arg(QUrl(address).host()));
    get->setObjectName(u"getCompanionApp"_s);
    get->setCursor(Qt::PointingHandCursor);
    style::addClass(get, u"small"_s);
    get->setIcon(icons::icon(AppIcon::download, violet, 16));
    connect(get, &QPushButton::clicked, this, [this, address] { link_opener::openLink(this, address); });
    texts->addWidget(get, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    column->addWidget(panel);
}

// Builds the test field, its buttons and the result panel, but leaves the run button without text
// and the panel without content. The first sync() in the constructor sets these and hides the
// panel while there is no result.
void VoiceDictationSettingsPage::buildVoiceTest(QVBoxLayout *column)
{
    using namespace settings_parts;
    column->addWidget(sectionHeader(u"Interactive Voice Test"_s, u"Speak into the mic to test AI Rizad Orid polish"_s));
    QVBoxLayout *body = nullptr;
    QFrame *frame = fieldsCard(&body);

    // Created before the microphone button, which needs its editor, although the field is laid out
    // below that button.
    _testField = new VField(VFieldOptions{}
                                .withLabel(u"Tap the mic above and speak: \"Um like I basically want a viral video script...\""_s)
                                .withMinLines(2)
                                .withMaxLines(4));
    _testField->setObjectName(u"voiceTestField"_s);
    auto *head = new QHBoxLayout;
    head->addWidget(fieldLabel(u"Live Dictation Test Field"_s), 1);
    // This callback is handed to the button and not connected with a context object, so nothing
    // cancels it when the page is destroyed. The guarded pointer turns a late call into a no-op.
    // The text it receives is ignored, because _runTestPolish() reads the field.
    QPointer self = this;
    auto *mic = new MicInputButton(PromptField(_testField->editor()), 20, u"Speak instead of typing"_s, [self](const QString &) {
        if (self)
            detached_task::runDetached(self->_runTestPolish(), u"VoiceDictationSettingsPage._runTestPolish"_s);
    });
    mic->setObjectName(u"voiceTestMic"_s);
    head->addWidget(mic);
    body->addLayout(head);
    body->addWidget(_testField);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    _runButton = new QPushButton;
    _runButton->setObjectName(u"runPolish"_s);
    _runButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_runButton, u"primary small"_s);
    // A child of the button but in no layout, so placeSpinner() has to position it by hand. The
    // event filter installed below repeats that whenever the button changes size.
    _spinner = new ProgressSpinner(16, 2, ColorRole::textOnPrimary, _runButton);
    _spinner->hide();
    _runButton->installEventFilter(this);
    connect(_runButton, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_runTestPolish(), u"VoiceDictationSettingsPage._runTestPolish"_s);
    });
    actions->addWidget(_runButton);
    auto *clear = new QPushButton(u"Clear"_s);
    clear->setObjectName(u"clearTest"_s);
    clear->setCursor(Qt::PointingHandCursor);
    style::addClass(clear, u"text"_s);
    connect(clear, &QPushButton::clicked, this, &VoiceDictationSettingsPage::clearTest);
    actions->addWidget(clear);
    actions->addStretch(1);
    body->addLayout(actions);

    _resultPanel = new TintPanel(kGreen, 0.06, 0.55, 12);
    _resultPanel->setObjectName(u"polishResult"_s);
    auto *result = new QVBoxLayout(_resultPanel);
    result->setContentsMargins(14, 12, 14, 12);
    result->setSpacing(8);
    // The heading, the raw text and the dividing line share one widget, so sync() can hide them
    // together when there is no raw text and leave the result on its own.
    _rawBlock = new QWidget;
    auto *raw = new QVBoxLayout(_rawBlock);
    raw->setContentsMargins(0, 0, 0, 0);
    raw->setSpacing(6);
    raw->addWidget(iconHeading(AppIcon::history, AppThemeContext::colors().textTertiary, u"Raw Transcript Before:"_s));
    _rawText = label({}, u"body-sm text-secondary"_s);
    _rawText->setObjectName(u"rawTranscript"_s);
    _rawText->setWordWrap(true);
    _rawText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _rawText->setStyleSheet(u"font-style: italic;"_s);   // the text classes set the font, so italics go here too
    raw->addWidget(_rawText);
    auto *line = new QFrame;
    style::addClass(line, u"divider"_s);
    line->setFixedHeight(1);
    raw->addWidget(line);
    result->addWidget(_rawBlock);
    result->addWidget(iconHeading(AppIcon::checkCircle, kGreen, u"Rizad Orid Polished Result:"_s));
    _resultText = label({}, u"body-md"_s);
    _resultText->setObjectName(u"polishedText"_s);
    _resultText->setWordWrap(true);
    _resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->addWidget(_resultText);
    body->addWidget(_resultPanel);
    column->addWidget(frame);
}

// Waits until the service has its stored values, then fills in the two text fields that sync()
// leaves alone and refreshes the rest.
QCoro::Task<> VoiceDictationSettingsPage::load()
{
    // The page can be closed while the task is suspended, and the resumed coroutine would then
    // touch members of a destroyed object. The pointer lives in the coroutine's frame and becomes
    // null in that case, so it must be checked before any member is used.
    QPointer self = this;
    co_await VoiceSettingsService::instance().ensureLoaded();
    if (!self)
        co_return;
    const VoiceSettingsService &voice = VoiceSettingsService::instance();
    _apiKeyCtrl->setText(voice.wisprApiKey());
    _endpointCtrl->setText(voice.whisperEndpoint());
    sync();
}

// Started by the run button and by the microphone callback. It records the trimmed text, waits for
// the service and then puts the polished text both in the result panel and back in the field, so
// running it again polishes the polished text.
QCoro::Task<> VoiceDictationSettingsPage::_runTestPolish()
{
    const QString text = _testField->text().trimmed();
    // Text of nothing but spaces is empty after trimming and starts no run. The busy flag turns
    // away a second start, which matters for the microphone, as sync() disables only the run
    // button.
    if (text.isEmpty() || _polishing)
        co_return;
    QPointer self = this;
    // Set before the first co_await, while control has not yet gone back to the event loop, so no
    // other start can slip in between the check and this line.
    _polishing = true;
    // Keeps the text that was really sent, without outer spaces: "  um hello " is stored as "um
    // hello". The field itself is overwritten later, so this is the only copy left to show as the
    // transcript before.
    _rawTranscript = text;
    sync();
    const QString polished = co_await VoiceSettingsService::instance().polishTranscript(text);
    if (!self)
        co_return;   // the page closed: the result is dropped
    _polishedResult = polished;
    _polishing = false;
    _testField->setText(polished);
    sync();
}

// Resets both optionals instead of storing empty strings, because sync() decides by has_value()
// whether the result panel is shown. The settings in the service are not touched.
void VoiceDictationSettingsPage::clearTest()
{
    _testField->clear();
    _rawTranscript.reset();
    _polishedResult.reset();
    sync();
}

// Changes only how the key is displayed; the text in the field and in the service stays the same.
// The icon shows the present state and the tooltip names what a click will do: with hidden true
// the field shows password characters, the crossed eye and "Show key".
void VoiceDictationSettingsPage::setKeyHidden(bool hidden)
{
    _keyHidden = hidden;
    _apiKeyCtrl->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    _eye->setIcon(icons::icon(hidden ? AppIcon::visibilityOff : AppIcon::visibility, AppThemeContext::colors().textSecondary));
    _eye->setToolTip(hidden ? u"Show key"_s : u"Hide key"_s);
}

// Rewrites every widget it covers from the service and the test state, so it can be called at any
// time and any number of times. It needs all the build methods to have run, since the pointers are
// not checked.
void VoiceDictationSettingsPage::sync()
{
    const VoiceSettingsService &voice = VoiceSettingsService::instance();
    for (VoiceEngineCard *card : std::as_const(_engineCards))
        card->setChosen(card->property("engine").toInt() == int(voice.engine()));
    const auto set = [](QCheckBox *box, bool on) {
        // Silences the box for the length of this call, so anything connected to its signals does
        // not take the refresh for a user's choice. The two blocks below do the same for the
        // lists, and their braces end the blocker's life early.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    set(_removeFillers, voice.removeFillers());
    set(_smartPunctuation, voice.smartPunctuation());
    set(_formatPrompts, voice.formatPrompts());
    // An id or code this list does not know shows the default; the service keeps what it has.
    {
        const QSignalBlocker quiet(_model);
        // findData() compares with the id under Qt::UserRole and gives -1 when nothing matches. An
        // unknown id therefore leads to kDefaultModel, which sits at index 0, and not to
        // setCurrentIndex(-1), which would empty the box.
        const int at = _model->findData(voice.selectedModel());
        _model->setCurrentIndex(at >= 0 ? at : _model->findData(kDefaultModel));
    }
    {
        const QSignalBlocker quiet(_language);
        const int at = _language->findData(voice.languageCode());
        _language->setCurrentIndex(at >= 0 ? at : _language->findData(kDefaultLanguage));
    }

    _runButton->setEnabled(!_polishing);
    _runButton->setText(_polishing ? u"Polishing..."_s : u"Run Wispr Polish"_s);
    // The icon is taken away during a run because the spinner is drawn in its place.
    _runButton->setIcon(_polishing ? QIcon() : icons::icon(AppIcon::sparkles, Qt::white, 16));
    _spinner->setVisible(_polishing);
    // Must follow setText(), since the position is worked out from the width of the label now
    // shown.
    placeSpinner();

    _resultPanel->setVisible(_polishedResult.has_value());
    // The raw block needs a text that is both present and not empty, whereas the panel itself
    // appears for any result, even an empty string.
    const bool hasRaw = _rawTranscript && !_rawTranscript->isEmpty();
    _rawBlock->setVisible(hasRaw);
    _rawText->setText(hasRaw ? *_rawTranscript : QString());
    _resultText->setText(_polishedResult.value_or(QString()));
}

// Works from the button's present size and text, so sync() calls it after a change of label and
// eventFilter() after a change of size.
void VoiceDictationSettingsPage::placeSpinner()
{
    // In the icon's place, just before the centred label.
    const int textWidth = _runButton->fontMetrics().horizontalAdvance(_runButton->text());
    // With a button 160 wide, a label of 70 and a spinner of 16, the label starts at 45 and the
    // spinner at 45 - 16 - 8 = 21. At a width of 100 the sum gives -9, and the lower bound of 6
    // keeps the spinner inside the button.
    const int x = qMax(6, (_runButton->width() - textWidth) / 2 - _spinner->width() - 8);
    _spinner->move(x, (_runButton->height() - _spinner->height()) / 2);
}

// The button already has its new size when the resize event arrives, so placeSpinner() can measure
// it here. The event is passed on and not consumed, so the button still handles its own resize.
bool VoiceDictationSettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _runButton && event->type() == QEvent::Resize)
        placeSpinner();
    return QWidget::eventFilter(watched, event);
}

// Done at each show and not in the constructor, where the page may not have been given a parent
// yet.
void VoiceDictationSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    settings_parts::showBackArrowWhenClosable(this);
}
