/*
 * Builds the appearance page, where a click changes the theme controller and the page redraws
 * itself from the controller's state. The body is built anew for a Look, the snapshot of mode,
 * preset, custom colours and palette, and an equal Look is skipped. A rebuild carries the focus
 * over by object name and the previously marked preset over for the chip animation, so the names
 * and the order of steps in rebuild() matter. Blocks register an entrance effect until the page is
 * first shown, and that show event plays them.
 */
#include "Settings/appearance_page.h"

#include "Components/settings_page_parts.h"
#include "Settings/preference_page_kit.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "UI/kit_settings.h"
#include "UI/motion_effect.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;
using preference_kit::Glyph;

namespace appearance {

const std::vector<QColor> &accentColors()
{
    // Built on the first call and kept. A colour's position becomes its swatch's object name, so
    // the third one is accent_2 and inserting an entry shifts the names after it.
    static const std::vector<QColor> colors = [] {
        std::vector<QColor> list;
        for (quint32 argb : {0xFFF43F5Eu, 0xFFBE3DDCu, 0xFFEC4899u, 0xFFE11D48u, 0xFF8B5CF6u, 0xFF3B82F6u, 0xFF10B981u,
                             0xFFF59E0Bu, 0xFF06B6D4u, 0xFFE2E8F0u})
            list.push_back(color_math::fromArgb(argb));
        return list;
    }();
    return colors;
}

const std::vector<BackgroundShade> &backgroundShades()
{
    // Order matters as for the accents: the rows are named shade_0 to shade_5 by position.
    static const std::vector<BackgroundShade> shades = {
        {u"Pitch Black"_s, u"Pure OLED black"_s, color_math::fromArgb(0xFF000000u)},
        {u"Midnight Void"_s, u"Default subtle violet-black"_s, color_math::fromArgb(0xFF08080Fu)},
        {u"Deep Slate"_s, u"Modern charcoal dark"_s, color_math::fromArgb(0xFF0C0D14u)},
        {u"Navy Shadows"_s, u"Deep oceanic midnight"_s, color_math::fromArgb(0xFF040D1Au)},
        {u"Forest Void"_s, u"Cyberpunk emerald shade"_s, color_math::fromArgb(0xFF050E09u)},
        {u"Plum Noir"_s, u"Velvet deep berry"_s, color_math::fromArgb(0xFF0D070Eu)},
    };
    return shades;
}

bool presetIsMarked(const QString &presetId, const ThemeController &theme)
{
    // A custom accent or background unmarks the preset, although presetId() may still return it.
    return theme.presetId() == presetId && !theme.customPrimary() && !theme.customBg();
}

} // namespace appearance

namespace {

// Length of a block's fade when the page first shows.
constexpr int kFadeMs = 400;
// Length of a preset chip's change between marked and unmarked.
constexpr int kChipMs = 200;

struct ModeOption {
    ThemeMode mode;
    Glyph glyph;
    QString title;
    QString description;
};

const std::vector<ModeOption> &modeOptions()
{
    static const std::vector<ModeOption> options = {
        {ThemeMode::system, Glyph::autoBrightness, u"System"_s, u"Follows your device's settings"_s},
        {ThemeMode::light, Glyph::sun, u"Light"_s, u"Clean, crisp, and high-contrast"_s},
        {ThemeMode::dark, Glyph::moon, u"Dark"_s, u"Deep, rich, and easy on the eyes"_s},
    };
    return options;
}

// Mixes channel by channel, alpha included: 0.2 and 0.6 at t = 0.5 give 0.4. Keep t within 0 to 1;
// the chip's OutCubic easing does not overshoot.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
                            lerp(from.alphaF(), to.alphaF()));
}

// A whole-row button in the look of its classes; its labels let the press through.
QPushButton *rowButton(const QString &name, const QString &accessible, const QString &classes)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);   // a click chooses; it leaves no focus frame behind
    style::addClass(button, u"appearance-row "_s + classes);
    return button;
}

// A background shade's row: drawn in the shade itself, whichever theme is active, with its
// swatch at the lead; the outline follows the theme.
class ShadeRow final : public QPushButton {
public:
    ShadeRow(const QColor &shade, bool marked, QWidget *swatch) : _shade(shade), _marked(marked), _swatch(swatch) {}

protected:
    // Replaces the button's own drawing; the title, line and check are child labels and are
    // painted on top.
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal line = _marked ? 2 : 1;
        // The pen straddles the path, so the box shrinks by half the line: 1 pixel for a marked
        // row, 0.5 otherwise. Without it the outer half would be cut off.
        const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        // The focus colour wins over the mark, so a marked row that has the focus shows it.
        const QColor edge = hasFocus() ? QColor(255, 255, 255, 160) : _marked ? c.primary : c.cardBorder;
        p.setPen(QPen(edge, line));
        p.setBrush(_shade);
        p.drawRoundedRect(box, 12, 12);
        // The swatch is an empty widget that reserves a place in the layout. The row draws the
        // circle there, still filled with the shade by the brush set above.
        if (_swatch) {
            const QRectF dot = QRectF(_swatch->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(QColor(255, 255, 255, 70), 1));
            p.drawEllipse(dot);
        }
    }

private:
    QColor _shade;
    bool _marked;
    // Placed in the row by fillOptionRow(), which makes it a child, so it is deleted with the row.
    QWidget *_swatch;
};

// Lays a choice row out: its leading mark, the title over the line, and the check when chosen.
void fillOptionRow(QPushButton *row, QMargins margins, QWidget *lead, QLabel *title, QLabel *line, QLabel *check)
{
    // The layout sits on the row, so adding the widgets also makes the row their owner.
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    // The gap follows the left margin: 16 gives 14 for the mode rows, 14 gives 12 for the shade
    // rows.
    layout->setSpacing(margins.left() - 2);
    layout->addWidget(lead);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    if (check)
        layout->addWidget(check);
    // This has to come last: the labels become children of the row when they enter its layout, and
    // the search finds children.
    for (QLabel *label : row->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QLabel *checkMark(AppIcon icon, const QColor &color, int size)
{
    auto *mark = new QLabel;
    mark->setObjectName(u"checkMark"_s);
    mark->setPixmap(icons::pixmap(icon, color, size));
    return mark;
}

// Its colour as a 40-pixel circle with a glow of the same colour; the chosen one has a white
// ring and check.
class AccentSwatch final : public QAbstractButton {
public:
    AccentSwatch(const QColor &color, bool marked) : _color(color), _marked(marked)
    {
        // Larger than the 40-pixel disc, to leave room for the glow and the focus ring.
        setFixedSize(kSide, kSide);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(u"Accent "_s + color.name(QColor::HexRgb).toUpper());
        setProperty("chosen", marked);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = rect().toRectF().center();
        const qreal blur = _marked ? 10.0 : 4.0;
        QRadialGradient glow(centre, kRadius + blur);
        // The glow keeps its full colour up to this share of its radius and fades to nothing at
        // the rim: marked, (20 - 5) / 30 = 0.5; unmarked, (20 - 2) / 24 = 0.75.
        const qreal edge = (kRadius - blur / 2) / (kRadius + blur);
        glow.setColorAt(edge, color_math::withOpacity(_color, _marked ? 0.6 : 0.2));
        glow.setColorAt(1.0, color_math::withOpacity(_color, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, kRadius + blur, kRadius + blur);
        // The disc covers the middle of the glow, so it is drawn after it.
        p.setBrush(_color);
        p.drawEllipse(centre, kRadius, kRadius);
        if (_marked) {
            p.setPen(QPen(Qt::white, 2.5));
            p.setBrush(Qt::NoBrush);
            // Moved in by half the 2.5 pen, so the ring's outer edge meets the disc's edge at 20.
            p.drawEllipse(centre, kRadius - 1.25, kRadius - 1.25);
            icons::paint(p, QRectF(centre - QPointF(10, 10), QSizeF(20, 20)), AppIcon::check, Qt::white);
        }
        if (hasFocus()) {
            p.setPen(QPen(AppThemeContext::colors().textPrimary, 1.2, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            // At radius 24 it lies outside the disc and inside the 28 available from the centre.
            p.drawEllipse(centre, kRadius + 4, kRadius + 4);
        }
    }

private:
    static constexpr int kSide = 56;
    static constexpr qreal kRadius = 20.0;
    QColor _color;
    bool _marked;
};

// The circle of the preview card's badge: the set's brand gradient and a white sparkle.
QLabel *brandBadge(const AppColors &colors, int size)
{
    auto *badge = new QLabel;
    badge->setFixedSize(size, size);
    badge->setPixmap(preference_kit::painted(size, [&](QPainter &p) {
        const QRectF area(0, 0, size, size);
        p.setPen(Qt::NoPen);
        p.setBrush(colors.brandGradient(area));
        p.drawEllipse(area);
        // Half the badge, centred: a size of 44 gives a 22-pixel sparkle starting at 11.
        const qreal icon = size * 0.5;
        icons::paint(p, QRectF((size - icon) / 2, (size - icon) / 2, icon, icon), AppIcon::sparkles, Qt::white);
    }));
    return badge;
}

} // namespace

// ---- _PresetChip ----

_PresetChip::_PresetChip(const AppThemePreset &preset, bool selected, std::function<void()> onTap, bool wasSelected,
                         QWidget *parent)
    : QAbstractButton(parent), _preset(preset), _selected(selected), _look(selected ? 1.0 : 0.0)
{
    // rebuild() finds the chip again by this name to give the focus back.
    setObjectName(u"preset_"_s + preset.id);
    setText(preset.name);
    setAccessibleName(preset.name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setProperty("chosen", selected);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    // The chip is new after each rebuild, so wasSelected carries the earlier state in. A
    // difference means the mark has just moved, and the chip starts from the old look and runs to
    // the new one; otherwise, or with reduced motion, _look stays at its final value.
    if (wasSelected != selected && !KitSettings::instance().reducedMotion()) {
        _look = wasSelected ? 1.0 : 0.0;
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(kChipMs);
        animation->setStartValue(_look);
        animation->setEndValue(selected ? 1.0 : 0.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _look = value.toReal();
            update();
        });
        // The animation deletes itself when done, and as a child of the chip it goes with it if a
        // rebuild comes first.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

QSize _PresetChip::sizeHint() const
{
    QFont bold = font();
    // Measured in bold even for an unmarked chip, so the text still fits when the weight changes.
    bold.setWeight(QFont::Bold);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(_preset.name);
    // Margin, dot, gap, text, then gap and check when marked, and margin. A 60-pixel name needs
    // 112, or 134 when marked; paintEvent() places its parts by the same numbers.
    return QSize(14 + 16 + 8 + textWidth + (_selected ? 8 + 14 : 0) + 14, 40);
}

void _PresetChip::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppThemeContext::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color_math::blendOver(color_math::withOpacity(_preset.primary, 0.15), colors.card);
    // The border grows from 1 to 2 pixels with _look, and the frame shrinks by half of it to stay
    // inside the widget.
    const qreal border = 1.0 + _look;
    const QRectF frame = rect().toRectF().adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(mix(colors.cardBorder, _preset.primary, _look), border));
    p.setBrush(mix(colors.card, tint, _look));
    p.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    if (hasFocus()) {
        p.setPen(QPen(colors.textPrimary, 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(3, 3, -3, -3), frame.height() / 2 - 3, frame.height() / 2 - 3);
    }
    const QRectF dot(14, (height() - 16) / 2.0, 16, 16);
    QLinearGradient gradient(dot.topLeft(), dot.bottomRight());
    gradient.setColorAt(0, _preset.primary);
    gradient.setColorAt(1, _preset.secondary);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(dot);
    QFont shown = font();
    // The weight is switched at the halfway point, while the colours change gradually.
    shown.setWeight(_look > 0.5 ? QFont::Bold : QFont::Medium);
    p.setFont(shown);
    p.setPen(mix(colors.textPrimary, _preset.primary, _look));
    const QRectF textArea(dot.right() + 8, 0, width() - dot.right() - 8, height());
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, _preset.name);
    // A chip that loses its mark has no room for the check, so the check fades in but never out.
    if (_selected) {
        p.setOpacity(_look);
        icons::paint(p, QRectF(width() - 14 - 14, (height() - 14) / 2.0, 14, 14), AppIcon::check, _preset.primary);
    }
}

// ---- _LivePreviewCard ----

_LivePreviewCard::_LivePreviewCard(const AppColors &colors, QWidget *parent) : QFrame(parent), _colors(colors)
{
    // The palette is passed in and used while building, so pixmaps such as the badge keep those
    // colours; a theme change shows through a new card.
    setObjectName(u"livePreview"_s);
    style::addClass(this, u"appearance-preview"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(brandBadge(colors, 44));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = settings_parts::label(u"Vantrel AI"_s, u"title-sm"_s);
    auto *line = settings_parts::label(u"Live color preview"_s, u"body-sm"_s);
    texts->addWidget(title);
    texts->addWidget(line);
    head->addLayout(texts, 1);
    column->addLayout(head);

    auto *strip = new QFrame;
    strip->setObjectName(u"previewStrip"_s);
    style::addClass(strip, u"appearance-preview-strip"_s);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(12, 10, 12, 10);
    stripRow->setSpacing(10);
    auto *palette = new QLabel;
    palette->setPixmap(preference_kit::glyph(Glyph::palette, colors.primary, 18));
    stripRow->addWidget(palette);
    auto *roles = settings_parts::label(u"Primary accent · Border · Surface"_s, u"body-sm text-primary"_s);
    stripRow->addWidget(roles, 1);
    column->addWidget(strip);

    // Both only show how buttons look in this set.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *primary = new QPushButton(u"Primary Button"_s);
    primary->setObjectName(u"previewPrimary"_s);
    primary->setMinimumHeight(42);
    style::addClass(primary, u"appearance-preview-primary"_s);
    auto *secondary = new QPushButton(u"Secondary"_s);
    secondary->setObjectName(u"previewSecondary"_s);
    secondary->setMinimumHeight(42);
    style::addClass(secondary, u"appearance-preview-secondary"_s);
    buttons->addWidget(primary, 1);
    buttons->addWidget(secondary, 1);
    column->addLayout(buttons);
}

// ---- AppearancePage ----

AppearancePage::AppearancePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"AppearancePage"_s);
    setFocusPolicy(Qt::ClickFocus);
    page_sheet::attach(this, feature_rules::settingsPages);
    QVBoxLayout *column = settings_parts::scaffold(this, u"Appearance"_s);
    // Holds nothing but the body, so a rebuild can swap it without touching what the scaffold put
    // above or the stretch below.
    _host = new QVBoxLayout;
    _host->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_host);
    column->addStretch(1);
    rebuild();
    // The controller's own change, and the colours once the theme is applied (also when the
    // desktop's scheme turns in the system mode); equal looks are not built twice.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AppearancePage::rebuildIfChanged);
    connect(&AppTheme::instance(), &AppTheme::applied, this, &AppearancePage::rebuildIfChanged);
}

AppearancePage::Look AppearancePage::currentLook()
{
    // Whatever buildBody() draws from has to be part of this snapshot; a theme value left out
    // would change without a rebuild.
    const ThemeController &theme = ThemeController::instance();
    return Look{theme.mode(), theme.presetId(), theme.customPrimary(), theme.customBg(), AppThemeContext::colors()};
}

void AppearancePage::rebuildIfChanged()
{
    // When both signals follow one change, the later one can find an equal look and return. _built
    // is empty until the first build.
    if (_built && *_built == currentLook())
        return;
    rebuild();
}

void AppearancePage::rebuild()
{
    ++_rebuilds;
    const Look look = currentLook();
    QWidget *old = _body;
    QWidget *focused = QApplication::focusWidget();
    // Remembered by name, because the widget goes away with the old body. Focus outside the body,
    // or on a widget without a name, leaves this empty, and the code below then moves no focus.
    const QString focusName = old && focused && old->isAncestorOf(focused) ? focused->objectName() : QString();
    // Drops entries that point into the old body; building fills the list again while the page is
    // unshown.
    _entrance.clear();
    // Reads _built and _markedPreset as the previous build left them, so both are updated after
    // this call.
    _body = buildBody(look);
    // The new body goes in before the old one leaves, so the column keeps its height and the
    // scroll position stays where the user was.
    _host->addWidget(_body);
    _body->show();   // at once, not on the next turn of the event loop
    if (!focusName.isEmpty()) {
        // The focus moves before the old body hides, since hiding a focused widget would pass it
        // to the next control. The page takes it if the name is gone.
        if (auto *same = _body->findChild<QWidget *>(focusName))
            same->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        old->hide();
        old->deleteLater();   // a button of it may be emitting the click that led here
    }
    _built = look;
    // Stays empty while a custom colour is set, so the next chip to be marked animates in.
    _markedPreset.clear();
    for (const AppThemePreset &preset : ThemeController::presets()) {
        if (appearance::presetIsMarked(preset.id, ThemeController::instance()))
            _markedPreset = preset.id;
    }
}

void AppearancePage::enter(QWidget *block, int delayMs)
{
    // After the first show a rebuilt block appears at once, without an entrance.
    if (!_shown)
        _entrance.emplace_back(block, delayMs);
}

void AppearancePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    settings_parts::showBackArrowWhenClosable(this);
    // A show event also comes when the page is shown again later; the entrances play for the first
    // alone.
    if (_shown)
        return;
    _shown = true;
    for (const auto &[block, delay] : _entrance) {
        if (block)
            motion::entrance(block, delay, kFadeMs, 0.0);
    }
    _entrance.clear();
}

QWidget *AppearancePage::buildBody(const Look &look)
{
    auto *body = new QWidget;
    body->setObjectName(u"appearanceBody"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    addModes(column, look);
    addPresets(column, look);
    addAccents(column, look);
    addShades(column, look);
    addPreview(column, look);

    auto *reset = new QPushButton(icons::icon(AppIcon::refresh, look.colors.textPrimary, 18), u"Reset to Default"_s);
    reset->setObjectName(u"resetToDefault"_s);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setMinimumHeight(46);
    column->addSpacing(8);
    column->addWidget(reset);
    // Goes through the controller alone; its change signal brings the rebuild.
    connect(reset, &QPushButton::clicked, this, [] { ThemeController::instance().resetToDefault(); });
    enter(reset, 800);
    return body;
}

void AppearancePage::addHeading(QVBoxLayout *column, const QString &title, const QString &line, int titleMs, int lineMs)
{
    // The first heading gets no space above.
    if (column->count() > 0)
        column->addSpacing(8);
    QWidget *header = settings_parts::sectionHeader(title, line);
    // The heading and its line enter each at its own time; a negative time shows it at once.
    const auto labels = header->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    // Relies on the title being the header's first direct label and the line its second.
    if (titleMs >= 0 && !labels.isEmpty())
        enter(labels.first(), titleMs);
    if (lineMs >= 0 && labels.size() > 1)
        enter(labels.at(1), lineMs);
    column->addWidget(header);
}

QFrame *AppearancePage::addCard(QVBoxLayout *column, const QString &name, int inset, QVBoxLayout **rows, int enterMs)
{
    // The caller gets the inner column through rows and fills it after this returns; the card
    // enters as one block.
    QFrame *card = settings_parts::card(rows);
    card->setObjectName(name);
    (*rows)->setContentsMargins(inset, inset, inset, inset);
    (*rows)->setSpacing(8);
    column->addWidget(card);
    enter(card, enterMs);
    return card;
}

void AppearancePage::addModes(QVBoxLayout *column, const Look &look)
{
    addHeading(column, u"Theme Mode"_s, u"Choose how VantrelAI looks to you."_s, -1, 100);
    const AppColors &c = look.colors;
    // The three rows enter at 150, 200 and 250 ms.
    int delay = 150;
    for (const ModeOption &option : modeOptions()) {
        const bool chosen = option.mode == look.mode;
        const QString name = u"mode_"_s + theme_derivation::modeName(option.mode);
        QPushButton *row = rowButton(name, option.title, chosen ? u"appearance-mode appearance-on"_s : u"appearance-mode"_s);
        row->setProperty("chosen", chosen);
        auto *circle = new QLabel;
        circle->setFixedSize(40, 40);
        circle->setAlignment(Qt::AlignCenter);
        circle->setPixmap(preference_kit::glyph(option.glyph, chosen ? QColor(Qt::white) : c.textPrimary, 20));
        style::addClass(circle, chosen ? u"appearance-mode-mark appearance-on"_s : u"appearance-mode-mark"_s);
        auto *titleText = settings_parts::label(option.title, u"body-md-medium"_s);
        // The label draws no border or fill of its own, so the row's look shows through.
        titleText->setStyleSheet(u"border: none; background: transparent;"_s);
        auto *description = settings_parts::label(option.description, u"caption text-secondary"_s);
        description->setStyleSheet(u"border: none; background: transparent;"_s);
        fillOptionRow(row, QMargins(16, 12, 16, 12), circle, titleText, description,
                      chosen ? checkMark(AppIcon::checkCircle, c.primary, 22) : nullptr);
        const ThemeMode mode = option.mode;
        connect(row, &QPushButton::clicked, this, [mode] { ThemeController::instance().setMode(mode); });
        column->addWidget(row);
        enter(row, delay);
        delay += 50;
    }
}

void AppearancePage::addPresets(QVBoxLayout *column, const Look &)
{
    addHeading(column, u"Color Presets"_s, u"Pick an accent theme preset. Your choice persists across sessions."_s, 300, 350);
    auto *chips = new QWidget;
    chips->setObjectName(u"presetChips"_s);
    auto *flow = new FlowLayout(chips, 12, 12);
    flow->setContentsMargins(0, 4, 0, 4);
    const ThemeController &theme = ThemeController::instance();
    int index = 0;
    for (const AppThemePreset &preset : ThemeController::presets()) {
        const bool marked = appearance::presetIsMarked(preset.id, theme);
        const QString id = preset.id;
        // On the first build wasSelected equals marked, so nothing animates; later it tells
        // whether this chip held the mark before.
        auto *chip = new _PresetChip(preset, marked, [id] { ThemeController::instance().setPreset(id); },
                                     _built ? _markedPreset == id : marked);
        flow->addWidget(chip);
        // Chips follow one another by 50 ms: 400, 450, 500 and so on.
        enter(chip, 400 + 50 * index++);
    }
    column->addWidget(chips);
}

void AppearancePage::addAccents(QVBoxLayout *column, const Look &look)
{
    addHeading(column, u"Custom Accent Color"_s, u"Override your primary accent color across the app."_s, 500, 550);
    QVBoxLayout *rows = nullptr;
    addCard(column, u"accentCard"_s, 10, &rows, 600);
    auto *circles = new QWidget;
    auto *flow = new FlowLayout(circles, 4, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const QColor &color : appearance::accentColors()) {
        // Compared as 32-bit values, since QColor's own equality also looks at the colour model. A
        // custom accent from outside the list marks no swatch.
        auto *swatch = new AccentSwatch(color, look.customPrimary && look.customPrimary->rgba() == color.rgba());
        swatch->setObjectName(u"accent_"_s + QString::number(index++));
        connect(swatch, &QAbstractButton::clicked, this, [color] { ThemeController::instance().setCustomPrimary(color); });
        flow->addWidget(swatch);
    }
    rows->addWidget(circles);
}

void AppearancePage::addShades(QVBoxLayout *column, const Look &look)
{
    addHeading(column, u"Background Shade"_s, u"Customize the dark canvas tone for your studio sessions."_s, 650, 700);
    QVBoxLayout *rows = nullptr;
    addCard(column, u"shadeCard"_s, 12, &rows, 750);
    const AppColors &c = look.colors;
    int index = 0;
    for (const appearance::BackgroundShade &shade : appearance::backgroundShades()) {
        // No shade is marked while the theme has no custom background, even if a preset's
        // background looks the same.
        const bool marked = look.customBg && look.customBg->rgba() == shade.color.rgba();
        const QString name = u"shade_"_s + QString::number(index++);
        auto *dot = new QWidget;
        dot->setFixedSize(16, 16);
        auto *row = new ShadeRow(shade.color, marked, dot);
        row->setObjectName(name);
        row->setAccessibleName(shade.name);
        row->setCursor(Qt::PointingHandCursor);
        row->setFocusPolicy(Qt::TabFocus);
        style::addClass(row, marked ? u"appearance-row appearance-shade appearance-on"_s : u"appearance-row appearance-shade"_s);
        row->setProperty("chosen", marked);
        auto *shadeName = settings_parts::label(shade.name, u"body-md-medium appearance-shade-name"_s);
        auto *description = settings_parts::label(shade.description, u"caption appearance-shade-line"_s);
        fillOptionRow(row, QMargins(14, 8, 14, 8), dot, shadeName, description,
                      marked ? checkMark(AppIcon::check, c.primary, 20) : nullptr);
        const QColor color = shade.color;
        connect(row, &QPushButton::clicked, this, [color] { ThemeController::instance().setCustomBg(color); });
        rows->addWidget(row);
    }
}

void AppearancePage::addPreview(QVBoxLayout *column, const Look &look)
{
    // No line under this heading, so the negative time goes with the empty text.
    addHeading(column, u"Live Preview"_s, QString(), 800, -1);
    // Built from the same look as the rows above, so it shows the palette in force.
    auto *card = new _LivePreviewCard(look.colors);
    column->addWidget(card);
    enter(card, 850);
}
