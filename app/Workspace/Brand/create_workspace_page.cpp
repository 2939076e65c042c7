/*
 * Builds the form that creates a workspace and, after a successful save, stores the cadences of
 * the chosen starter template. Presets, tone chips, account tiles and coroutines change a few
 * shared members (preset, tone, selection, connection sources, loading and saving flags) and then
 * call sync(), which redraws the widgets from them. The text fields are the exception: their
 * content lives in the inputs and is read when the request is built. Coroutines hold a QPointer to
 * the page and test it after waiting, because the page can be closed while a request runs.
 */
#include "Workspace/Brand/create_workspace_page.h"

#include "Models/workspace.h"
#include "Models/workspace_template_preset.h"
#include "Services/Api/api_service.h"
#include "Services/Api/recurring_template_service.h"
#include "Services/Api/supabase_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/accent_ink.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "animations.h"

#include "UI/icon_view.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

// The active preset's note: its accent over the ground of the theme that paints it.
class CreateWorkspacePresetBanner final : public QFrame {
public:
    // The colours are looked up again at each paint, so a theme change needs no stored state here,
    // just a repaint. The overload is spelled out because QWidget::update has several and connect
    // needs one exact function.
    CreateWorkspacePresetBanner()
    {
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }
    void setAccent(const QColor &accent)
    {
        _accent = accent;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(_accent, 0.5), 1));
        p.setBrush(color_math::blendOver(withOpacity(_accent, 0.12), c.background));
        // Half a pixel of inset centres the 1-pixel pen inside the widget's edge; without it the
        // outer half of the border would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QColor _accent;
};

// The card size also fixes how the card's texts are cut, and the row height sets the height of the
// scrolling strip, so a change here reaches PresetCard and buildPresets() alike.
constexpr int kPresetRowHeight = 120;
constexpr int kPresetCardWidth = 155;
constexpr int kSideBySideFrom = 960;
constexpr int kCreateColumnGap = 32;
// Stands in for a workspace name as the source of a LinkedIn connection that the status request
// reported, so the tile reads: ✓ Connected in "Linked Social Account".
const QString kLinkedSocialAccount = u"Linked Social Account"_s;

QLabel *sectionLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    style::addClass(label, u"label-md"_s);
    return label;
}

QLabel *bodyText(const QString &text, const QString &classes = u"body-sm"_s)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    style::addClass(label, classes);
    return label;
}

// The switch has no default, which lets a compiler with switch warnings point out an enumerator
// added later. The return after it covers a value outside the listed ones.
AppIcon iconOf(PresetIcon icon)
{
    switch (icon) {
    case PresetIcon::sparkles: return AppIcon::sparkles;
    case PresetIcon::user: return AppIcon::user;
    case PresetIcon::build: return AppIcon::build;
    case PresetIcon::camera: return AppIcon::camera;
    case PresetIcon::briefcase: return AppIcon::briefcase;
    case PresetIcon::send: return AppIcon::send;
    }
    return AppIcon::sparkles;
}

// The text in at most `lines` lines of the width, the last one ending in an ellipsis when cut.
QString fitLines(const QString &text, const QFontMetrics &metrics, int width, int lines)
{
    // Splitting on spaces with empty parts skipped folds runs of spaces into one and drops them at
    // both ends. Empty text leaves no words, so the result is a single empty line.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    QString line;
    int i = 0;
    for (; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + u' ' + words[i];
        // A word is taken into an empty line even when it is wider than the limit, so an overlong
        // first word cannot produce an empty line before it.
        if (metrics.horizontalAdvance(candidate) <= width || line.isEmpty()) {
            line = candidate;
            continue;
        }
        out << line;
        line = words[i];
        // Stops once just the last line is left to fill, with i still on the word that starts it.
        // With two lines and "Weekly tips for founders", if "Weekly tips" fits and "Weekly tips
        // for" does not, the first line is stored and i stays at 2, on "for".
        if (out.size() == lines - 1)
            break;
    }
    // Puts all remaining words on the last line, starting again from word i, so that elidedText
    // sees the full rest and adds an ellipsis only if it is too wide. In the example above the
    // line becomes "for founders". When the loop ran out of words instead, line already holds the
    // final words.
    if (i < words.size() && out.size() == lines - 1)
        line = words.mid(i).join(u' ');
    out << metrics.elidedText(line, Qt::ElideRight, width);
    return out.join(u'\n');
}

// The text a failure shows, as a sentence.
QString cleanError(const std::exception_ptr &error)
{
    return error_text::sentence(error);
}

} // namespace

// --- selection -------------------------------------------------------------------------------

void CreateWorkspacePage::AccountSelection::set(const QString &platform, bool value)
{
    // The platform enters the order list on its first call only; later calls just overwrite its
    // value. That keeps one entry per platform, in the order in which they were first set.
    if (!on.contains(platform))
        order << platform;
    on.insert(platform, value);
}

QJsonObject CreateWorkspacePage::AccountSelection::toJson(const QHash<QString, QString> &connections) const
{
    // A ticked platform is chosen for the workspace, but connected only where a sign-in (or
    // another of the user's workspaces) already connected it; otherwise its own sign-in will.
    QJsonObject json;
    // Every platform ever set gets a key, so an unticked one is sent as false and not left out.
    // With LinkedIn and YouTube both ticked but a source known for LinkedIn alone, the result
    // holds true for linkedin and false for youtube.
    for (const QString &platform : order)
        json.insert(platform, on.value(platform, false) && connections.contains(platform));
    return json;
}

// --- preset card -----------------------------------------------------------------------------

PresetCard::PresetCard(QString title, QString description, AppIcon icon, QColor colour, QWidget *parent)
    : QWidget(parent)
    , _title(std::move(title))
    , _colour(std::move(colour))
{
    setObjectName(u"presetCard"_s);
    setAccessibleName(_title);
    setCursor(Qt::PointingHandCursor);
    // The size is fixed because the texts below are cut once, here in the constructor, for this
    // width; a card that could grow or shrink would keep the old cut.
    setFixedSize(kPresetCardWidth, kPresetRowHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 12, 12);
    layout->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *iconView = new IconView(icon, ColorRole::textPrimary, 22, this);
    iconView->setFixedColor(_colour);
    top->addWidget(iconView);
    top->addStretch(1);
    _check = new IconView(AppIcon::checkCircle, ColorRole::textPrimary, 18, this);
    static_cast<IconView *>(_check)->setFixedColor(_colour);
    _check->setObjectName(u"presetCheck"_s);
    _check->hide();
    top->addWidget(_check);
    layout->addLayout(top);

    // One line of name and two of description at most, cut with an ellipsis.
    const int textWidth = kPresetCardWidth - 14 - 12;
    // The horizontal margins 14 and 12 set above leave 155 - 14 - 12 = 129 pixels for text.
    // Changing the margins means changing that sum as well, or the name and description are cut
    // for the wrong width.
    auto *name = new QLabel(this);
    name->setObjectName(u"presetName"_s);
    name->setTextFormat(Qt::PlainText);
    style::addClass(name, u"body-sm-medium"_s);
    // Applies the style class's font before it is measured. Without it fontMetrics() could still
    // describe the default font, and the text would be cut too early or too late.
    name->ensurePolished();
    name->setText(name->fontMetrics().elidedText(_title, Qt::ElideRight, textWidth));
    name->setToolTip(_title);
    layout->addWidget(name);
    auto *text = new QLabel(this);
    text->setObjectName(u"presetDescription"_s);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    style::addClass(text, u"caption"_s);
    text->ensurePolished();
    text->setText(fitLines(description, text->fontMetrics(), textWidth, 2));
    // The tooltip carries the uncut description, since the label itself keeps only the two fitted
    // lines.
    text->setToolTip(description);
    layout->addWidget(text, 1);
}

void PresetCard::setSelected(bool selected)
{
    _selected = selected;
    _check->setVisible(selected);
    update();
}

void PresetCard::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset leaves room for the thicker selected border: half of its 1.6-pixel pen,
    // 0.8, lies outside the path and still falls inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(_selected ? _colour : c.cardBorder, _selected ? 1.6 : 1.0));
    p.setBrush(_selected ? color_math::blendOver(withOpacity(_colour, 0.14), c.card) : c.card);
    p.drawRoundedRect(r, 16, 16);
}

// The base class would ignore the press and let it travel on to the parent widgets; accepting it
// keeps the press with the card.
void PresetCard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void PresetCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts on release, with the left button and the pointer still over the card, so
    // pressing and then dragging off the card cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// --- platform tile ---------------------------------------------------------------------------

PlatformTile::PlatformTile(const CreateWorkspacePage::PlatformInfo &platform, QWidget *parent)
    : QWidget(parent)
    , _platform(platform)
{
    setObjectName(u"platformTile:"_s + platform.id);
    setAccessibleName(platform.label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);
    auto *iconView = new IconView(platform.icon, ColorRole::textPrimary, 22, this);
    iconView->setFixedColor(platform.colour);
    row->addWidget(iconView);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(platform.label, this);
    title->setTextFormat(Qt::PlainText);
    style::addClass(title, u"body-md-medium"_s);
    texts->addWidget(title);
    _subtitle = new QLabel(this);
    _subtitle->setObjectName(u"platformSubtitle"_s);
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setWordWrap(true);
    style::addClass(_subtitle, u"caption"_s);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);

    _check = new QCheckBox(this);
    _check->setObjectName(u"platformCheck"_s);
    _check->setAccessibleName(platform.label);
    _check->setCursor(Qt::PointingHandCursor);
    // Reports only a state that differs from the one present() last showed. A user's tick
    // therefore goes out as toggled, the page stores it and calls sync(), and present() comes back
    // with the same value, which ends the round.
    connect(_check, &QCheckBox::toggled, this, [this](bool on) {
        if (on != _selected)
            Q_EMIT toggled(on);
    });
    row->addWidget(_check);
    _connect = new QPushButton(u"Connect"_s, this);
    _connect->setObjectName(u"platformConnect"_s);
    style::addClass(_connect, u"small"_s);
    _connect->setCursor(Qt::PointingHandCursor);
    connect(_connect, &QPushButton::clicked, this, &PlatformTile::connectRequested);
    row->addWidget(_connect);
    // Starts the tile as unconnected and unselected, so that the subtitle has text and just one of
    // check box and button is shown before the page's first sync().
    present(std::nullopt, false);
}

// Shows the page's state on the tile without changing that state. The source is the name of what
// already holds the connection, and an empty optional means that none is known. The stored
// selection is set before the check box, because the toggled handler compares against it.
void PlatformTile::present(const std::optional<QString> &source, bool selected)
{
    _selected = selected;
    if (source)
        _subtitle->setText(u"✓ Connected in \"%1\""_s.arg(*source));
    else if (_platform.id == u"linkedin"_s)
        _subtitle->setText(u"Connect to publish posts"_s);
    else
        _subtitle->setText(u"Ready for workspace linkage"_s);
    // Check box and Connect button exclude each other: LinkedIn without a source offers the
    // sign-in, every other case the tick. Select All can still mark an unconnected LinkedIn tile
    // as selected; then just its border and tint show it.
    const bool offersConnect = _platform.id == u"linkedin"_s && !source;
    _connect->setVisible(offersConnect);
    _check->setVisible(!offersConnect);
    // Blocks the check box's signals for the rest of the function, so that setting it from code is
    // not taken for a user's choice.
    const QSignalBlocker quiet(_check);
    _check->setChecked(selected);
    update();
}

QString PlatformTile::subtitle() const
{
    return _subtitle->text();
}

void PlatformTile::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the 1.5-pixel selected pen, so that border just fits inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(QPen(_selected ? _platform.colour : c.cardBorder, _selected ? 1.5 : 1.0));
    p.setBrush(_selected ? color_math::blendOver(withOpacity(_platform.colour, 0.06), c.card) : c.card);
    p.drawRoundedRect(r, 14, 14);
}

// --- page ------------------------------------------------------------------------------------

const QList<CreateWorkspacePage::PlatformInfo> &CreateWorkspacePage::_platformsList()
{
    // The ids are keys, not display text: they index the selection and the sources, are matched
    // against the accounts of presets and existing workspaces, and become the keys of
    // connected_accounts in the request. The "linkedin" literals elsewhere in the code must stay
    // equal to the id here.
    static const QList<PlatformInfo> list = {
        {u"linkedin"_s, u"LinkedIn"_s, QColor(0x00, 0x77, 0xB5), AppIcon::business},
        {u"youtube"_s, u"YouTube"_s, QColor(0xFF, 0x52, 0x52), AppIcon::playScreen},
        {u"reddit"_s, u"Reddit"_s, QColor(0xFF, 0x6E, 0x40), AppIcon::forum},
        {u"instagram"_s, u"Instagram"_s, QColor(0xFF, 0x40, 0x81), AppIcon::camera},
        {u"tiktok"_s, u"TikTok"_s, QColor(0x1D, 0xE9, 0xB6), AppIcon::musicNote},
        {u"twitter"_s, u"X (Twitter)"_s, QColor(0x40, 0xC4, 0xFF), AppIcon::hashTag},
        {u"facebook"_s, u"Facebook"_s, QColor(0x18, 0x77, 0xF2), AppIcon::thumbUp},
    };
    return list;
}

const QStringList &CreateWorkspacePage::tones()
{
    // The order matters to sync(), which pairs the chip at an index with the tone at the same
    // index. The strings are also what the request sends as the tone.
    static const QStringList list = {u"Professional"_s, u"Casual"_s, u"Witty"_s, u"Educational"_s,
                                     u"Inspirational"_s};
    return list;
}

CreateWorkspacePage::CreateWorkspacePage(QWidget *parent)
    : QWidget(parent)
{
    auto *frame = new PageFrame(this, u"CreateWorkspacePage"_s, {.title = u"Create Workspace"_s, .fullWidth = true});
    frame->backButton()->setObjectName(u"createWorkspaceBack"_s);
    // Every listed platform is entered as unselected before anything else runs. _applyPreset()
    // takes a preset's account only if its key is already present, and the request then names all
    // listed platforms, ticked or not.
    for (const PlatformInfo &platform : _platformsList())
        _selection.set(platform.id, false);

    QVBoxLayout *layout = frame->body();
    layout->setContentsMargins(0, 4, 0, 20);
    layout->setSpacing(28);
    layout->addWidget(buildPresets());
    _columns = new QBoxLayout(QBoxLayout::TopToBottom);
    _columns->setSpacing(28);
    QWidget *identity = buildIdentity();
    QWidget *accounts = buildAccounts();
    _columns->addWidget(identity, 1, Qt::AlignTop);
    _columns->addWidget(accounts, 1, Qt::AlignTop);
    layout->addLayout(_columns);
    layout->addStretch(1);

    // Needs all the widgets built above, since it writes to them without null checks. The loading
    // task comes last for the same reason: a QCoro task runs at once up to its first suspension,
    // and this one calls sync() before it waits.
    sync();
    detached_task::runDetached(_loadExistingConnections(), u"CreateWorkspacePage.connections"_s);
}

QWidget *CreateWorkspacePage::buildPresets()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(sectionLabel(u"Starter Template"_s));
    layout->addWidget(bodyText(u"Pre-fill content pillars, tone, and automated posting cadences, or start with a blank form."_s));

    auto *cards = new QWidget;
    cards->setObjectName(u"presetRow"_s);
    auto *row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto addCard = [&](PresetCard *card, const WorkspaceTemplatePreset *preset) {
        // The handler keeps a bare pointer to the preset, and so does _preset after a click. This
        // relies on workspace_template_presets::all() handing out one lasting list whose elements
        // do not move.
        connect(card, &PresetCard::clicked, this, [this, preset] { _applyPreset(preset); });
        _presetCards << card;
        row->addWidget(card);
    };
    // The blank card goes first and carries a null preset. That shifts the others by one, and
    // sync() counts on it: card 3 belongs to the preset at index 2.
    addCard(new PresetCard(u"Custom / Blank"_s, u"Start with empty fields"_s, AppIcon::edit,
                           AppThemeContext::colors(this).primary),
            nullptr);
    for (const WorkspaceTemplatePreset &preset : workspace_template_presets::all())
        addCard(new PresetCard(preset.title, preset.subtitle, iconOf(preset.icon), preset.accentColor), &preset);
    row->addStretch(1);
    auto *strip = new QScrollArea;
    strip->setObjectName(u"presetStrip"_s);
    strip->setWidgetResizable(true);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setWidget(cards);
    strip->setFixedHeight(kPresetRowHeight + 14);   // room for the scroll bar under the cards
    _presetStrip = strip;
    layout->addSpacing(4);
    layout->addWidget(strip);

    _banner = new CreateWorkspacePresetBanner;
    _banner->setObjectName(u"presetBanner"_s);
    auto *bannerLayout = new QVBoxLayout(_banner);
    bannerLayout->setContentsMargins(16, 12, 12, 14);
    bannerLayout->setSpacing(6);
    auto *bannerTop = new QHBoxLayout;
    // The title has to be an AccentLabel and the banner a CreateWorkspacePresetBanner, because
    // sync() casts both back with static_cast, which does not check the type.
    _bannerTitle = new AccentLabel({}, colorFor(ColorRole::textPrimary));
    _bannerTitle->setObjectName(u"presetBannerTitle"_s);
    _bannerTitle->setTextFormat(Qt::PlainText);
    style::addClass(_bannerTitle, u"body-md-medium"_s);
    bannerTop->addWidget(_bannerTitle, 1);
    auto *reset = new QPushButton(u"Reset to Blank"_s);
    reset->setObjectName(u"presetReset"_s);
    style::addClass(reset, u"text"_s);
    reset->setCursor(Qt::PointingHandCursor);
    connect(reset, &QPushButton::clicked, this, [this] { _applyPreset(nullptr); });
    bannerTop->addWidget(reset);
    bannerLayout->addLayout(bannerTop);
    _bannerText = bodyText({});
    _bannerText->setObjectName(u"presetBannerText"_s);
    bannerLayout->addWidget(_bannerText);
    layout->addWidget(_banner);
    return box;
}

// Creates a labelled input with dictation on. For more than one line the minimum is set equal to
// the maximum, so a field of 3 lines has 3 as both limits; a one-line field keeps the default
// minimum.
VField *CreateWorkspacePage::field(const QString &objectName, const QString &label, const QString &hint,
                                   AppIcon icon, int lines)
{
    VFieldOptions options;
    options.label = label;
    options.hint = hint;
    options.icon = icon;
    options.maxLines = lines;
    if (lines > 1)
        options.minLines = lines;
    options.enableDictation = true;
    auto *input = new VField(options);
    input->setObjectName(objectName);
    return input;
}

QWidget *CreateWorkspacePage::buildIdentity()
{
    auto *box = new QWidget;
    box->setObjectName(u"identityBlock"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(sectionLabel(u"Brand Identity"_s));
    layout->addWidget(_name = field(u"workspaceName"_s, u"Workspace Name"_s, u"E.g. My Personal Brand"_s, AppIcon::business));
    layout->addWidget(_brandName = field(u"brandName"_s, u"Brand Name"_s, u"E.g. @northwindstudio"_s, AppIcon::star));
    layout->addWidget(_niche = field(u"niche"_s, u"Niche / Industry"_s, u"E.g. AI & SaaS, Fitness, Finance"_s, AppIcon::explore));

    layout->addSpacing(6);
    layout->addWidget(sectionLabel(u"Brand Tone"_s));
    auto *chips = new QWidget;
    chips->setObjectName(u"toneChips"_s);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &tone : tones()) {
        auto *chip = new QPushButton(tone);
        style::addClass(chip, u"chip"_s);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // Uses clicked and not toggled, because setChecked() in sync() emits toggled as well and
        // would call back into toggleTone(). The chips are in no exclusive group: the page's _tone
        // decides which is checked, and this also allows none.
        connect(chip, &QPushButton::clicked, this, [this, tone] { toggleTone(tone); });
        _toneChips << chip;
        flow->addWidget(chip);
    }
    layout->addWidget(chips);

    layout->addSpacing(6);
    layout->addWidget(sectionLabel(u"Audience & Context"_s));
    layout->addWidget(_brandDescription = field(u"brandDescription"_s, u"Brand Description"_s,
                                                u"What does this brand or business do?"_s, AppIcon::edit, 3));
    layout->addWidget(_targetAudience = field(u"targetAudience"_s, u"Target Audience"_s,
                                              u"E.g. Startup founders, Marketers"_s, AppIcon::user));
    layout->addSpacing(6);
    layout->addWidget(sectionLabel(u"Reference Links"_s));
    layout->addWidget(_links = field(u"links"_s, u"Links"_s, u"Website, socials, or past content — one per line"_s,
                                     AppIcon::link, 3));
    return box;
}

QWidget *CreateWorkspacePage::buildAccounts()
{
    auto *box = new QWidget;
    box->setObjectName(u"accountsBlock"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(sectionLabel(u"Social Media Accounts"_s));

    auto *reuse = new QFrame;
    reuse->setObjectName(u"reuseConnections"_s);
    style::addClass(reuse, u"tinted"_s);
    auto *reuseLayout = new QHBoxLayout(reuse);
    reuseLayout->setContentsMargins(14, 12, 8, 12);
    reuseLayout->setSpacing(10);
    auto *reuseTexts = new QVBoxLayout;
    reuseTexts->setSpacing(4);
    auto *reuseTitle = new QLabel(u"Reuse Connections Across Workspaces"_s);
    reuseTitle->setWordWrap(true);
    style::addClass(reuseTitle, u"body-md-medium"_s);
    reuseTexts->addWidget(reuseTitle);
    reuseTexts->addWidget(bodyText(u"Check existing social accounts to link them to this new workspace instantly without re-authenticating."_s,
                                   u"caption"_s));
    reuseLayout->addLayout(reuseTexts, 1);
    _selectAll = new QPushButton;
    _selectAll->setObjectName(u"selectAllPlatforms"_s);
    style::addClass(_selectAll, u"text"_s);
    _selectAll->setCursor(Qt::PointingHandCursor);
    connect(_selectAll, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
    reuseLayout->addWidget(_selectAll, 0, Qt::AlignTop);
    layout->addWidget(reuse);

    auto *spinner = new QWidget;
    spinner->setObjectName(u"connectionsSpinner"_s);
    auto *spinnerLayout = new QHBoxLayout(spinner);
    spinnerLayout->setContentsMargins(0, 16, 0, 16);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(new ProgressSpinner(26, 2.5, ColorRole::primary));
    spinnerLayout->addStretch(1);
    // The spinner and the box of tiles take turns: sync() shows one or the other by
    // _loadingConnections, so the tiles cannot be ticked while the existing connections are still
    // being fetched.
    _connectionsSpinner = spinner;
    layout->addWidget(spinner);

    _tilesBox = new QWidget;
    _tilesBox->setObjectName(u"platformTiles"_s);
    auto *tiles = new QVBoxLayout(_tilesBox);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(8);
    for (const PlatformInfo &platform : _platformsList()) {
        auto *tile = new PlatformTile(platform);
        const QString id = platform.id;
        connect(tile, &PlatformTile::toggled, this, [this, id](bool on) { setPlatformSelected(id, on); });
        // The handler starts the LinkedIn sign-in whichever tile sends the signal, which fits
        // because present() shows the Connect button on the LinkedIn tile alone. Another platform
        // with a sign-in of its own would need its id passed along here.
        connect(tile, &PlatformTile::connectRequested, this, [this] {
            detached_task::runDetached(_connectLinkedIn(), u"CreateWorkspacePage.connectLinkedIn"_s);
        });
        _tiles << tile;
        tiles->addWidget(tile);
    }
    layout->addWidget(_tilesBox);

    layout->addSpacing(8);
    _create = new GradientButton(u"Create Workspace"_s, [this] {
        detached_task::runDetached(_save(), u"CreateWorkspacePage.save"_s);
    });
    _create->setObjectName(u"createWorkspaceButton"_s);
    layout->addWidget(_create);
    return box;
}

void CreateWorkspacePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CreateWorkspacePage::relayout()
{
    // The body is the page less its 24-pixel sides.
    const bool wide = width() - 48 >= kSideBySideFrom;
    _columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _columns->setSpacing(wide ? kCreateColumnGap : 28);
}

// Fills the form from a preset, or empties it for null. The links are left alone both ways, and
// the reset also keeps the account ticks, including those an earlier preset set. The preset is
// remembered so that _save() can create its cadences, even if the user edits the filled-in fields
// afterwards.
void CreateWorkspacePage::_applyPreset(const WorkspaceTemplatePreset *preset)
{
    _preset = preset;
    if (!preset) {
        for (VField *input : {_name, _brandName, _niche, _brandDescription, _targetAudience})
            input->clear();
        _tone.reset();
    } else {
        _name->setText(preset->workspaceName);
        _brandName->setText(preset->brandName);
        _niche->setText(preset->niche);
        _tone = preset->tone;
        _targetAudience->setText(preset->targetAudience);
        _brandDescription->setText(preset->brandDescription);
        // Only platforms the form lists take the preset's choice; others are not added.
        for (auto it = preset->connectedAccounts.cbegin(); it != preset->connectedAccounts.cend(); ++it) {
            // The preset's value is taken as it is, so false unticks a platform that was ticked
            // before.
            if (_selection.on.contains(it.key()))
                _selection.set(it.key(), it.value());
        }
    }
    sync();
}

void CreateWorkspacePage::toggleTone(const QString &tone)
{
    // Choosing the tone that is already set clears it, and the request then sends null for the
    // tone.
    if (_tone == tone)
        _tone.reset();
    else
        _tone = tone;
    sync();
}

bool CreateWorkspacePage::allListedSelected() const
{
    for (const PlatformInfo &platform : _platformsList()) {
        if (!_selection.value(platform.id))
            return false;
    }
    return true;
}

void CreateWorkspacePage::toggleSelectAll()
{
    // One unticked platform is enough to make the button select: with 3 of the 7 ticked it ticks
    // all 7, and the next press clears them. Selected platforms that have no tile are not touched.
    const bool value = !allListedSelected();
    for (const PlatformInfo &platform : _platformsList())
        _selection.set(platform.id, value);
    sync();
}

void CreateWorkspacePage::setPlatformSelected(const QString &platform, bool selected)
{
    _selection.set(platform, selected);
    sync();
}

// Finds out which platforms the user has already connected, ticks them and records where each
// connection comes from. If the workspace list cannot be fetched, the form is shown with the
// selection as it was and no error, since an account can still be chosen by hand.
QCoro::Task<> CreateWorkspacePage::_loadExistingConnections()
{
    QPointer<CreateWorkspacePage> self = this;
    _loadingConnections = true;
    sync();
    try {
        const QList<QJsonObject> workspaces = co_await SupabaseService::getWorkspaces();
        QJsonObject status;
        try {
            status = co_await SupabaseService::getLinkedInStatus();
        } catch (...) {
            // A failed status request counts as not connected, so that it does not discard the
            // workspace list fetched just before.
            status = {};
        }
        if (!self)
            co_return;
        QHash<QString, QString> sources;
        // The copy is taken after the last wait, so it includes what a preset or Select All
        // changed while the requests ran. An earlier copy would undo those changes when it is
        // written back below.
        AccountSelection selection = _selection;
        if (status.value(u"connected"_s).toBool(false)) {
            // Entered before the workspaces are read, so this label stays the source of LinkedIn
            // even if a workspace lists it too.
            sources.insert(u"linkedin"_s, kLinkedSocialAccount);
            selection.set(u"linkedin"_s, true);
        }
        for (const QJsonObject &json : workspaces) {
            const Workspace workspace = Workspace::fromJson(json);
            // Connections of a workspace shared with the user belong to its owner; a new
            // workspace of the user's own may not take them over.
            if (workspace.isShared())
                continue;
            for (auto it = workspace.connectedAccounts.cbegin(); it != workspace.connectedAccounts.cend(); ++it) {
                if (!it.value())
                    continue;
                // The first workspace that has a platform connected names its source; later ones
                // do not replace it. A connected platform without a tile is recorded and selected
                // as well, so it still goes into the request.
                if (!sources.contains(it.key()))
                    sources.insert(it.key(), workspace.name);
                selection.set(it.key(), true);
            }
        }
        _sources = sources;
        _selection = selection;
        _loadingConnections = false;
        sync();
    } catch (...) {
        if (!self)
            co_return;
        _loadingConnections = false;
        sync();
    }
}

QCoro::Task<> CreateWorkspacePage::_connectLinkedIn()
{
    QPointer<CreateWorkspacePage> self = this;
    try {
        const QString address = co_await ApiService::getLinkedInConnectUrl();
        // The exception is caught further down in this function, so an empty address ends in the
        // same error message as a failed request.
        if (address.isEmpty())
            throw AppError(u"Invalid URL"_s);
        // A launcher that reports it could not open the link still leads to "Refresh".
        engine::facility<engine::UrlLauncher>().launch(QUrl(address));
        if (!self)
            co_return;
        // The sign-in finishes in the browser and nothing reports back to the page, so the state
        // changes only when the user taps Refresh. The action holds the QPointer, because the
        // message's action may be tapped after the page is gone.
        showVSnackBar(this, u"Complete LinkedIn login in browser, then tap Refresh."_s,
                      SnackBarOptions{}.withAction(SnackBarAction{u"Refresh"_s, {}, [self] {
                          if (self)
                              detached_task::runDetached(self->_checkLinkedIn(), u"CreateWorkspacePage.checkLinkedIn"_s);
                      }}));
    } catch (...) {
        if (self)
            showVSnackBar(this, u"Couldn't start LinkedIn connect: "_s + cleanError(std::current_exception()),
                          SnackBarOptions{}.withIsError(true));
    }
}

// Asks once whether the sign-in went through. When it did, the new source makes the LinkedIn tile
// swap its Connect button for a ticked check box. When it did not, or the request fails, the page
// stays as it was and the user can try again.
QCoro::Task<> CreateWorkspacePage::_checkLinkedIn()
{
    QPointer<CreateWorkspacePage> self = this;
    try {
        const QJsonObject status = co_await ApiService::getLinkedInStatus();
        if (!self || !status.value(u"connected"_s).toBool(false))
            co_return;
        _sources.insert(u"linkedin"_s, kLinkedSocialAccount);
        _selection.set(u"linkedin"_s, true);
        sync();
    } catch (...) {
    }
}

// Takes a snapshot of the form. Texts are trimmed, and an empty one is sent as an empty string,
// not left out; a missing tone goes as an explicit null.
QJsonObject CreateWorkspacePage::requestBody() const
{
    return QJsonObject{
        {u"name"_s, _name->text().trimmed()},
        {u"brand_name"_s, _brandName->text().trimmed()},
        {u"niche"_s, _niche->text().trimmed()},
        {u"tone"_s, _tone ? QJsonValue(*_tone) : QJsonValue(QJsonValue::Null)},
        {u"target_audience"_s, _targetAudience->text().trimmed()},
        {u"links"_s, _links->text().trimmed()},
        {u"brand_description"_s, _brandDescription->text().trimmed()},
        {u"connected_accounts"_s, _selection.toJson(_sources)},
    };
}

QCoro::Task<> CreateWorkspacePage::_save()
{
    // The flag is set before the first wait, so a second press while the request runs returns here
    // and does not create a second workspace.
    if (_saving)
        co_return;
    // The name is the one required field. It is tested after trimming, so a name of spaces alone
    // is refused before any request is made.
    if (_name->text().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please enter a workspace name."_s);
        co_return;
    }
    QPointer<CreateWorkspacePage> self = this;
    _saving = true;
    sync();
    // Body and preset are fixed before the wait, so edits made while the request runs do not reach
    // it, and the cadences match the preset that was active at the press.
    const QJsonObject body = requestBody();
    const WorkspaceTemplatePreset *preset = _preset;
    std::optional<QString> id;
    try {
        id = co_await ApiService::createWorkspace(body);
    } catch (...) {
        id.reset();
    }
    if (id && id->isEmpty())
        id.reset();   // an answer without an id created nothing we could add cadences to
    // Runs before the check for a closed page and uses local values only, so the cadences are
    // still stored if the user leaves while saving. They are saved one after the other, each with
    // the new workspace's id.
    if (id && preset) {
        for (const RecurringTemplateBlueprint &blueprint : preset->cadences) {
            try {
                // A named cadence: GCC 12 destroys a temporary of a co_await expression twice.
                const RecurringTemplate cadence = blueprint.toRecurringTemplate(*id);
                co_await RecurringTemplateService::saveTemplate(cadence);
            } catch (...) {
                // One cadence that fails does not hold up the rest.
            }
        }
    }
    if (!self)
        co_return;
    _saving = false;
    sync();
    // On failure the page stays open with its fields as they are, and the button works again
    // because _saving was cleared above.
    if (!id) {
        showVSnackBar(this, u"Failed to create workspace. Please try again."_s);
        co_return;
    }
    animations::popWithResult(this, true);
}

// Brings every widget in line with the members and changes none of them, so it can be called after
// any change and as often as needed. A new piece of state has to be shown here, or it goes stale
// when something else changes.
void CreateWorkspacePage::sync()
{
    for (int i = 0; i < _presetCards.size(); ++i) {
        const WorkspaceTemplatePreset *cardPreset = i == 0 ? nullptr : &workspace_template_presets::all().at(i - 1);
        // Without a preset the blank card is the selected one. Otherwise the ids are compared, and
        // the blank card is ruled out by its null pointer.
        const bool selected = _preset ? (cardPreset && cardPreset->id == _preset->id) : !cardPreset;
        _presetCards[i]->setSelected(selected);
        if (selected)
            _presetStrip->ensureWidgetVisible(_presetCards[i], 0, 0);
    }
    _banner->setVisible(_preset != nullptr);
    if (_preset) {
        _bannerTitle->setText(_preset->title + u" Blueprint Active"_s);
        _bannerText->setText(u"• Pre-filled 3 core content pillars in Brand Description\n• Pre-configured "_s
                             + QString::number(_preset->cadences.size())
                             + u" automated recurring posting cadences on creation\n• All fields below remain 100% customizable"_s);
        const QColor colour = _preset->accentColor;
        static_cast<CreateWorkspacePresetBanner *>(_banner)->setAccent(colour);
        static_cast<AccentLabel *>(_bannerTitle)->setColor(colour);
    }
    // An empty _tone equals no entry, so all chips are off. A preset's tone that is not in the
    // list also checks none, yet it stays in _tone and is sent.
    for (int i = 0; i < _toneChips.size(); ++i)
        _toneChips[i]->setChecked(_tone == tones().at(i));
    _selectAll->setText(allListedSelected() ? u"Clear All"_s : u"Select All"_s);
    _connectionsSpinner->setVisible(_loadingConnections);
    _tilesBox->setVisible(!_loadingConnections);
    syncTiles();
    _create->setLoading(_saving, u"Setting up your workspace..."_s);
}

void CreateWorkspacePage::syncTiles()
{
    for (PlatformTile *tile : _tiles) {
        const QString id = tile->platform();
        // Tests for the key and not for an empty name, so a connection from a workspace without a
        // name still counts as connected.
        tile->present(_sources.contains(id) ? std::optional<QString>(_sources.value(id)) : std::nullopt,
                      _selection.value(id));
    }
}
