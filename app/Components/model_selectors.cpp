/*
 * Two dropdown selectors are built here, one for AI models and one for video tiers, together with
 * the fixed catalogues they offer. Both share a closed box made by buildClosedView and keep only
 * an id; the entry on view is looked up from that id each time, with the first entry of the list
 * as fallback. A click builds a fresh menu, a choice goes through pick, which stores the id,
 * redraws the box through refresh and then calls the screen's callback. Setting an id from outside
 * redraws without calling back. A constructor given an id it can't place reports the entry shown
 * instead, once the event loop runs.
 */
#include "Components/model_selectors.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kFal = u" (Fal)"_s;

// Keeps the top byte as alpha, so colours must be written with it: 0xFF10B981 is opaque with red
// 0x10, green 0xB9 and blue 0x81, while 0x10B981 would be fully transparent.
QColor tint(QRgb rgb)
{
    return QColor::fromRgba(rgb);
}

// The small square behind a model's icon, tinted with the icon's colour.
class IconSquare final : public QWidget {
public:
    // 30 pixels are the 16 pixel icon plus the 7 pixel layout margin on either side (7 + 16 + 7);
    // change one and the others must follow.
    explicit IconSquare(QWidget *parent) : QWidget(parent) { setFixedSize(30, 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is read from the icon's dynamic "tint" property at each paint.
        // VideoModelTierSelector::refresh sets it; AIModelSelector does not, so its square falls
        // back to the accent colour.
        auto *icon = findChild<IconView *>();
        QColor tint = icon && icon->property("tint").isValid() ? icon->property("tint").value<QColor>()
                                                               : colorFor(ColorRole::accent);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Only the fill is faint: at 15 percent opacity the icon, painted on top in the full
        // colour, still stands out.
        p.setBrush(color_math::withOpacity(tint, 0.15));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// The closed look shared by both selectors: a tinted icon square, a first line with the name
// and a badge, a second line with the description, and a down arrow; the whole box is a button.
struct ClosedView {
    // Plain pointers without ownership: the widgets belong to the Qt parent chain that starts at
    // the selector. The name and detail labels are really ElidedLabel objects, which setElided
    // depends on.
    QToolButton *button;
    IconView *icon;
    QLabel *name;
    TintBadge *badge;
    QLabel *detail;
};

// Builds the box empty and adds it to the given layout; the caller keeps the returned pointers and
// fills them in its refresh. Every widget gets a parent here, so nothing has to be deleted by
// hand.
ClosedView buildClosedView(QWidget *owner, QVBoxLayout *into, const QString &objectName)
{
    auto *button = new QToolButton(owner);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A QToolButton takes its size hint from its own text and icon, not from the layout placed
    // inside it. With a Fixed vertical policy this minimum is what gives the two text lines their
    // room.
    button->setMinimumHeight(60);
    style::addClass(button, u"selector-closed"_s);
    auto *frame = new QFrame(button);
    style::addClass(frame, u"surface"_s);
    // The frame covers the whole button, so it and its children must let the mouse through for
    // clicks and hovering to reach the button underneath.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *frameLayout = new QVBoxLayout(button);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(frame);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto *square = new IconSquare(frame);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(7, 7, 7, 7);
    auto *icon = new IconView(AppIcon::sparkles, ColorRole::accent, 16, square);
    squareLayout->addWidget(icon);
    row->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *name = new ElidedLabel(QString(), frame);
    name->setObjectName(u"selectorName"_s);
    // As wide as the name wants, shrinking with an ellipsis; the badge follows it.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    style::addClass(name, u"body-md-medium"_s);
    auto *badge = new TintBadge(QString(), ColorRole::accent, 9, TintBadge::Look::tinted, frame);
    badge->setObjectName(u"selectorBadge"_s);
    first->addWidget(name, 0);
    first->addWidget(badge, 0);
    // The trailing stretch takes up the spare width, which keeps the badge right behind the name
    // instead of at the far edge.
    first->addStretch(1);
    auto *detail = new ElidedLabel(QString(), frame);
    detail->setObjectName(u"selectorDetail"_s);
    QFont detailFont = detail->font();
    detailFont.setPixelSize(11);
    detail->setFont(detailFont);
    style::addClass(detail, u"text-secondary"_s);
    // An explicit minimum replaces the label's own minimum hint in the layout, so a long
    // description can shrink down to 40 pixels rather than force the selector wide.
    detail->setMinimumWidth(40);
    texts->addLayout(first);
    texts->addWidget(detail);
    // The text column alone has a stretch factor, so it takes the extra width and the arrow stays
    // at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(new IconView(AppIcon::chevronDown, ColorRole::textTertiary, 18, frame));
    into->addWidget(button);
    return {button, icon, name, badge, detail};
}

// Accepts only labels that buildClosedView made. The cast is unchecked, so passing a plain QLabel
// would be undefined behaviour.
void setElided(QLabel *label, const QString &text)
{
    static_cast<ElidedLabel *>(label)->setFullText(text);
}

// An empty text hides the badge altogether; a hidden widget takes no space in the layout, so no
// blank chip is left beside the name.
void setBadgeText(TintBadge *badge, const QString &text)
{
    badge->setText(text);
    badge->setVisible(!text.isEmpty());
}

} // namespace

// Joins speed, output and description, leaving out the speed and its dot when there is none. The
// "draft" tier of the shorts list starts "Instant (2s) · 3 Hooks + Script — ", while "ltx" starts
// "720p HD — ".
QString VideoModelTierOption::detailLine() const
{
    const QString head = speedLabel ? *speedLabel + u" · "_s + outputLabel : outputLabel;
    return head + u" — "_s + description;
}

namespace model_catalogues {

// The list is built on the first call and lives until the program ends, so the reference stays
// valid; the other catalogues work the same way. Order matters: the first entry is what resolve
// shows for an id it can't find, so moving another entry to the top changes the default.
const QList<AIModelOption> &text()
{
    static const QList<AIModelOption> list = {
        {u"gemini-3.8-flash"_s, u"Google Gemini 3.8 Flash"_s, u"⚡ ULTRA FAST"_s, u"1M context, real-time viral scripts, hooks & hashtags"_s, AppIcon::sparkles},
        {u"gemini-3.7-flash-thinking"_s, u"Gemini 3.7 Flash Thinking"_s, u"🧠 DEEP REASONING"_s, u"Chain-of-thought analysis for viral retention psychology & pacing"_s, AppIcon::build},
        {u"gemini-3.5-pro"_s, u"Google Gemini 3.5 Pro"_s, u"💎 2M CONTEXT"_s, u"Flagship multimodal reasoning for long-form scripts & brand voices"_s, AppIcon::star},
        {u"claude-3.7-sonnet"_s, u"Anthropic Claude 3.7 Sonnet"_s, u"✍️ MASTER COPY"_s, u"State-of-the-art creative storytelling, voice nuances & punchy copy"_s, AppIcon::edit},
        {u"claude-3.5-haiku"_s, u"Anthropic Claude 3.5 Haiku"_s, u"⚡ FAST HOOKS"_s, u"Sub-second response time for viral short hooks & captions"_s, AppIcon::magicWand},
        {u"gpt-4o"_s, u"OpenAI GPT-4o"_s, u"OPENAI"_s, u"Flagship omnimodal intelligence for complex video formats"_s, AppIcon::user},
        {u"gpt-4o-mini"_s, u"OpenAI GPT-4o Mini"_s, u"⚡ BUDGET AI"_s, u"Fast, cost-effective ideation for multiple script variants"_s, AppIcon::lightbulb},
        {u"o3-mini"_s, u"OpenAI o3-mini"_s, u"📐 STRUCTURED"_s, u"High-speed reasoning model for technical & factual scripts"_s, AppIcon::diagnostics},
        {u"deepseek-r1"_s, u"DeepSeek-R1 (Reasoning)"_s, u"🧬 OPEN REASONING"_s, u"Open reasoning champion with deep step-by-step thinking"_s, AppIcon::explore},
        {u"deepseek-v3"_s, u"DeepSeek-V3 (671B MoE)"_s, u"⚡ 671B MoE"_s, u"Unbeatable price-to-performance for bulk content ideation"_s, AppIcon::business},
        {u"mistral-large-2"_s, u"Mistral Large 2"_s, u"🌍 MULTILINGUAL"_s, u"European multilingual powerhouse for international creator scripts"_s, AppIcon::globe},
        {u"llama-3.3-70b"_s, u"Meta Llama 3.3 70B"_s, u"🦙 OPEN WEIGHTS"_s, u"Flagship open weights model for versatile script adaptations"_s, AppIcon::forum},
    };
    return list;
}

const QList<AIModelOption> &image()
{
    // In each row the first string is the id that is stored and handed to callbacks, and the rest
    // is for display. Names can be reworded freely, but a changed id makes a stored choice fall
    // back to the first row.
    static const QList<AIModelOption> list = {
        {u"flux-schnell"_s, u"FLUX.1 Schnell"_s + kFal, u"⚡ FAST PREVIEW"_s, u"12B distilled transformer, 4 steps, ultra-low cost fast generation"_s, AppIcon::sparkles},
        {u"sd-3.5-turbo"_s, u"Stable Diffusion 3.5 Turbo"_s, u"⚡ SD TURBO"_s, u"4-step distilled high-detail render with high prompt adherence"_s, AppIcon::magicWand},
        {u"flux-dev"_s, u"FLUX.1 Dev"_s + kFal, u"🎨 PHOTOREALISM"_s, u"Studio-grade photorealism, fine details, complex anatomy & lighting"_s, AppIcon::camera},
        {u"nano-banana-2"_s, u"Nano Banana 2 (Gemini 3.1 Flash)"_s, u"🍌 NANO BANANA 2"_s, u"Google DeepMind multimodal diffusion with high-speed creative synthesis"_s, AppIcon::diagnostics},
        {u"seed-dream-4"_s, u"Seed Dream 4.0 (ByteDance)"_s, u"🌱 SEED DREAM 4.0"_s, u"ByteDance high-fidelity multi-subject diffusion with rich aesthetic styling"_s, AppIcon::heart},
        {u"sd-3.5-large"_s, u"Stable Diffusion 3.5 Large"_s, u"STABILITY AI"_s, u"8B MMDiT architecture with rich color grading and 3D stylization"_s, AppIcon::build},
        {u"recraft-v3"_s, u"Recraft V3"_s + kFal, u"📐 DESIGN LEADER"_s, u"Ranked #1 for brand design, vector icons, SVG & typography"_s, AppIcon::edit},
        {u"flux-pro"_s, u"FLUX 1.1 Pro"_s + kFal, u"💎 PRO MASTER"_s, u"State-of-the-art cinematic resolution, crisp textures & typography"_s, AppIcon::star},
        {u"ideogram-2-turbo"_s, u"Ideogram v2 Turbo"_s, u"⚡ FAST TYPE"_s, u"Accelerated typographic banner rendering with clean fonts"_s, AppIcon::hashTag},
        {u"nano-banana-2-pro"_s, u"Nano Banana 2 Pro (Gemini 3 Pro)"_s, u"🍌 NANO BANANA 2 PRO"_s, u"Google DeepMind flagship studio render with deep reasoning prompts"_s, AppIcon::user},
        {u"seed-dream-5-pro"_s, u"Seed Dream 5.0 Pro (ByteDance)"_s, u"🌱 SEED DREAM 5.0 PRO"_s, u"ByteDance flagship multi-reference studio render with cinematic realism"_s, AppIcon::video},
        {u"flux-pro-ultra"_s, u"FLUX 1.1 Pro Ultra"_s, u"📸 4K RAW"_s, u"Highest 2K/4K raw camera render with extended aspect ratios"_s, AppIcon::camera},
        {u"recraft-v3-vector"_s, u"Recraft V3 Vector (SVG)"_s, u"🖌️ VECTOR & SVG"_s, u"Production-ready infinite resolution SVG vectors and clean icons"_s, AppIcon::image},
        {u"ideogram-2"_s, u"Ideogram v2 Studio"_s, u"🔤 TYPOGRAPHY SOTA"_s, u"Industry benchmark for flawless embedded text, signs & merchandise"_s, AppIcon::edit},
    };
    return list;
}

const QList<AIModelOption> &outpainting()
{
    static const QList<AIModelOption> list = {
        {u"flux-fill-dev"_s, u"FLUX.1 Fill Dev"_s + kFal, u"🎨 STUDIO OUTPAINT"_s, u"Studio canvas extension with seamless texture and scene continuation"_s, AppIcon::image},
        {u"flux-fill-pro"_s, u"FLUX.1 Fill Pro"_s, u"💎 MASTER FILL"_s, u"Highest-resolution border expansion for architectural and landscape shots"_s, AppIcon::playScreen},
        {u"sd-3.5-outpaint"_s, u"Stability AI Outpaint SD 3.5"_s, u"STABILITY AI"_s, u"Maintains precise artistic styling and environmental lighting"_s, AppIcon::sparkles},
        {u"imagen-3-outpaint"_s, u"Google Imagen 3 Outpainting"_s, u"GOOGLE AI"_s, u"Natural contextual outpainting using DeepMind visual synthesis"_s, AppIcon::explore},
    };
    return list;
}

const QList<AIModelOption> &backgroundRemoval()
{
    static const QList<AIModelOption> list = {
        {u"birefnet"_s, u"BiRefNet v2 Ultra"_s + kFal, u"✂️ HIGH PRECISION"_s, u"Bilateral reference network: micro hair, translucent glass & fur"_s, AppIcon::edit},
        {u"stability"_s, u"Stability AI Remove Background"_s, u"STUDIO"_s, u"Commercial studio segmentation for e-commerce products & apparel"_s, AppIcon::image},
        {u"rmbg-2.0"_s, u"RMBG 2.0 (BRIA AI)"_s, u"🏢 ENTERPRISE"_s, u"Commercially licensed training data with sharp border matting"_s, AppIcon::verified},
        {u"depthlab"_s, u"Apple DepthLab Matting"_s, u"🎯 SOFT GRADIENT"_s, u"Neural depth edge gradient & natural alpha transparency"_s, AppIcon::sparkles},
        {u"rembg-u2net"_s, u"Rembg U2Net HD"_s, u"⚡ ULTRA FAST"_s, u"Lightweight high-speed segmentation for high-volume batches"_s, AppIcon::search},
    };
    return list;
}

// Each tier here has a speed label, so its detail line has three parts. The id "draft" is a real
// entry in this list although olderTierIds also maps it elsewhere; resolveTier tries the exact
// match first to keep the two apart.
const QList<VideoModelTierOption> &shortsFactory()
{
    static const QList<VideoModelTierOption> list = {
        {u"draft"_s, u"⚡ Fast Concept (Gemini 3.8 Flash)"_s, u"Instant multi-hook generation and rapid script blueprint in ~2 seconds."_s, u"Instant (2s)"_s, u"3 Hooks + Script"_s, u"EFFICIENT"_s, tint(0xFF10B981), AppIcon::sparkles},
        {u"reasoning"_s, u"🧠 Deep Retention (Gemini 3.7 Flash Thinking)"_s, u"Step-by-step thinking for viral hooks, retention psychology, and pacing."_s, u"Deep Analysis (~4s)"_s, u"Hooks + Retention Matrix"_s, u"DEEP THINKING"_s, tint(0xFF06B6D4), AppIcon::build},
        {u"pro"_s, u"🎬 Cinematic Pro (Gemini 3.5 Pro + Veo Direction)"_s, u"Deep retention analysis, shot-by-shot b-roll direction, and viral packaging."_s, u"Deep Synthesis (~6s)"_s, u"Full Production Suite"_s, u"MAX RETENTION"_s, tint(0xFF8B5CF6), AppIcon::star},
        {u"sonnet"_s, u"✍️ Master Copy (Claude 3.7 Sonnet)"_s, u"State-of-the-art storytelling, natural emotional nuance & persuasive hooks."_s, u"Creative Flow (~5s)"_s, u"High-Converting Copy"_s, u"MASTER COPY"_s, tint(0xFFD97706), AppIcon::edit},
        {u"gpt4o"_s, u"🧠 Omnimodal Suite (OpenAI GPT-4o)"_s, u"Flagship omnimodal intelligence for multi-platform script variations."_s, u"Flagship (~5s)"_s, u"Multi-Platform Formats"_s, u"OPENAI"_s, tint(0xFF10B981), AppIcon::user},
        {u"deepseek"_s, u"🧬 Viral Logic (DeepSeek-R1)"_s, u"Open reasoning champion with deep cognitive chain-of-thought analysis."_s, u"Chain-of-Thought (~6s)"_s, u"Deep Logic Outlines"_s, u"OPEN REASONING"_s, tint(0xFF6366F1), AppIcon::explore},
    };
    return list;
}

// No tier here has a speed label, so the detail line begins with the output size. The replacement
// ids in olderTierIds all point into this list; renaming one of them here means changing that map
// too.
const QList<VideoModelTierOption> &faceless()
{
    static const QList<VideoModelTierOption> list = {
        {u"ltx"_s, u"⚡ LTX Video"_s + kFal, u"Ultra-fast open DiT for rapid creator storyboards & concept validation."_s, std::nullopt, u"720p HD"_s, u"BUDGET"_s, tint(0xFF10B981), AppIcon::sparkles},
        {u"minimax"_s, u"🎭 MiniMax Hailuo 01"_s, u"Nuanced facial expressions, acting subtleties & emotional dialogue."_s, std::nullopt, u"720p / 1080p"_s, u"CHARACTER AI"_s, tint(0xFFF59E0B), AppIcon::user},
        {u"hunyuan"_s, u"🌐 Tencent Hunyuan Video"_s, u"13B dual-stream diffusion, vast landscapes & spatial architectures."_s, std::nullopt, u"1080p HD"_s, u"HUNYUAN"_s, tint(0xFF06B6D4), AppIcon::globe},
        {u"kling-1.6"_s, u"🏃 Fal Kling 1.6 Standard"_s, u"High-motion action sequences with rigorous camera angle adherence."_s, std::nullopt, u"720p HD"_s, u"MOTION"_s, tint(0xFFEC4899), AppIcon::explore},
        {u"wan-2.1"_s, u"Fal Wan 2.1 (Cinematic 14B)"_s, u"14B spatio-temporal DiT, fluid physical motion, 1080p open weights."_s, std::nullopt, u"1080p HD"_s, u"1080P DIT"_s, tint(0xFF10B981), AppIcon::video},
        {u"seedance-2.0"_s, u"🎵 Seedance 2.0 (Native Audio)"_s, u"ByteDance video with synchronized native sound effects & ambient audio."_s, std::nullopt, u"720p HD"_s, u"NATIVE AUDIO"_s, tint(0xFF8B5CF6), AppIcon::musicNote},
        {u"luma"_s, u"🌌 Luma Dream Machine 1.6"_s, u"Hyper-realistic 3D camera sweeps, surreal shifts & continuous pans."_s, std::nullopt, u"1080p HD"_s, u"3D CAMERA"_s, tint(0xFFA855F7), AppIcon::camera},
        {u"seedance-2.5-pro"_s, u"🎵 Seedance 2.5 Pro (Native Audio)"_s, u"ByteDance flagship with photorealistic lip sync & integrated audio."_s, std::nullopt, u"1080p Full HD"_s, u"PRO AUDIO"_s, tint(0xFF8B5CF6), AppIcon::mic},
        {u"kling-pro"_s, u"💎 Fal Kling Pro (1080p Studio)"_s, u"1080p full HD dynamic human choreography, dance & action physics."_s, std::nullopt, u"1080p Full HD"_s, u"PRO MASTER"_s, tint(0xFFEC4899), AppIcon::star},
        {u"veo-3.1"_s, u"🎬 Google Veo 3.1 Studio (4K)"_s, u"Google DeepMind flagship 4K video render with cinematic lighting."_s, std::nullopt, u"4K Ultra HD"_s, u"STUDIO 4K"_s, tint(0xFF6366F1), AppIcon::playScreen},
    };
    return list;
}

// Compares ids exactly, including case, and takes the first match. The result refers into the
// given list, so that list must outlive it and stay unchanged while the reference is in use.
const AIModelOption &resolve(const QList<AIModelOption> &options, const QString &selectedId)
{
    for (const AIModelOption &option : options) {
        if (option.id == selectedId)
            return option;
    }
    // Covers an empty id as well as an unknown one. The list must hold at least one entry, since
    // first() on an empty list is not allowed.
    return options.first();
}

namespace {
// Unlike resolve, this reports a miss as null, which lets resolveTier try its other rules before
// settling for the first tier. The pointer is into the given list.
const VideoModelTierOption *findTier(const QList<VideoModelTierOption> &tiers, const QString &id)
{
    for (const VideoModelTierOption &tier : tiers) {
        if (tier.id == id)
            return &tier;
    }
    return nullptr;
}

// Whether an id means something to the tier selector (its own, "auto" or an older id).
bool knownTierId(const QList<VideoModelTierOption> &tiers, const QString &id);

// Maps an earlier id to its present one. Ids are looked up here only after the exact search has
// failed, so an entry never overrides a tier that really has that id.
const QHash<QString, QString> &olderTierIds()
{
    static const QHash<QString, QString> map = {
        {u"draft"_s, u"wan-2.1"_s},         {u"cinematic"_s, u"veo-3.1"_s},
        {u"kling-2.1"_s, u"kling-pro"_s},   {u"kling"_s, u"kling-1.6"_s},
        {u"seedance"_s, u"seedance-2.0"_s}, {u"seedance-pro"_s, u"seedance-2.5-pro"_s},
    };
    return map;
}

// True means the id is understood, not that a tier carries it: "auto" passes though no catalogue
// lists it. The selector's constructor uses this to decide whether the screen must be told about a
// replacement.
bool knownTierId(const QList<VideoModelTierOption> &tiers, const QString &id)
{
    return findTier(tiers, id) || id == u"auto" || olderTierIds().contains(id);
}
} // namespace

// Tries the rules in a fixed order: no id gives the first tier, then an exact match, then "auto"
// as the first tier, then the older ids, and at last the first tier again. With the faceless list
// "kling" is not found exactly, maps to "kling-1.6" and returns that tier. The list must not be
// empty.
const VideoModelTierOption &resolveTier(const QList<VideoModelTierOption> &tiers, const std::optional<QString> &selectedId)
{
    if (!selectedId)
        return tiers.first();
    // This has to come before the older ids: in the shorts list "draft" is a tier of its own,
    // whereas in the faceless list the same id leads to "wan-2.1".
    if (const auto *exact = findTier(tiers, *selectedId))
        return *exact;
    if (*selectedId == u"auto")
        return tiers.first();
    const auto older = olderTierIds().constFind(*selectedId);
    if (older != olderTierIds().constEnd()) {
        // The map is shared by all tier lists, so the replacement may be absent from this one.
        // "cinematic" maps to "veo-3.1", which the shorts list lacks, and the search then ends at
        // its first tier.
        if (const auto *mapped = findTier(tiers, *older))
            return *mapped;
    }
    return tiers.first();
}

bool isKnownTierId(const QList<VideoModelTierOption> &tiers, const QString &id)
{
    return knownTierId(tiers, id);
}

} // namespace model_catalogues

// --- AIModelSelector ------------------------------------------------------------------------

AIModelSelector::AIModelSelector(QString selectedModelId, std::function<void(QString)> onChanged,
                                 QList<AIModelOption> options, QWidget *parent)
    : QWidget(parent), _selectedModelId(std::move(selectedModelId)), _onChanged(std::move(onChanged)),
      _options(std::move(options))
{
    // shownOption falls back to the first entry, so an empty list can't be shown. The check reads
    // the member because the parameter has already been moved from.
    Q_ASSERT(!_options.isEmpty());
    setObjectName(u"aiModelSelector"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const ClosedView view = buildClosedView(this, layout, u"modelDropdown"_s);
    _button = view.button;
    _icon = view.icon;
    _name = view.name;
    _badge = view.badge;
    _description = view.detail;
    connect(_button, &QToolButton::clicked, this, [this] {
        // A new menu for each click picks up the current choice and theme colours, so no old check
        // marks need clearing.
        QMenu *menu = buildMenu();
        menu->setMinimumWidth(_button->width());
        // Opens 4 pixels below the box's lower edge, at least as wide as the box. popup returns at
        // once; the choice arrives later through the action's signal.
        menu->popup(_button->mapToGlobal(QPoint(0, _button->height() + 4)));
    });
    // Must follow the assignments above, as refresh writes through all of these widget pointers.
    refresh();
    // An id the catalogue does not hold: the screen learns which entry the user sees.
    const QString shown = shownOption().id;
    // They differ only when the id is missing from the list, an empty id included. In the text
    // catalogue an unknown id shows "gemini-3.8-flash", and that is the id reported.
    if (shown != _selectedModelId) {
        QPointer self = this;
        // Queued so that the callback runs from the event loop, after the constructor has returned
        // and the caller holds its pointer. The id is compared again then, because the screen may
        // have set the shown one in the meantime, which makes the report needless.
        QMetaObject::invokeMethod(this, [self, shown] {
            if (self && self->_onChanged && self->_selectedModelId != shown)
                self->_onChanged(shown);
        }, Qt::QueuedConnection);
    }
}

// Pairs the selector with its catalogue, as the three factories below do. The parent owns the
// result; without a parent the caller does. Copying the list is cheap because QList shares its
// data until written to.
AIModelSelector *AIModelSelector::text(QString id, std::function<void(QString)> onChanged, QWidget *parent)
{
    return new AIModelSelector(std::move(id), std::move(onChanged), model_catalogues::text(), parent);
}
AIModelSelector *AIModelSelector::image(QString id, std::function<void(QString)> onChanged, QWidget *parent)
{
    return new AIModelSelector(std::move(id), std::move(onChanged), model_catalogues::image(), parent);
}
AIModelSelector *AIModelSelector::outpainting(QString id, std::function<void(QString)> onChanged, QWidget *parent)
{
    return new AIModelSelector(std::move(id), std::move(onChanged), model_catalogues::outpainting(), parent);
}
AIModelSelector *AIModelSelector::backgroundRemoval(QString id, std::function<void(QString)> onChanged, QWidget *parent)
{
    return new AIModelSelector(std::move(id), std::move(onChanged), model_catalogues::backgroundRemoval(), parent);
}

// The entry the user sees, which can differ from _selectedModelId when that id is unknown. The
// reference points into _options.
const AIModelOption &AIModelSelector::shownOption() const
{
    return model_catalogues::resolve(_options, _selectedModelId);
}

// Does not call _onChanged, so a screen can set the id from inside its own callback without
// starting a loop. An unknown id is stored as given while the first entry is displayed, and no
// report follows as it would from the constructor.
void AIModelSelector::setSelectedModelId(const QString &id)
{
    _selectedModelId = id;
    refresh();
}

// The user's choice, as opposed to setSelectedModelId, which is the screen's. Choosing the entry
// that is already shown still calls back, since the ids are not compared.
void AIModelSelector::pick(const QString &id)
{
    if (id.isEmpty())
        return;
    // The picked entry shows at once, whether or not the screen rebuilds the selector.
    setSelectedModelId(id);
    // Comes last so the callback finds the selector already updated. The test is needed because
    // calling an empty std::function throws.
    if (_onChanged)
        _onChanged(id);
}

// Makes the menu but does not open it; the click handler sets its width and position.
QMenu *AIModelSelector::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"modelMenu"_s);
    // The menu is a child of the selector, so without this each click would leave another closed
    // menu behind until the selector itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Taken from the shown entry rather than the stored id, so that the fallback entry is marked
    // when the stored id is unknown.
    const QString shown = shownOption().id;
    const AppColors c = AppThemeContext::colors(this);
    for (const AIModelOption &option : std::as_const(_options)) {
        // Menu texts treat a single ampersand as a shortcut mark and would swallow it, so each is
        // doubled: "hooks & hashtags" is passed as "hooks && hashtags" and appears with one. The
        // line break puts the description under the name and badge.
        QAction *action = menu->addAction(icons::icon(option.icon, option.id == shown ? c.accent : c.textTertiary, 16),
                                          QString(option.name + u"   "_s + option.badge + u"\n"_s + option.description).replace(u'&', u"&&"_s));
        action->setData(option.id);
        action->setCheckable(true);
        action->setChecked(option.id == shown);
        // The id is copied into the lambda, so it doesn't depend on the loop's reference.
        // triggered fires on the user's action and not on the setChecked call above, so building
        // the menu picks nothing.
        connect(action, &QAction::triggered, this, [this, id = option.id] { pick(id); });
    }
    return menu;
}

// Copies the shown entry into the closed box and must run after each change of the id. It sets no
// tint, so icon square and badge keep the accent colour they were built with.
void AIModelSelector::refresh()
{
    const AIModelOption &option = shownOption();
    _icon->setIcon(option.icon);
    setElided(_name, option.name);
    setBadgeText(_badge, option.badge);
    setElided(_description, option.description);
    // The button has no text of its own, only child labels, so a screen reader needs the name
    // given here.
    _button->setAccessibleName(option.name);
}

// --- VideoModelTierSelector -----------------------------------------------------------------

VideoModelTierSelector::VideoModelTierSelector(std::optional<QString> selectedTierId,
                                               std::function<void(QString)> onChanged,
                                               QList<VideoModelTierOption> tiers, QString title, QWidget *parent)
    : QWidget(parent), _selectedTierId(std::move(selectedTierId)), _onChanged(std::move(onChanged)),
      _tiers(std::move(tiers)), _title(std::move(title))
{
    // Needed for the same reason as in AIModelSelector: resolveTier ends at the first tier.
    Q_ASSERT(!_tiers.isEmpty());
    setObjectName(u"videoModelTierSelector"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *titleLabel = new QLabel(_title, this);
    titleLabel->setObjectName(u"tierTitle"_s);
    style::addClass(titleLabel, u"title-sm"_s);
    // The stretch on the title pushes the tag and its icon to the right edge.
    header->addWidget(titleLabel, 1);
    // A tag saying what the box below is, drawn without a button's frame: it takes no clicks.
    header->addWidget(new IconView(AppIcon::tune, ColorRole::textTertiary, 14, this));
    auto *pill = new QLabel(u"Dropdown Engine"_s, this);
    pill->setObjectName(u"engineTag"_s);
    style::addClass(pill, u"caption-medium"_s);
    style::addClass(pill, u"text-secondary"_s);
    header->addWidget(pill);
    layout->addLayout(header);
    const ClosedView view = buildClosedView(this, layout, u"tierDropdown"_s);
    _button = view.button;
    _icon = view.icon;
    _label = view.name;
    _badge = view.badge;
    _detail = view.detail;
    connect(_button, &QToolButton::clicked, this, [this] {
        QMenu *menu = buildMenu();
        menu->setMinimumWidth(_button->width());
        menu->popup(_button->mapToGlobal(QPoint(0, _button->height() + 4)));
    });
    refresh();
    // A given id that means nothing here: the screen learns which tier the user sees.
    if (_selectedTierId && !_selectedTierId->isEmpty() && !model_catalogues::isKnownTierId(_tiers, *_selectedTierId)) {
        // No id, an empty one, "auto" and older ids are left unreported, as they count as valid
        // ways to ask for a tier; only a foreign id gets here. The call is queued so that it comes
        // after construction.
        QPointer self = this;
        const QString shown = shownTier().id;
        QMetaObject::invokeMethod(this, [self, shown] {
            if (self && self->_onChanged && self->_selectedTierId != shown)
                self->_onChanged(shown);
        }, Qt::QueuedConnection);
    }
}

// Fixes the tier list and the heading together, as faceless does below; both hand ownership to the
// parent.
VideoModelTierSelector *VideoModelTierSelector::shortsFactory(std::optional<QString> id,
                                                              std::function<void(QString)> onChanged, QWidget *parent)
{
    return new VideoModelTierSelector(std::move(id), std::move(onChanged), model_catalogues::shortsFactory(),
                                      u"Creative Synthesis Engine"_s, parent);
}

VideoModelTierSelector *VideoModelTierSelector::faceless(std::optional<QString> id,
                                                         std::function<void(QString)> onChanged, QWidget *parent)
{
    return new VideoModelTierSelector(std::move(id), std::move(onChanged), model_catalogues::faceless(),
                                      u"AI Video Engine & Quality"_s, parent);
}

const VideoModelTierOption &VideoModelTierSelector::shownTier() const
{
    return model_catalogues::resolveTier(_tiers, _selectedTierId);
}

// An absent id shows the first tier. Like its counterpart in AIModelSelector this stays silent, so
// the screen may call it from the callback.
void VideoModelTierSelector::setSelectedTierId(const std::optional<QString> &id)
{
    _selectedTierId = id;
    refresh();
}

// The stored id becomes that of a real tier, even if an alias stood there before: with "kling"
// stored, picking the marked entry stores and reports "kling-1.6".
void VideoModelTierSelector::pick(const QString &id)
{
    if (id.isEmpty())
        return;
    setSelectedTierId(id);
    if (_onChanged)
        _onChanged(id);
}

// Follows AIModelSelector::buildMenu in lifetime, ampersand doubling and copied ids, but marks the
// shown tier with that tier's own colour instead of the accent.
QMenu *VideoModelTierSelector::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"tierMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Resolved first, so "auto" or an older id marks the tier it stands for.
    const QString shown = shownTier().id;
    const AppColors c = AppThemeContext::colors(this);
    for (const VideoModelTierOption &tier : std::as_const(_tiers)) {
        QAction *action = menu->addAction(icons::icon(tier.icon, tier.id == shown ? tier.color : c.textTertiary, 16),
                                          QString(tier.label + u"   "_s + tier.badge + u"\n"_s + tier.detailLine()).replace(u'&', u"&&"_s));
        action->setData(tier.id);
        action->setCheckable(true);
        action->setChecked(tier.id == shown);
        // The tier's own icon takes the check's place, so the shown entry is marked by weight too.
        QFont font = menu->font();
        font.setBold(tier.id == shown);
        action->setFont(font);
        connect(action, &QAction::triggered, this, [this, id = tier.id] { pick(id); });
    }
    return menu;
}

// Besides the texts, the tier's colour has to reach three places: the icon, the square behind it
// and the badge. Leaving one out would keep the previous tier's colour there after a change.
void VideoModelTierSelector::refresh()
{
    const VideoModelTierOption &tier = shownTier();
    _icon->setIcon(tier.icon);
    _icon->setFixedColor(tier.color);
    // This is how the colour gets to IconSquare::paintEvent; the property name must be the same in
    // both places.
    _icon->setProperty("tint", tier.color);
    // Setting a dynamic property on the icon doesn't repaint its parent, so the square is asked to
    // redraw with the new colour.
    if (_icon->parentWidget())
        _icon->parentWidget()->update();
    setElided(_label, tier.label);
    _badge->setColor(tier.color);
    setBadgeText(_badge, tier.badge);
    setElided(_detail, tier.detailLine());
    _button->setAccessibleName(tier.label);
}
