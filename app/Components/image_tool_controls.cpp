/*
 * Builds the controls shared by image tools: a style strip, a folding settings tile, an image box,
 * model lists with their dropdown, and a result card. Choices travel outwards through
 * std::function callbacks, which are tested before each call, so an empty one is allowed. The
 * selector classes keep their own current state, while the free functions return ready widgets
 * that hold only copies of what they were given. Fields and content handed in by a caller are
 * moved under the new widget, which then owns them.
 */
#include "Components/image_tool_controls.h"

#include "Components/linked_folder_buttons.h"
#include "Components/media_widgets.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/icon_view.h"
#include "Widgets/copy_as_button.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A row that takes a tap anywhere on it.
class TapRow final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    // Acts on release, and only inside the row, so a press can be called off by sliding away
    // before letting go.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

} // namespace

// The list order is the order of the chips. The ids go to the selection callback and also form the
// chip object names, which setSelectedId() compares.
const QList<StylePreset> &StylePreset::all()
{
    static const QList<StylePreset> presets = {
        {u"photorealistic"_s, u"Photorealistic"_s, AppIcon::camera},
        {u"cinematic"_s, u"Cinematic Moody"_s, AppIcon::video},
        {u"high_contrast_yt"_s, u"YouTube Vibrant"_s, AppIcon::explore},
        {u"cyberpunk"_s, u"Neon Cyberpunk"_s, AppIcon::magicWand},
        {u"3d_render"_s, u"3D Pixiesque"_s, AppIcon::build},
        {u"anime"_s, u"Modern Anime"_s, AppIcon::edit},
        {u"minimalist"_s, u"Clean SaaS"_s, AppIcon::copy},
        {u"fantasy"_s, u"Epic Fantasy Art"_s, AppIcon::star},
    };
    return presets;
}

StylePresetSelector::StylePresetSelector(QString selectedId, std::function<void(const QString &)> onSelected,
                                         QWidget *parent)
    : QWidget(parent), _selected(std::move(selectedId)), _onSelected(std::move(onSelected))
{
    setObjectName(u"stylePresetSelector"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 18, this));
    heading->addWidget(media_widgets::label(u"Style Presets"_s, u"title-sm"_s, this, false));
    heading->addStretch(1);
    column->addLayout(heading);

    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto &preset : StylePreset::all()) {
        auto *chip = new QToolButton(strip);
        chip->setObjectName(u"styleChip_"_s + preset.id);
        chip->setText(preset.label);
        chip->setIcon(icons::icon(preset.icon, colorFor(ColorRole::primary), 16));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setCheckable(true);
        chip->setFixedHeight(38);
        style::addClass(chip, u"chip"_s);
        // The id is copied into the handler because preset is only a loop variable.
        connect(chip, &QToolButton::clicked, this, [this, id = preset.id] {
            StudioErgonomicsService::instance().feedbackSelection();
            // Clicking a checkable button toggles it first, so a click on the chosen chip would
            // leave it unchecked; this call checks it again and clears the others. It runs before
            // the callback, which therefore sees the new selection.
            setSelectedId(id);
            if (_onSelected)
                _onSelected(id);
        });
        row->addWidget(chip);
        _chips.append(chip);
    }
    row->addStretch(1);
    auto *scroll = new QScrollArea(this);
    // The scroll area takes ownership of the strip, which was created without a parent. Qt wants
    // the strip's layout in place before this call, so the chips are added first.
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The chips are 38 high, so 12 pixels remain as room for the horizontal scroll bar.
    scroll->setFixedHeight(50);
    style::addClass(scroll->viewport(), u"transparent"_s);
    style::addClass(strip, u"transparent"_s);
    column->addWidget(scroll);
    // Needs the finished chip list; called any earlier, the initial choice would not be marked.
    setSelectedId(_selected);
}

// Marks the chip without calling _onSelected, so a caller can set the choice without getting an
// echo. An id that matches no preset leaves every chip unchecked.
void StylePresetSelector::setSelectedId(const QString &id)
{
    _selected = id;
    for (auto *chip : std::as_const(_chips))
        chip->setChecked(chip->objectName() == u"styleChip_"_s + id);
}

// Both fields come from the caller and must not be null, as they are used at once. They are moved
// into the tile, which deletes them with itself, so the caller's pointers must not be used after
// the tile is gone.
AdvancedImageSettingsTile::AdvancedImageSettingsTile(QPlainTextEdit *negativePrompt, QLineEdit *seed, QWidget *parent)
    : QFrame(parent), _seed(seed)
{
    setObjectName(u"advancedImageSettings"_s);
    style::setClass(this, u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *header = new TapRow(this);
    header->setObjectName(u"advancedToggle"_s);
    header->setCursor(Qt::PointingHandCursor);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new IconView(AppIcon::settings, ColorRole::primary, 20, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(media_widgets::label(u"Advanced Controls"_s, u"title-sm"_s, header, false));
    titles->addWidget(media_widgets::label(u"Negative prompt & Seed reproducibility"_s, u"caption"_s, header, false));
    headerRow->addLayout(titles, 1);
    auto *chevron = new IconView(AppIcon::chevronDown, ColorRole::textTertiary, 18, header);
    headerRow->addWidget(chevron);
    header->setMinimumHeight(44);
    column->addWidget(header);

    _body = new QWidget(this);
    auto *body = new QVBoxLayout(_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    auto *divider = new QFrame(_body);
    style::setClass(divider, u"divider"_s);
    body->addWidget(divider);
    body->addWidget(media_widgets::label(u"Negative Prompt (What to exclude)"_s, u"label-md"_s, _body));
    negativePrompt->setParent(_body);
    negativePrompt->setObjectName(u"negativePromptField"_s);
    negativePrompt->setPlaceholderText(u"e.g. blurry, distorted, low quality, extra limbs, watermark"_s);
    // Room for two text lines plus 24 pixels: a line spacing of 16 gives 56. The font is measured
    // once, here, so a later font change does not alter the height.
    negativePrompt->setFixedHeight(negativePrompt->fontMetrics().lineSpacing() * 2 + 24);
    body->addWidget(negativePrompt);
    body->addWidget(media_widgets::label(u"Seed (Lock for identical composition)"_s, u"label-md"_s, _body));
    auto *seedRow = new QHBoxLayout;
    seed->setParent(_body);
    seed->setObjectName(u"seedField"_s);
    seed->setPlaceholderText(u"Random (-1 or blank)"_s);
    seed->setInputMethodHints(Qt::ImhDigitsOnly);
    seedRow->addWidget(seed, 1);
    auto *dice = new QPushButton(u"Dice"_s, _body);
    dice->setObjectName(u"diceButton"_s);
    dice->setIcon(icons::icon(AppIcon::refresh, colorFor(ColorRole::primary), 16));
    style::addClass(dice, u"text"_s);
    // Writes into the caller's own seed field, so whoever reads that field gets the rolled number.
    connect(dice, &QPushButton::clicked, this,
            [this] { _seed->setText(diceSeed(QDateTime::currentMSecsSinceEpoch())); });
    seedRow->addWidget(dice);
    body->addLayout(seedRow);
    column->addWidget(_body);

    // Assigned only now because it works on _body, built above. setExpanded() has to run first,
    // since the chevron is chosen from the updated _expanded. The chevron belongs to the header
    // that stores this handler, so the captured pointer does not outlive it.
    header->onTap = [this, chevron] {
        setExpanded(!_expanded);
        chevron->setIcon(_expanded ? AppIcon::chevronUp : AppIcon::chevronDown);
    };
    // Starts folded, which matches the downward chevron the header was built with.
    setExpanded(false);
}

// Only hides the body: text typed into the two fields survives folding and unfolding.
void AdvancedImageSettingsTile::setExpanded(bool expanded)
{
    _expanded = expanded;
    _body->setVisible(expanded);
}

// Keeps the last six digits of the time, giving 0 to 999999 without leading zeros: 1234567890123
// gives "890123" and 1000000000042 gives "42".
QString AdvancedImageSettingsTile::diceSeed(qint64 epochMs)
{
    return QString::number(epochMs % 1000000);
}

ImagePickerBox::ImagePickerBox(std::optional<QByteArray> imageBytes, std::function<void()> onTap, QString placeholder,
                               QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap)), _placeholder(std::move(placeholder))
{
    setObjectName(u"imagePickerBox"_s);
    setAccessibleName(_placeholder);
    setFixedHeight(200);
    setCursor(Qt::PointingHandCursor);
    setImageBytes(std::move(imageBytes));
    // The box paints itself with theme colours, so it needs a repaint when a theme is applied.
    // qOverload picks the update() without arguments.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

// Resets the image first, so absent, empty or undecodable bytes all end in a null image, and
// paintEvent() then draws the placeholder instead of the previous picture.
void ImagePickerBox::setImageBytes(std::optional<QByteArray> bytes)
{
    _image = QImage();
    if (bytes)
        _image.loadFromData(*bytes);
    update();
}

// Holds the action apart from the mouse handling, so it can run without a mouse event.
void ImagePickerBox::tap()
{
    if (_onTap)
        _onTap();
}

void ImagePickerBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

// Draws one of two pictures. With a null image it paints the placeholder and returns early;
// otherwise it paints the image cropped to the rounded box, with a "Change" chip on top.
void ImagePickerBox::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The outline is 1.5 wide and so reaches 0.75 beyond the path; the inset of 1 keeps it inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    if (_image.isNull()) {
        QColor fill = c.primary;
        fill.setAlphaF(0.04f);
        p.fillPath(path, c.surface);
        // The tint has only 4 percent opacity, so the surface colour goes underneath it first.
        p.fillPath(path, fill);
        QPen dashed(c.cardBorder, 1.5, Qt::DashLine);
        p.setPen(dashed);
        p.drawPath(path);
        // The badge sits 26 above the middle to leave room for two lines of text. With the height
        // of 200 the middle is at 100 and the badge centre at 74, so the circle spans 48 to 100,
        // the placeholder 108 to 130 and the hint 130 to 150.
        const QPointF centre = box.center() - QPointF(0, 26);
        QColor badge = c.primary;
        badge.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        p.drawEllipse(centre, 26, 26);
        icons::paint(p, QRectF(centre - QPointF(12, 12), QSizeF(24, 24)), AppIcon::image, c.primary);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(c.textPrimary);
        p.drawText(QRectF(box.left(), centre.y() + 34, box.width(), 22), Qt::AlignCenter, _placeholder);
        f.setPixelSize(12);
        f.setWeight(QFont::Normal);
        p.setFont(f);
        p.setPen(c.textTertiary);
        p.drawText(QRectF(box.left(), centre.y() + 56, box.width(), 20), Qt::AlignCenter,
                   u"Tap to browse your gallery"_s);
        return;
    }
    // The clip rounds the corners of the image and also cuts off what the scaling below pushes
    // outside the box.
    p.setClipPath(path);
    // Scales until both sides are covered. In a 400 by 200 widget the box is 398 by 198, so a
    // square image becomes 398 by 398; centred, it loses 100 pixels at the top and 100 at the
    // bottom.
    const QSizeF scaled = QSizeF(_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    p.drawImage(target, _image);
    // Clipping ends before the outline is drawn, otherwise the outer half of the stroke would be
    // cut away. No brush is set yet, so drawPath() leaves the image uncovered.
    p.setClipping(false);
    p.setPen(QPen(c.primary, 1.5));
    p.drawPath(path);
    // The chip is 84 by 28 and lies 12 in from the right and bottom edges; the radius of 14 is
    // half its height, which makes the ends round.
    const QRectF chip(box.right() - 96, box.bottom() - 40, 84, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(chip, 14, 14);
    icons::paint(p, QRectF(chip.left() + 10, chip.top() + 7, 14, 14), AppIcon::edit, Qt::white);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(Qt::white);
    // The icon ends 24 from the left of the chip, so starting the text at 28 leaves a gap of 4.
    p.drawText(chip.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, u"Change"_s);
}

namespace media_models {

// Each entry holds the id reported to the caller, then the name and badge that selector() joins
// for display. The first entry matters: selector() shows it when the given id is not in the list.
const QList<Option> &image()
{
    static const QList<Option> options = {
        {u"flux-schnell"_s, u"FLUX.1 Schnell"_s, u"⚡ FAST PREVIEW"_s},
        {u"sd-3.5-turbo"_s, u"Stable Diffusion 3.5 Turbo"_s, u"⚡ SD TURBO"_s},
        {u"flux-dev"_s, u"FLUX.1 Dev"_s, u"🎨 PHOTOREALISM"_s},
        {u"nano-banana-2"_s, u"Nano Banana 2 (Gemini 3.1 Flash)"_s, u"🍌 NANO BANANA 2"_s},
        {u"seed-dream-4"_s, u"Seed Dream 4.0 (ByteDance)"_s, u"🌱 SEED DREAM 4.0"_s},
        {u"sd-3.5-large"_s, u"Stable Diffusion 3.5 Large"_s, u"STABILITY AI"_s},
        {u"recraft-v3"_s, u"Recraft V3"_s, u"📐 DESIGN LEADER"_s},
        {u"flux-pro"_s, u"FLUX 1.1 Pro"_s, u"💎 PRO MASTER"_s},
        {u"ideogram-2-turbo"_s, u"Ideogram v2 Turbo"_s, u"⚡ FAST TYPE"_s},
        {u"nano-banana-2-pro"_s, u"Nano Banana 2 Pro (Gemini 3 Pro)"_s, u"🍌 NANO BANANA 2 PRO"_s},
        {u"seed-dream-5-pro"_s, u"Seed Dream 5.0 Pro (ByteDance)"_s, u"🌱 SEED DREAM 5.0 PRO"_s},
        {u"flux-pro-ultra"_s, u"FLUX 1.1 Pro Ultra"_s, u"📸 4K RAW"_s},
        {u"recraft-v3-vector"_s, u"Recraft V3 Vector (SVG)"_s, u"🖌️ VECTOR & SVG"_s},
        {u"ideogram-2"_s, u"Ideogram v2 Studio"_s, u"🔤 TYPOGRAPHY SOTA"_s},
    };
    return options;
}

const QList<Option> &outpainting()
{
    static const QList<Option> options = {
        {u"flux-fill-dev"_s, u"FLUX.1 Fill Dev"_s, u"🎨 STUDIO OUTPAINT"_s},
        {u"flux-fill-pro"_s, u"FLUX.1 Fill Pro"_s, u"💎 MASTER FILL"_s},
        {u"sd-3.5-outpaint"_s, u"Stability AI Outpaint SD 3.5"_s, u"STABILITY AI"_s},
        {u"imagen-3-outpaint"_s, u"Google Imagen 3 Outpainting"_s, u"GOOGLE AI"_s},
    };
    return options;
}

const QList<Option> &backgroundRemoval()
{
    static const QList<Option> options = {
        {u"birefnet"_s, u"BiRefNet v2 Ultra"_s, u"✂️ HIGH PRECISION"_s},
        {u"stability"_s, u"Stability AI Remove Background"_s, u"STUDIO"_s},
        {u"rmbg-2.0"_s, u"RMBG 2.0 (BRIA AI)"_s, u"🏢 ENTERPRISE"_s},
        {u"depthlab"_s, u"Apple DepthLab Matting"_s, u"🎯 SOFT GRADIENT"_s},
        {u"rembg-u2net"_s, u"Rembg U2Net HD"_s, u"⚡ ULTRA FAST"_s},
    };
    return options;
}

namespace {

// Puts a caption above the dropdown and moves the dropdown into the new box, which then owns it.
// The caption doubles as the box's object name, so rewording it also changes how the box is found.
// buildAspectRatioDropdown() below uses this helper too.
QWidget *captioned(const QString &caption, VDropdown *dropdown, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(caption);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(media_widgets::label(caption, u"label-md"_s, box, false));
    dropdown->setParent(box);
    column->addWidget(dropdown);
    return box;
}

} // namespace

// The dropdown knows only display texts, so the id is turned into a text on the way in and back
// into an id by position on the way out. That needs each name and badge pair to be unique within a
// list, because indexOf() returns the first match.
QWidget *selector(const QList<Option> &options, const QString &selectedId,
                    std::function<void(const QString &)> onChanged, QWidget *parent)
{
    QStringList items;
    QString shown;
    for (const auto &option : options) {
        const QString item = option.name + u"  ·  "_s + option.badge;
        items.append(item);
        if (option.id == selectedId)
            shown = item;
    }
    // An unknown id shows the first option, but onChanged is not called here, so the caller is not
    // told of the replacement. With an empty list the shown value stays empty.
    if (shown.isEmpty() && !items.isEmpty())
        shown = items.first();
    // The handler keeps its own copies of options and items, so the caller's list need not outlive
    // this call.
    auto *dropdown = new VDropdown(VDropdownOptions{}
                                       .withLabel(u"AI Model"_s)
                                       .withValue(shown)
                                       .withItems(items)
                                       .withIcon(AppIcon::sparkles)
                                       .withOnChanged([options, items, onChanged](const QString &item) {
                                           // Both lists were filled in the same loop, so a
                                           // position in items is valid in options. A text that is
                                           // not found gives -1 and is ignored.
                                           const auto at = items.indexOf(item);
                                           if (at >= 0 && onChanged)
                                               onChanged(options[at].id);
                                       }),
                                   nullptr);
    dropdown->setObjectName(u"modelSelector"_s);
    return captioned(u"AI Model"_s, dropdown, parent);
}

} // namespace media_models

namespace premium_result_container {

// Returns a card without a parent, so the caller has to place it or delete it. The content must
// not be null; it becomes a child of the card and is deleted with it.
QFrame *premiumResultContainer(QWidget *content, QWidget *context, std::optional<QByteArray> imageBytes,
                               const QString &fileName, std::function<void()> onDownload)
{
    Q_UNUSED(context);
    auto *card = new QFrame;
    card->setObjectName(u"premiumResultContainer"_s);
    style::addClass(card, u"premium-result"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 20, card));
    header->addWidget(media_widgets::label(u"Generated Result"_s, u"title-md"_s, card, false), 1);
    // Copying and saving to the linked folder need the bytes themselves, so these buttons appear
    // only when bytes are given. The download button is added in either case, since it relies on
    // the callback alone.
    if (imageBytes) {
        auto *copy = new CopyImageButton(*imageBytes, card);
        header->addWidget(copy);
        header->addWidget(new SaveToLinkedFolderButton(*imageBytes, std::nullopt, fileName, card));
    }
    auto *download = new QToolButton(card);
    download->setObjectName(u"resultDownloadButton"_s);
    download->setToolTip(u"Download"_s);
    download->setIcon(icons::icon(AppIcon::download, colorFor(ColorRole::primary), 20));
    // Using the card as context ends the connection when the card is destroyed. The callback is
    // captured by value, so it stays valid after this function returns.
    QObject::connect(download, &QToolButton::clicked, card, [onDownload] {
        StudioErgonomicsService::instance().feedbackLight();
        if (onDownload)
            onDownload();
    });
    header->addWidget(download);
    column->addLayout(header);
    content->setParent(card);
    column->addWidget(content);
    return card;
}

// The callback takes an optional, yet from here it always receives a value, as it runs only when
// an item is chosen. The label serves as dropdown label, accessible name, caption and object name
// of the returned box.
QWidget *buildAspectRatioDropdown(QWidget *context, std::function<void(std::optional<QString>)> onChanged,
                                    const QString &value, const QStringList &items, const QString &label)
{
    auto *dropdown = new VDropdown(VDropdownOptions{}.withLabel(label).withValue(value).withItems(items).withOnChanged(
                                       [onChanged](const QString &chosen) {
                                           StudioErgonomicsService::instance().feedbackSelection();
                                           if (onChanged)
                                               onChanged(chosen);
                                       }),
                                   nullptr);
    dropdown->setAccessibleName(label);
    return media_models::captioned(label, dropdown, context);
}

} // namespace premium_result_container
