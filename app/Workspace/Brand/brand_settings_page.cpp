/*
 * Lets a user view or edit one workspace's brand: texts, logo, colours, tone, and deletion for its
 * owner. The constructor copies the workspace into page state, builds both columns, then calls the
 * _sync methods, which redraw widgets from that state. Handlers change the state and call the
 * matching _sync method again. Nothing reaches the server from a field edit; _save gathers
 * everything, while logo upload and deletion send their own requests. The network work runs in
 * detached coroutines, which hold a QPointer to the page and check it after waiting, as the page
 * may be destroyed meanwhile.
 */
#include "Workspace/Brand/brand_settings_page.h"

#include "Services/Api/api_service.h"
#include "Services/Backend/network_image_loader.h"
#include "Services/State/image_palette_extractor_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/brand_colors.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/file_content.h"
#include "Workspace/Brand/brand_kit_editor_page.h"
#include "Workspace/Brand/brand_settings_integrations.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;
using color_math::css;
using color_math::withOpacity;

// These texts serve both as chip labels and as the stored value that _save sends. Renaming one
// makes workspaces saved under the old word fall outside the list, so initState keeps that word as
// an extra chip.
const QStringList BrandSettingsPage::tones = {
    u"Professional"_s, u"Casual"_s, u"Witty"_s, u"Educational"_s, u"Inspirational"_s,
};

// _presetSwatches is filled in this order, and _syncColors pairs swatch i with presetColors.at(i),
// so the two must keep the same length and order.
const QStringList BrandSettingsPage::presetColors = brand_colors::swatches();

// Indexed by tile position in _buildExtractedPaletteCard, so it needs at least kMaxPaletteTiles
// entries.
const QStringList BrandSettingsPage::paletteLabels = {u"Dominant (Primary)"_s, u"Secondary"_s, u"Accent"_s};

namespace {

constexpr int kSettingsColumnGap = 28;
constexpr int kThumbnailSize = 48;
// Width in pixels above which a freshly loaded logo is shrunk before it is drawn as a thumbnail.
// It exceeds twice kThumbnailSize, so a screen with a pixel ratio of 2, which needs 96 pixels,
// still gets enough detail from a square logo.
constexpr int kThumbnailDecodeSize = 150;
constexpr int kMaxPaletteTiles = 3;
// 10 MiB, that is 10485760 bytes. The check uses a strict comparison, so a file of exactly this
// size is still accepted.
constexpr qint64 kMaxLogoBytes = 10 * 1024 * 1024;

bool sameColor(const QString &a, const QString &b)
{
    // Compares the spelling, not the colour: "#FFAA00" equals "#ffaa00", but the short form "#FFF"
    // does not equal "#FFFFFF".
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QLabel *wrappedText(const QString &text, const QString &classes)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Plain text keeps Qt from guessing the format, so a "<" in the text is shown as it is rather
    // than read as markup.
    label->setTextFormat(Qt::PlainText);
    style::addClass(label, classes);
    return label;
}

QVBoxLayout *sectionColumn(QWidget *owner, int spacing = 12)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// One tile of the extracted palette: its colour in a glowing circle, its position and its text.
class PaletteTile final : public QAbstractButton {
public:
    // The hex text doubles as the button's text, while the accessible name joins the position and
    // the colour, e.g. "Accent #12AB34". The chosen mark is fixed for the tile's lifetime; a
    // change of brand colour is shown by building new tiles in _syncPaletteCard.
    PaletteTile(QString color, QString label, bool chosen, QWidget *parent)
        : QAbstractButton(parent)
        , _color(std::move(color))
        , _label(std::move(label))
        , _chosen(chosen)
    {
        setText(_color);
        setAccessibleName(_label + u" "_s + _color);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(118);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Colours are looked up during painting, so a repaint is all a theme change needs here.
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }
    bool isChosen() const { return _chosen; }
    QSize sizeHint() const override { return QSize(120, 118); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        // Text that cannot be parsed as a colour falls back to the theme's primary for the circle,
        // while the tile still prints the original text.
        const QColor fill = workspace_model::parseHexColor(_color).value_or(c.primary);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal border = _chosen ? 2.0 : 1.0;
        // A pen straddles the line it draws, so the frame is moved in by half its width. With the
        // 2 pixel border of a chosen tile the inset is 1, and the stroke ends exactly at the
        // widget's edge instead of being cut off.
        const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(QPen(_chosen ? c.primary : c.cardBorder, border));
        p.setBrush(c.surface);
        p.drawRoundedRect(frame, 14, 14);
        const QPointF centre(width() / 2.0, 34);
        // The soft glow: a few widening rings of the colour, ever fainter.
        p.setPen(Qt::NoPen);
        // Drawn from the outside in, so that each smaller ring lies over the larger one: radius 27
        // at opacity 0.08, then 24 at 0.16, then 21 at 0.24. The solid disc of radius 18 comes
        // last. With its centre at y 34 the glow ends at 61, just above the label, which starts at
        // 62.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(withOpacity(fill, 0.08 * (4 - i)));
            p.drawEllipse(centre, 18.0 + i * 3, 18.0 + i * 3);
        }
        p.setBrush(fill);
        p.drawEllipse(centre, 18, 18);
        if (_chosen) {
            // The check mark must stand out from the circle: a lightness above 0.6 gets near-black
            // ink, anything else white. White (1.0) takes the dark ink, while #336699 (0.4) takes
            // the white one.
            const QColor ink = fill.lightnessF() > 0.6 ? QColor(0x11, 0x11, 0x11) : QColor(Qt::white);
            icons::paint(p, QRectF(centre.x() - 10, centre.y() - 10, 20, 20), AppIcon::check, ink);
        }
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(c.textPrimary);
        const QRectF labelRect(6, 62, width() - 12, 20);
        // Only the position label is shortened when the tile gets narrow; its font metrics must
        // come from the same font that was just set on the painter.
        p.drawText(labelRect, Qt::AlignCenter, QFontMetrics(f).elidedText(_label, Qt::ElideRight, int(labelRect.width())));
        QFont mono = f;
        mono.setWeight(QFont::Normal);
        mono.setPixelSize(12);
        p.setFont(mono);
        p.setPen(c.textSecondary);
        p.drawText(QRectF(6, 84, width() - 12, 20), Qt::AlignCenter, _color);
    }

private:
    QString _color;
    QString _label;
    bool _chosen;
};

} // namespace

// --- swatch -----------------------------------------------------------------------------------

BrandColorSwatch::BrandColorSwatch(std::optional<QColor> color, QWidget *parent)
    : QAbstractButton(parent)
    , _color(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void BrandColorSwatch::setColor(std::optional<QColor> color)
{
    // No value means there is no colour to show, and the swatch paints its dashed "edit" form
    // instead.
    _color = std::move(color);
    update();
}

void BrandColorSwatch::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    // The selection is otherwise only painted, so the description is what tells assistive tools
    // about it.
    setAccessibleDescription(selected ? u"selected"_s : QString());
    update();
}

void BrandColorSwatch::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring gets the outer ellipse and the colour one 5 pixels further in, whether or not the
    // swatch is selected. This keeps the disc the same size when the selection moves.
    const QRectF outer = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QRectF inner = outer.adjusted(5, 5, -5, -5);
    if (_selected) {
        p.setPen(QPen(c.textPrimary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(outer);
    }
    if (_color) {
        p.setPen(QPen(withOpacity(c.textPrimary, 0.12), 1));
        p.setBrush(*_color);
        p.drawEllipse(inner);
        if (_selected) {
            const QColor ink = _color->lightnessF() > 0.6 ? QColor(0x11, 0x11, 0x11) : QColor(Qt::white);
            icons::paint(p, inner.adjusted(6, 6, -6, -6), AppIcon::check, ink);
        }
    } else {
        QPen dashed(c.textTertiary, 1.5, Qt::DashLine);
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(inner);
        icons::paint(p, inner.adjusted(7, 7, -7, -7), AppIcon::edit, c.textTertiary);
    }
}

// --- page -------------------------------------------------------------------------------------

std::optional<QString> BrandSettingsPage::logoContentType(const QString &fileName)
{
    // Goes by the text after the last dot, in any letter case: "Logo.Final.PNG" gives image/png. A
    // name without a dot, one that ends in a dot, or another extension such as gif gives no type,
    // and _pickAndUploadLogo then refuses the upload.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QString extension = fileName.mid(dot + 1).toLower();
    if (extension == u"jpg"_s || extension == u"jpeg"_s)
        return u"image/jpeg"_s;
    if (extension == u"png"_s)
        return u"image/png"_s;
    if (extension == u"webp"_s)
        return u"image/webp"_s;
    return std::nullopt;
}

bool BrandSettingsPage::isBrandColorText(const QString &text)
{
    // Exactly three or six hex digits after a required "#": "#1af" and "#11AAFF" match, "11AAFF"
    // and "#11AAF" do not. _save adds a missing "#" before it asks. The pattern is static so that
    // it is built only once.
    static const QRegularExpression pattern(u"^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})$"_s);
    return pattern.match(text).hasMatch();
}

BrandSettingsPage::BrandSettingsPage(Workspace workspace, QWidget *parent)
    : QWidget(parent)
    , _workspace(std::move(workspace))
{
    // Has to come before the columns are built: the builders read the custom colour mode, the
    // brand colour and the stored tone to decide which chips and texts to create.
    initState();
    auto *frame = new PageFrame(this, u"BrandSettingsPage"_s,
                                {.title = u"Brand Settings"_s, .maxWidth = responsive::kMaxContentWidth, .fullWidth = true});
    frame->backButton()->setObjectName(u"brandSettingsBack"_s);
    frame->body()->setContentsMargins(0, 0, 0, 0);

    // Built in the order the page always built them.
    QWidget *first = _buildIdentityColumn();
    QWidget *second = _buildIntegrationsColumn();
    // Hands back the layout through _columns, which _relayout dereferences; hence _relayout is
    // called only after this line.
    frame->body()->addWidget(brand_settings::twoColumns(first, second, &_columns));

    _syncLogoTile();
    _syncExtractButton();
    // Needed besides _syncColors, which leaves the card alone when there is no palette. This call
    // is the one that hides the empty holder.
    _syncPaletteCard();
    _syncColors();
    _syncTones();
    _syncSaveButtons();
    _syncDeleteButton();
    _syncLinkedInCard();
    _syncFolderCard();
    _relayout();
    // The parts that take the theme's colours when they are made are made again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        _syncLogoTile();
        _syncExtractButton();
        _syncPaletteCard();
        _syncColors();
        _syncDeleteButton();
        _syncLinkedInCard();
        _syncFolderCard();
    });

    // Started last, when both columns exist and have been synced, so that the tasks find the
    // page's widgets in place however early they run.
    detached_task::runDetached(_checkLinkedIn(), u"BrandSettingsPage.checkLinkedIn"_s);
    detached_task::runDetached(_loadLocalFolder(), u"BrandSettingsPage.loadLocalFolder"_s);
}

// A save, upload, extraction or deletion may still be waiting when the page goes. Each of them
// sees its QPointer turn null and returns without touching a member.
BrandSettingsPage::~BrandSettingsPage() = default;

// Turns the stored workspace into the page's editable state. _workspace itself is left as loaded,
// and _save later starts from a copy of it.
void BrandSettingsPage::initState()
{
    _logoUrl = _workspace.logoUrl;
    if (_workspace.tone) {
        // A stored tone outside the five (also one that differs only in letter case) stays as
        // it is, so that saving the other fields never replaces it with a default.
        _tone = *_workspace.tone;
        if (!tones.contains(*_tone))
            _storedTone = _tone;
    }
    const QString stored = _workspace.brandColor.value_or(QString());
    // Decides which control shows the stored colour. One that matches a preset apart from letter
    // case marks that swatch and keeps its stored spelling; any other text opens in the custom
    // field, even if it is no valid colour; an empty or absent one selects the default.
    const bool preset = std::any_of(presetColors.cbegin(), presetColors.cend(),
                                    [&](const QString &c) { return sameColor(c, stored); });
    if (preset) {
        _brandColor = stored;
        _customColorMode = false;
    } else if (!stored.isEmpty()) {
        _customColorMode = true;
        _brandColor = stored;
    } else {
        _brandColor = defaultBrandColor;
    }
    if (!_workspace.brandPalette.isEmpty())
        _palette = _workspace.brandPalette;
    _linkedInConnected = _workspace.isLinkedInConnected();
}

QString BrandSettingsPage::customColorText() const
{
    return _customColorCtrl->text();
}

// Adds a caption, the input and a small gap to the given column. The caption is a separate label
// because the input's own label slot is used for the hint; for the same reason the accessible name
// is set to the caption's text.
VField *BrandSettingsPage::_field(const QString &label, const QString &hint, AppIcon icon, int lines,
                                  const QString &text, const QString &objectName, QVBoxLayout *into)
{
    auto *caption = new QLabel(label);
    style::addClass(caption, u"label-md"_s);
    into->addWidget(caption);
    VFieldOptions options = VFieldOptions{}
                                .withLabel(hint)
                                .withIcon(icon)
                                .withMaxLines(lines)
                                .withEnableDictation(canEdit())
                                .withReadOnly(!canEdit())
                                .withInitialText(text);
    // Setting the minimum as well as the maximum gives multi-line fields their full height from
    // the start, e.g. 3 and 3 for the description.
    if (lines > 1)
        options.minLines = lines;
    auto *field = new VField(options);
    field->setObjectName(objectName);
    field->setAccessibleName(label);
    into->addWidget(field);
    into->addSpacing(4);
    return field;
}

// Builds the widgets in reading order and keeps pointers to those that _save or the _sync methods
// need later. Widgets made without a parent are adopted by the column when they are added to its
// layout. For someone who may not edit, the same column is built with a note on top, read-only
// fields and disabled choices.
QWidget *BrandSettingsPage::_buildIdentityColumn()
{
    auto *column = new QWidget;
    column->setObjectName(u"brandSettingsIdentity"_s);
    auto *layout = sectionColumn(column, 8);

    if (!canEdit()) {
        auto *note = new QFrame;
        note->setObjectName(u"brandSettingsViewOnly"_s);
        style::addClass(note, u"tinted"_s);
        auto *noteLayout = new QHBoxLayout(note);
        noteLayout->setContentsMargins(14, 10, 14, 10);
        noteLayout->addWidget(wrappedText(u"View only: you can look at this workspace's brand settings, but not change them."_s,
                                          u"body-sm"_s), 1);
        layout->addWidget(note);
        layout->addSpacing(8);
    }

    layout->addWidget(brand_settings::sectionLabel(u"Brand Identity"_s));
    _nameCtrl = _field(u"Workspace Name"_s, u"E.g. My Personal Brand"_s, AppIcon::briefcase, 1, _workspace.name,
                       u"brandWorkspaceName"_s, layout);
    _brandNameCtrl = _field(u"Brand Name"_s, u"E.g. @maya.creates"_s, AppIcon::business, 1,
                            _workspace.brandName.value_or(QString()), u"brandName"_s, layout);
    _nicheCtrl = _field(u"Niche"_s, u"E.g. Tech, Finance, Marketing"_s, AppIcon::hashTag, 1,
                        _workspace.niche.value_or(QString()), u"brandNiche"_s, layout);
    _descriptionCtrl = _field(u"Brand Description"_s, u"What your brand is about"_s, AppIcon::edit, 3,
                              _workspace.brandDescription.value_or(QString()), u"brandDescription"_s, layout);

    layout->addSpacing(12);
    layout->addWidget(brand_settings::sectionLabel(u"Visual Identity"_s));
    layout->addWidget(wrappedText(u"Shown on your workspace card and header, and used automatically across Motion "
                                  u"Graphics and other visual tools."_s, u"body-sm"_s));
    layout->addWidget(_buildLogoTile());
    layout->addWidget(_buildExtractColorsButton());
    // A lasting place for the palette card, which _syncPaletteCard throws away and rebuilds; the
    // holder keeps the card's position in the column.
    _paletteHolder = new QWidget;
    _paletteHolder->setObjectName(u"brandPaletteHolder"_s);
    sectionColumn(_paletteHolder, 0);
    layout->addWidget(_paletteHolder);
    auto *swatchHeading = new QLabel(u"Brand Color Swatches"_s);
    style::addClass(swatchHeading, u"label-md"_s);
    layout->addSpacing(4);
    layout->addWidget(swatchHeading);
    layout->addWidget(_buildColorPalettePicker());

    layout->addSpacing(12);
    layout->addWidget(brand_settings::sectionLabel(u"Voice & Tone"_s));
    layout->addWidget(wrappedText(u"Select your brand tone"_s, u"body-sm"_s));
    _toneRow = new QWidget;
    _toneRow->setObjectName(u"brandTones"_s);
    auto *toneFlow = new FlowLayout(_toneRow, 10, 10);
    toneFlow->setContentsMargins(0, 0, 0, 4);
    // A stored tone outside the fixed list gets a chip of its own at the end. With "casual" in
    // lower case there are six chips, and the sixth is the marked one.
    QStringList choices = tones;
    if (_storedTone)
        choices << *_storedTone;
    for (const QString &tone : choices) {
        auto *chip = new BrandToneChip(tone, _toneRow);
        chip->setObjectName(u"brandTone"_s);
        chip->setEnabled(canEdit());
        // The tone is captured by value, since the loop variable and the list are gone by the time
        // the chip is clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, tone] { selectTone(tone); });
        toneFlow->addWidget(chip);
        _toneChips << chip;
    }
    layout->addWidget(_toneRow);
    _audienceCtrl = _field(u"Target Audience"_s, u"E.g. Startup founders, Marketers"_s, AppIcon::user, 1,
                           _workspace.targetAudience.value_or(QString()), u"brandAudience"_s, layout);

    layout->addSpacing(12);
    layout->addWidget(brand_settings::sectionLabel(u"Reference Links"_s));
    _linksCtrl = _field(u"Links"_s, u"Website, socials, or past content — one per line"_s, AppIcon::link, 3,
                        _workspace.links.value_or(QString()), u"brandLinks"_s, layout);

    // For anyone but the owner _deleteButton is never created, which is why _syncDeleteButton
    // tests the pointer first.
    if (_workspace.isOwner()) {
        layout->addSpacing(12);
        layout->addWidget(_buildDangerZone());
    }
    layout->addStretch(1);
    return column;
}

// Creates only the structure; texts, picture, spinner and tap action come from _syncLogoTile. That
// method finds the parts by object name, so a name changed here must be changed there too.
QWidget *BrandSettingsPage::_buildLogoTile()
{
    auto *tile = new brand_settings::TapCard;
    tile->setObjectName(u"brandLogoTile"_s);
    style::addClass(tile, u"card radius-sm"_s);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto *thumb = new QLabel(tile);
    thumb->setObjectName(u"brandLogoThumb"_s);
    thumb->setFixedSize(kThumbnailSize, kThumbnailSize);
    thumb->setAlignment(Qt::AlignCenter);
    row->addWidget(thumb);
    auto *spinner = new ProgressSpinner(22, 2.5, ColorRole::primary, tile);
    spinner->setObjectName(u"brandLogoSpinner"_s);
    // As large as the thumbnail it takes turns with, so the texts beside it do not shift when an
    // upload starts or ends.
    spinner->setFixedSize(kThumbnailSize, kThumbnailSize);
    row->addWidget(spinner);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(tile);
    title->setObjectName(u"brandLogoTitle"_s);
    style::addClass(title, u"title-sm"_s);
    auto *subtitle = new QLabel(tile);
    subtitle->setObjectName(u"brandLogoSubtitle"_s);
    style::addClass(subtitle, u"body-sm"_s);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *upload = new IconView(AppIcon::upload, ColorRole::textSecondary, 20, tile);
    row->addWidget(upload);
    // The card acts on a press and release that it receives itself, so its children must let the
    // mouse through. This runs after the last child is added, because findChildren sees only those
    // that already exist.
    for (QWidget *child : tile->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    _logoTile = tile;
    return tile;
}

// Redraws the tile from _logoUrl and _uploading. The picture takes one of four ways: an icon when
// there is no logo, the cached image at once, an empty placeholder followed by the loaded image,
// or an error icon when loading fails. The logoState property records which one is showing.
void BrandSettingsPage::_syncLogoTile()
{
    auto *tile = static_cast<brand_settings::TapCard *>(_logoTile);
    auto *thumb = tile->findChild<QLabel *>(u"brandLogoThumb"_s);
    auto *spinner = tile->findChild<ProgressSpinner *>(u"brandLogoSpinner"_s);
    auto *title = tile->findChild<QLabel *>(u"brandLogoTitle"_s);
    auto *subtitle = tile->findChild<QLabel *>(u"brandLogoSubtitle"_s);
    const AppColors c = AppThemeContext::colors(this);
    const bool hasLogo = _logoUrl && !_logoUrl->isEmpty();
    thumb->setVisible(!_uploading);
    spinner->setVisible(_uploading);
    title->setText(_uploading ? u"Uploading…"_s : hasLogo ? u"Logo uploaded"_s : u"Upload logo"_s);
    subtitle->setText(hasLogo ? u"Tap to replace"_s : u"JPEG, PNG, or WebP"_s);
    style::addClass(thumb, u"brand-logo-thumb"_s);
    // An empty action makes the tile non-interactive, so viewers cannot pick a file and an upload
    // in progress cannot be joined by a second one from here. The cursor is chosen afterwards
    // because it depends on this action.
    if (canEdit() && !_uploading)
        tile->setOnTap([this] { detached_task::runDetached(_pickAndUploadLogo(), u"BrandSettingsPage.logo"_s); });
    else
        tile->setOnTap({});
    tile->setCursor(tile->isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);

    if (!hasLogo) {
        thumb->setProperty("logoState", u"none"_s);
        thumb->setPixmap(icons::pixmap(AppIcon::image, c.primary, 24));
        return;
    }
    const QString address = *_logoUrl;
    const auto showPixmap = [thumb](const QPixmap &pixmap) {
        // Works in device pixels: at a ratio of 2 the target is 96 by 96 and the corner radius 20.
        // The aspect ratio is kept, so a 400 by 200 logo becomes 96 by 48. The ratio is set on the
        // result only after painting; set earlier, it would scale the painter's coordinates too.
        const QPixmap scaled = pixmap.scaled(QSize(kThumbnailSize, kThumbnailSize) * thumb->devicePixelRatioF(),
                                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap rounded(scaled.size());
        rounded.fill(Qt::transparent);
        QPainter p(&rounded);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rounded.rect()), 10 * thumb->devicePixelRatioF(), 10 * thumb->devicePixelRatioF());
        p.setClipPath(clip);
        p.drawPixmap(0, 0, scaled);
        p.end();
        rounded.setDevicePixelRatio(thumb->devicePixelRatioF());
        thumb->setPixmap(rounded);
        thumb->setProperty("logoState", u"image"_s);
    };
    if (const auto cached = NetworkImageLoader::instance().cached(address)) {
        showPixmap(*cached);
        return;
    }
    // A plain placeholder while the picture loads.
    thumb->setPixmap(QPixmap());
    thumb->setProperty("logoState", u"loading"_s);
    // Numbers each load, so that a slow answer for an earlier address can be told from the latest
    // one. If load 1 finishes after load 2 has begun, its number no longer matches and its picture
    // is dropped.
    const int generation = ++_logoThumbnailGeneration;
    QPointer self = this;
    QPointer<QLabel> guard = thumb;
    // Everything is passed as a parameter instead of being captured: parameters are copied into
    // the coroutine's frame, whereas the captures would die with the temporary lambda at the first
    // suspension.
    detached_task::runDetached([](QPointer<BrandSettingsPage> self, QPointer<QLabel> guard, QString address,
                                       int generation, std::function<void(const QPixmap &)> show) -> QCoro::Task<> {
        std::optional<QPixmap> loaded;
        try {
            const QPixmap pixmap = co_await NetworkImageLoader::instance().load(address);
            // Only wide pictures are reduced, by width: 600 by 300 becomes 150 by 75, and one that
            // is 150 wide or less stays as it is.
            loaded = pixmap.width() > kThumbnailDecodeSize
                         ? pixmap.scaledToWidth(kThumbnailDecodeSize, Qt::SmoothTransformation)
                         : pixmap;
        } catch (const std::exception &) {
        }
        // Must precede any use of show, which holds the label as a raw pointer; a live guard is
        // what makes that pointer valid here.
        if (!self || !guard || generation != self->_logoThumbnailGeneration)
            co_return;
        if (loaded) {
            show(*loaded);
        } else {
            guard->setPixmap(icons::pixmap(AppIcon::errorOutline, AppThemeContext::colors(guard).textTertiary, 22));
            guard->setProperty("logoState", u"broken"_s);
        }
    }(self, guard, address, generation, showPixmap), u"BrandSettingsPage.logoThumbnail"_s);
}

QWidget *BrandSettingsPage::_buildExtractColorsButton()
{
    _extractButton = new QPushButton;
    _extractButton->setObjectName(u"brandExtractColors"_s);
    _extractButton->setCursor(Qt::PointingHandCursor);
    _extractButton->setMinimumHeight(44);
    _extractButton->setVisible(canEdit());
    connect(_extractButton, &QPushButton::clicked, this, [this] {
        // Clicking works without a logo as well: _extractColorsFromLogo then opens the file picker
        // first.
        if (!_extracting && canEdit())
            detached_task::runDetached(_extractColorsFromLogo(), u"BrandSettingsPage.extract"_s);
    });
    return _extractButton;
}

void BrandSettingsPage::_syncExtractButton()
{
    const AppColors c = AppThemeContext::colors(this);
    // Counts picked bytes as well as an address, unlike the logo tile. A chosen GIF is refused for
    // upload and so leaves no address, yet its colours can be extracted.
    const bool hasLogo = (_logoUrl && !_logoUrl->isEmpty()) || (_logoBytes && !_logoBytes->isEmpty());
    _extractButton->setEnabled(!_extracting);
    _extractButton->setText(_extracting ? u"Sampling Dominant Colors…"_s : u"Extract Colors from Logo"_s);
    const QColor ink = hasLogo ? c.primary : c.textSecondary;
    _extractButton->setIcon(icons::icon(_extracting ? AppIcon::refresh : AppIcon::magicWand, ink, 18));
    style::toggleClass(_extractButton, u"brand-extract-ready"_s, hasLogo);
    // A style sheet does not by itself re-evaluate a widget whose class has changed; without this
    // the button would keep its former look.
    style::repolish(_extractButton);
}

// Makes a new card from the current palette and brand colour, with nothing to update later. The
// caller must place it in a layout to give it a parent.
QWidget *BrandSettingsPage::_buildExtractedPaletteCard()
{
    auto *card = new QFrame;
    card->setObjectName(u"brandPaletteCard"_s);
    style::addClass(card, u"card radius-sm"_s);
    auto *layout = sectionColumn(card, 12);
    layout->setContentsMargins(16, 14, 16, 14);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(u"Extracted Logo Brand Palette"_s);
    title->setWordWrap(true);
    style::addClass(title, u"title-sm"_s);
    header->addWidget(title, 1);
    header->addWidget(new TintBadge(u"3 Dominant Colors"_s, ColorRole::primary));
    layout->addLayout(header);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // The smaller of both counts keeps both lookups in range: five colours give three tiles, two
    // give two.
    for (int i = 0; i < std::min<int>(kMaxPaletteTiles, int(_palette.size())); ++i) {
        const QString color = _palette.at(i);
        auto *tile = new PaletteTile(color, paletteLabels.at(i), sameColor(color, _brandColor), card);
        tile->setObjectName(u"brandPaletteTile"_s);
        tile->setEnabled(canEdit());
        connect(tile, &QAbstractButton::clicked, this, [this, color] { applyPaletteColor(color); });
        tiles->addWidget(tile, 1);
    }
    layout->addLayout(tiles);
    auto *footer = new QHBoxLayout;
    footer->addWidget(wrappedText(u"Tap any swatch to set as primary brand color."_s, u"caption"_s), 1);
    auto *apply = new QPushButton(u"Apply Palette"_s);
    apply->setObjectName(u"brandApplyPalette"_s);
    style::addClass(apply, u"text"_s);
    apply->setCursor(Qt::PointingHandCursor);
    apply->setVisible(canEdit());
    // Applies the first colour, the dominant one by its label, and checks the list at the time of
    // the click.
    connect(apply, &QPushButton::clicked, this, [this] {
        if (!_palette.isEmpty())
            applyPaletteColor(_palette.first());
    });
    footer->addWidget(apply);
    layout->addLayout(footer);
    return card;
}

void BrandSettingsPage::_syncPaletteCard()
{
    // Often runs inside a click of one of the tiles being removed: tile, applyPaletteColor,
    // _syncColors, then here. That works only because clearLayout puts off the deletion until
    // control returns to the event loop; deleting at once would destroy the button during its own
    // signal.
    brand_settings::clearLayout(_paletteHolder->layout());
    if (!_palette.isEmpty())
        _paletteHolder->layout()->addWidget(_buildExtractedPaletteCard());
    _paletteHolder->setVisible(!_palette.isEmpty());
}

BrandColorSwatch *BrandSettingsPage::_buildColorOption(const QString &color, bool selected)
{
    auto *swatch = new BrandColorSwatch(workspace_model::parseHexColor(color));
    swatch->setObjectName(u"brandPresetColor"_s);
    swatch->setAccessibleName(color);
    swatch->setSelected(selected);
    swatch->setEnabled(canEdit());
    // Captures a copy of the colour text, because the parameter is a reference that ends with this
    // call.
    connect(swatch, &QAbstractButton::clicked, this, [this, color] { selectPresetColor(color); });
    return swatch;
}

QWidget *BrandSettingsPage::_buildCustomColorOption()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    _customSwatch = new BrandColorSwatch(std::nullopt);
    _customSwatch->setObjectName(u"brandCustomColorSwatch"_s);
    _customSwatch->setAccessibleName(u"Custom color"_s);
    _customSwatch->setEnabled(canEdit());
    connect(_customSwatch, &QAbstractButton::clicked, this, [this] {
        if (!canEdit())
            return;
        _customColorMode = true;
        // Offers the current colour as a starting point, but only if the field is empty, so text
        // typed earlier survives a visit to the presets.
        if (_customColorCtrl->text().trimmed().isEmpty())
            _customColorCtrl->setText(_brandColor);
        _syncColors();
    });
    layout->addWidget(_customSwatch);
    _customColorCtrl = new QLineEdit;
    _customColorCtrl->setObjectName(u"brandCustomColor"_s);
    _customColorCtrl->setAccessibleName(u"Custom color"_s);
    _customColorCtrl->setPlaceholderText(u"Custom hex, e.g. %1"_s.arg(brand_colors::motionDefault()));
    _customColorCtrl->setMaxLength(16);
    _customColorCtrl->setMinimumHeight(40);
    _customColorCtrl->setReadOnly(!canEdit());
    // Only a colour already in custom mode is shown as text; a preset leaves the field with its
    // placeholder.
    if (_customColorMode)
        _customColorCtrl->setText(_brandColor);
    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // does not switch the mode by itself. Typing leaves _brandColor as it was; _save reads the
    // field directly while custom mode is on.
    connect(_customColorCtrl, &QLineEdit::textEdited, this, [this] {
        _customColorMode = true;
        _syncColors();
    });
    layout->addWidget(_customColorCtrl, 1);
    return row;
}

QWidget *BrandSettingsPage::_buildColorPalettePicker()
{
    auto *picker = new QWidget;
    picker->setObjectName(u"brandColorPicker"_s);
    auto *layout = sectionColumn(picker, 10);
    auto *swatches = new QWidget;
    auto *flow = new FlowLayout(swatches, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &color : presetColors) {
        BrandColorSwatch *swatch = _buildColorOption(color, false);
        flow->addWidget(swatch);
        _presetSwatches << swatch;
    }
    layout->addWidget(swatches);
    layout->addWidget(_buildCustomColorOption());
    return picker;
}

// Shows the one colour state on three controls. In custom mode no preset is marked, even if the
// typed text equals one. The custom swatch follows the field's text in either mode and turns into
// its dashed form when that text does not parse, as with an empty field.
void BrandSettingsPage::_syncColors()
{
    for (int i = 0; i < _presetSwatches.size(); ++i)
        _presetSwatches[i]->setSelected(!_customColorMode && sameColor(presetColors.at(i), _brandColor));
    _customSwatch->setSelected(_customColorMode);
    _customSwatch->setColor(workspace_model::parseHexColor(_customColorCtrl->text().trimmed()));
    // The palette tiles mark the chosen colour.
    if (!_palette.isEmpty())
        _syncPaletteCard();
}

void BrandSettingsPage::selectPresetColor(const QString &color)
{
    if (!canEdit())
        return;
    // The custom field keeps its text, so the user can return to it by pressing the custom swatch.
    _brandColor = color;
    _customColorMode = false;
    _syncColors();
}

void BrandSettingsPage::applyPaletteColor(const QString &color)
{
    if (!canEdit())
        return;
    _brandColor = color;
    // A palette colour is treated as a custom one even when it equals a preset, so it must also go
    // into the field: that is where _save takes the colour from in this mode.
    _customColorMode = true;
    _customColorCtrl->setText(color);
    _syncColors();
}

void BrandSettingsPage::_syncTones()
{
    // Matches by exact text, so at most the chip with the same spelling is marked, and none if the
    // workspace has no tone.
    for (BrandToneChip *chip : std::as_const(_toneChips))
        chip->setSelected(_tone && chip->text() == *_tone);
}

void BrandSettingsPage::selectTone(const QString &tone)
{
    if (!canEdit())
        return;
    _tone = tone;
    _syncTones();
}

QWidget *BrandSettingsPage::_buildDangerZone()
{
    auto *card = new QFrame;
    card->setObjectName(u"brandDangerZone"_s);
    style::addClass(card, u"danger-zone"_s);
    auto *layout = sectionColumn(card, 12);
    layout->setContentsMargins(18, 16, 18, 16);
    auto *title = new QLabel(u"Danger Zone"_s);
    style::addClass(title, u"title-sm text-error"_s);
    layout->addWidget(title);
    layout->addWidget(wrappedText(u"Deleting this workspace permanently removes its post history, scheduled content, "
                                  u"and brand details. Your account and other workspaces are not affected."_s,
                                  u"body-sm"_s));
    _deleteButton = new QPushButton;
    _deleteButton->setObjectName(u"brandDeleteWorkspace"_s);
    _deleteButton->setCursor(Qt::PointingHandCursor);
    _deleteButton->setMinimumHeight(44);
    style::addClass(_deleteButton, u"error-outline"_s);
    // The spinner lies in a layout inside the button itself. _syncDeleteButton clears the text and
    // icon while it turns, so that it stands alone in the middle.
    auto *spinnerRow = new QHBoxLayout(_deleteButton);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new ProgressSpinner(18, 2, ColorRole::error, _deleteButton);
    spinner->setObjectName(u"brandDeleteSpinner"_s);
    spinnerRow->addWidget(spinner, 0, Qt::AlignCenter);
    connect(_deleteButton, &QPushButton::clicked, this, [this] {
        if (!_deleting)
            detached_task::runDetached(_deleteWorkspace(), u"BrandSettingsPage.delete"_s);
    });
    layout->addWidget(_deleteButton);
    return card;
}

void BrandSettingsPage::_syncDeleteButton()
{
    if (!_deleteButton)
        return;
    _deleteButton->setEnabled(!_deleting);
    _deleteButton->setText(_deleting ? QString() : u"Delete Workspace"_s);
    _deleteButton->setIcon(_deleting ? QIcon() : icons::icon(AppIcon::trash, AppThemeContext::colors(this).error, 18));
    if (auto *spinner = _deleteButton->findChild<ProgressSpinner *>(u"brandDeleteSpinner"_s))
        spinner->setVisible(_deleting);
}

GradientButton *BrandSettingsPage::_buildSaveButton(const QString &objectName)
{
    auto *button = new GradientButton(u"Save Changes"_s);
    button->setObjectName(objectName);
    button->setVisible(canEdit());
    // Registering the button is what lets _syncSaveButtons give it its action and its loading
    // state; the constructor calls that method after building, so nothing needs to be set here.
    _saveButtons << button;
    return button;
}

void BrandSettingsPage::_syncSaveButtons()
{
    for (GradientButton *button : std::as_const(_saveButtons)) {
        button->setLoading(_saving);
        if (canEdit())
            button->setOnPressed([this] { detached_task::runDetached(_save(), u"BrandSettingsPage.save"_s); });
        else
            button->setOnPressed({});
    }
}

void BrandSettingsPage::_showSnack(const QString &message, bool isError)
{
    showVSnackBar(this, message, SnackBarOptions{}.withIsError(isError));
}

// --- save, logo, palette, delete ------------------------------------------------------------

QCoro::Task<> BrandSettingsPage::_save()
{
    // Checks the name and colour, sends all fields, and on success publishes the new workspace and
    // closes the page. On failure the page stays open with the user's input, ready for another
    // try. The guard on _saving stops a second press from sending the same request twice.
    if (_saving || !canEdit())
        co_return;
    const QString name = _nameCtrl->text().trimmed();
    if (name.isEmpty()) {
        _showSnack(u"Please enter a workspace name."_s, true);
        co_return;
    }
    // In custom mode the field's text counts, otherwise the picked preset. A missing "#" is added,
    // so "1a2b3c" becomes "#1a2b3c", while "#12345" is refused. Empty text skips the check and is
    // saved as no colour.
    QString color = _customColorMode ? _customColorCtrl->text().trimmed() : _brandColor;
    if (!color.isEmpty()) {
        if (!color.startsWith(u'#'))
            color.prepend(u'#');
        if (!isBrandColorText(color)) {
            _showSnack(u"Brand color should be a hex code, e.g. %1."_s.arg(brand_colors::motionDefault()), true);
            co_return;
        }
    }
    QPointer self = this;
    _saving = true;
    _syncSaveButtons();

    // Without a palette the brand colour alone is the palette; no colour gives no palette, as a
    // palette of an empty text is no colour at all.
    QStringList palette = _palette;
    if (palette.isEmpty() && !color.isEmpty())
        palette << color;
    const QJsonObject accounts = _accountsWithLinkedIn(_linkedInConnected);
    // All values are read before the request is sent and reused for the local copy afterwards.
    // Reading the fields again after the wait could publish text typed in the meantime that the
    // server never received.
    const QString brandName = _brandNameCtrl->text().trimmed();
    const QString niche = _nicheCtrl->text().trimmed();
    const QString audience = _audienceCtrl->text().trimmed();
    const QString links = _linksCtrl->text().trimmed();
    const QString description = _descriptionCtrl->text().trimmed();
    const std::optional<QString> tone = _tone;
    const std::optional<QString> logo = _logoUrl;
    // An absent tone or logo is sent as an explicit null, whereas empty texts are sent as empty
    // strings.
    const QJsonObject fields{
        {u"name"_s, name},
        {u"brand_name"_s, brandName},
        {u"niche"_s, niche},
        {u"tone"_s, tone ? QJsonValue(*tone) : QJsonValue(QJsonValue::Null)},
        {u"target_audience"_s, audience},
        {u"links"_s, links},
        {u"brand_description"_s, description},
        {u"connected_accounts"_s, accounts},
        {u"brand_color"_s, color},
        {u"brand_palette"_s, QJsonArray::fromStringList(palette)},
        {u"logo_url"_s, logo ? QJsonValue(*logo) : QJsonValue(QJsonValue::Null)},
    };
    bool failed = false;
    try {
        co_await ApiService::updateWorkspace(_workspace.id, fields);
    } catch (const std::exception &) {
        // Only notes the failure, because the page may be gone by now; the message waits until the
        // self check below has passed.
        failed = true;
    }
    if (!self)
        co_return;
    _saving = false;
    _syncSaveButtons();
    if (failed) {
        _showSnack(u"Failed to save settings. Please try again."_s, true);
        co_return;
    }
    // Starts from the loaded workspace so that properties this page does not edit are carried over
    // unchanged.
    Workspace updated = _workspace;
    updated.name = name;
    updated.brandName = brandName;
    updated.niche = niche;
    updated.tone = tone;
    updated.targetAudience = audience;
    updated.links = links;
    updated.brandDescription = description;
    updated.connectedAccounts = Workspace::_parseAccounts(accounts);
    updated.brandColor = color;
    updated.brandPalette = palette;
    updated.logoUrl = logo;
    // Every screen that lists the workspace, the brand kit among them, reads the saved values.
    WorkspaceContextService::instance().applyUpdate(updated);
    // Comes after applyUpdate, so the shared state is already up to date when the screen
    // underneath shows again.
    animations::popWithResult(this, QVariant::fromValue(updated));
}

// Picks a file, checks it and uploads it. The checks run from cheap to specific: size before
// reading, then the content, then the type by extension, and only then is the tile switched to its
// uploading state. Cancelling the dialog ends quietly.
QCoro::Task<> BrandSettingsPage::_pickAndUploadLogo()
{
    if (_uploading || !canEdit())
        co_return;
    QPointer self = this;
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters{
            {u"Images"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s, u"bmp"_s}}};
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a logo"_s, filters);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !path || path->isEmpty())
        co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLogoBytes) {
        if (file.isOpen())
            _showSnack(u"Logo upload failed. Please try again."_s, true);
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        co_return;
    // Judges the bytes instead of the name, so a text file renamed to "logo.png" is refused here,
    // before it can replace the bytes kept for extraction.
    if (!file_content::holds(bytes, file_content::Kind::image)) {
        _showSnack(file_content::refusalText(QFileInfo(*path).fileName(), file_content::Kind::image), true);
        co_return;
    }
    // Kept before the checks: colour extraction prefers the picked bytes.
    _logoBytes = bytes;
    _syncExtractButton();
    const QString fileName = QFileInfo(*path).fileName();
    const auto type = logoContentType(fileName);
    if (!type) {
        _showSnack(u"Please choose a JPEG, PNG, or WebP image."_s, true);
        co_return;
    }
    _uploading = true;
    _syncLogoTile();
    bool failed = false;
    QString url;
    try {
        url = co_await ApiService::uploadWorkspaceLogo(bytes, *type, fileName, _workspace.id);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    _uploading = false;
    if (failed) {
        _showSnack(u"Logo upload failed. Please try again."_s, true);
    } else {
        _logoUrl = url;
        // An existing palette is left alone when the logo is replaced; the user can still extract
        // anew with the button. The extraction reads the bytes stored above, so it needs no
        // download.
        if (_palette.isEmpty())
            detached_task::runDetached(_extractColorsFromLogo(), u"BrandSettingsPage.extract"_s);
    }
    _syncLogoTile();
    _syncExtractButton();
}

// Takes colours from the picked bytes or, without them, from the logo's address, and makes the
// result the palette and brand colour on screen. These become permanent only through _save. With
// no logo at all it first lets the user pick one.
QCoro::Task<> BrandSettingsPage::_extractColorsFromLogo()
{
    if (_extracting || !canEdit())
        co_return;
    QPointer self = this;
    // Reads members through the page pointer, so after a wait it may be called only once self has
    // been tested; the condition below relies on its left-to-right order for that.
    const auto hasLogo = [this] {
        return (_logoBytes && !_logoBytes->isEmpty()) || (_logoUrl && !_logoUrl->isEmpty());
    };
    if (!hasLogo()) {
        co_await _pickAndUploadLogo();
        // The upload may already have started an extraction of its own.
        if (!self || !hasLogo() || _extracting)
            co_return;
    }
    _extracting = true;
    _syncExtractButton();
    std::optional<QString> failure;
    BrandPaletteResult result;
    try {
        auto &extractor = ImagePaletteExtractorService::instance();
        // Local bytes come first: they spare a download and may be newer than the uploaded logo.
        // If there are none, hasLogo has already ensured that the address is present and not
        // empty, so dereferencing it is valid.
        if (_logoBytes && !_logoBytes->isEmpty())
            result = co_await extractor.extractFromBytes(*_logoBytes);
        else
            result = co_await extractor.extractFromUrl(*_logoUrl);
    } catch (const std::exception &error) {
        failure = brand_settings::cleanError(error);
    }
    if (!self)
        co_return;
    _extracting = false;
    if (failure) {
        _showSnack(u"Could not extract colors from logo: "_s + *failure, true);
    } else {
        _palette = result.colors;
        _brandColor = result.primaryHex();
        // The main colour is treated like an applied palette tile: custom mode, with its text in
        // the field, where the user can still adjust it before saving.
        _customColorMode = true;
        _customColorCtrl->setText(_brandColor);
        // Also covers an empty result, for which _syncColors would leave the former card standing.
        _syncPaletteCard();
        _syncColors();
        _showSnack(u"Extracted %1 brand colors from logo: %2"_s.arg(result.colors.size()).arg(result.colors.join(u", "_s)));
    }
    _syncExtractButton();
}

// Asks first, then deletes, then leaves both screens that depended on the workspace. The owner
// check is repeated here although the button exists only for owners, so the rule holds for any
// caller.
QCoro::Task<> BrandSettingsPage::_deleteWorkspace()
{
    if (_deleting || !_workspace.isOwner())
        co_return;
    QPointer self = this;
    brand_settings::Question question;
    question.objectName = u"brandDeleteDialog"_s;
    question.icon = AppIcon::trash;
    question.color = AppThemeContext::colors(this).error;
    question.title = u"Delete Workspace"_s;
    question.text = u"Are you sure you want to delete this workspace? This will remove all post history, "
                                   u"scheduled content, and brand details."_s;
    question.accept = u"Delete"_s;
    question.centredText = true;
    const bool confirmed = co_await brand_settings::ask(this, question);
    // The page can disappear while the question is open, so even a confirmed answer is dropped if
    // it has.
    if (!confirmed || !self)
        co_return;
    // Set only after the confirmation, so cancelling leaves the button as it was. On success it is
    // not reset: the page is about to close, and the button must not start a second deletion.
    _deleting = true;
    _syncDeleteButton();
    bool failed = false;
    try {
        co_await ApiService::deleteWorkspace(_workspace.id);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        _deleting = false;
        _syncDeleteButton();
        _showSnack(u"Failed to delete workspace."_s, true);
        co_return;
    }
    // Closes this screen, then the one that opened it (the workspace is gone for both).
    QPointer<PageNavigator> navigator = PageNavigator::of(this);
    if (!navigator || !navigator->canPop())
        co_return;
    navigator->pop();
    // The value true reaches whoever opened the second screen; the first pop carries no result.
    if (navigator && navigator->canPop())
        navigator->pop(QVariant(true));
}

void BrandSettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _relayout();
}

void BrandSettingsPage::_relayout()
{
    // Measures the room left between the side gutters: a page 1000 wide with a gutter of 24 has
    // 952. That figure, not the window's width, is compared with the threshold, and a page exactly
    // at the threshold gets two columns.
    const int available = width() - 2 * ResponsiveContext::of(this).gutter();
    const bool side = available >= kTwoColumnsFrom;
    _sideBySide = side;
    _columns->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _columns->setSpacing(side ? kSettingsColumnGap : 28);
}
