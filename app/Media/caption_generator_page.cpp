/*
 * Lets the user pick a video, choose how its captions look, send both to the backend and open,
 * download or post the captioned result. Each control writes one member and calls refresh(), which
 * pushes the whole state back into the widgets and the painted preview. Pressing the button
 * uploads the video with the chosen style, and the answer's job id is then followed until the job
 * is done or has failed. Picking another video raises a counter that travels with each upload and
 * job, so late answers for the previous video are dropped. Coroutines and callbacks hold the page
 * through a QPointer, because it may be destroyed while they wait.
 */
#include "Media/caption_generator_page.h"

#include "Components/link_opener.h"
#include "Components/media_widgets.h"
#include "Media/media_client.h"
#include "Media/media_video_widgets.h"
#include "Models/post_media_type.h"
#include "Services/Backend/job_follower.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/file_content.h"
#include "Widgets/post_this_sheet.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

// captionBox() measures this text and paintEvent() draws it, so both must use the same string. The
// highlight effect splits it at single spaces and marks the third word, "will".
const QString _CaptionPreview::captionText = u"Your captions will appear here"_s;
// Each name is shown in the dropdown, sent as the "language" field and used as the key in
// flagOf(), so a new language needs a flag there or it gets the globe.
const QStringList CaptionGeneratorPage::languages = {u"English"_s, u"Hindi"_s,  u"Spanish"_s,  u"French"_s,
                                                     u"German"_s,  u"Portuguese"_s, u"Arabic"_s, u"Japanese"_s,
                                                     u"Korean"_s,  u"Italian"_s};
// QColor made from a plain RGB number is opaque. refresh() marks the selected swatch by comparing
// colours, so a colour listed twice would show two selected swatches.
const QList<QColor> CaptionGeneratorPage::textColors = {QColor(0xffffff), QColor(0xffeb3b), QColor(0x7c5cfc),
                                                        QColor(0x06b6d4), QColor(0x10b981), QColor(0xf97316),
                                                        QColor(0xe040fb)};
const QList<QColor> CaptionGeneratorPage::bgColors = {QColor(Qt::black), QColor(0x7c5cfc), QColor(0x06b6d4),
                                                      QColor(0x10b981), QColor(0xf97316), QColor(0x1e1e30)};
// Milliseconds without progress that an upload may last. submit() reads it at the start of each
// upload, so a change applies from the next one.
int CaptionGeneratorPage::uploadInactivityMs = 30000;

namespace {

const QString kConnection = u"Something went wrong. Check your connection."_s;

// These words are the "position" values sent to the backend, and buildControls() capitalises them
// for the chips, so changing one changes both the request and the label.
QString positionName(_CaptionPosition p)
{
    switch (p) {
    case _CaptionPosition::top: return u"top"_s;
    case _CaptionPosition::middle: return u"middle"_s;
    case _CaptionPosition::bottom: return u"bottom"_s;
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can
    // still warn when a new enumerator is not handled.
    return u"bottom"_s;
}

// The "effect" values sent to the backend. They are kept apart from effectLabel(), so a label can
// be reworded without changing the request.
QString effectName(_CaptionEffect e)
{
    switch (e) {
    case _CaptionEffect::none: return u"none"_s;
    case _CaptionEffect::fadeIn: return u"fadeIn"_s;
    case _CaptionEffect::typewriter: return u"typewriter"_s;
    case _CaptionEffect::highlight: return u"highlight"_s;
    }
    return u"none"_s;
}

QString effectLabel(_CaptionEffect e)
{
    switch (e) {
    case _CaptionEffect::none: return u"None"_s;
    case _CaptionEffect::fadeIn: return u"Fade In"_s;
    case _CaptionEffect::typewriter: return u"Typewriter"_s;
    case _CaptionEffect::highlight: return u"Highlight"_s;
    }
    return u"None"_s;
}

QToolButton *chip(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    // The chips do not exclude each other by themselves; refresh() checks the right one from the
    // page's state. A click on the chosen chip first unchecks it, and the refresh() in its handler
    // checks it again.
    button->setAutoExclusive(false);
    style::addClass(button, u"chip"_s);
    button->setMinimumHeight(36);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------

_CaptionPreview::_CaptionPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"captionPreview"_s);
    // The height is fixed and the width has a floor: at 240 pixels, captionBox() still has 240 -
    // 32 - 24 = 184 pixels for a line of text.
    setFixedHeight(220);
    setMinimumWidth(240);
}

void _CaptionPreview::setLook(const Look &look)
{
    // The box enters anew when what it looks like changes, not for the background switch or opacity.
    const bool replay = look.position != _look.position || look.effect != _look.effect
        || look.textColor != _look.textColor || look.bgColor != _look.bgColor || look.fontSize != _look.fontSize;
    _look = look;
    // A replay runs _entrance from 0 to 1 in 300 ms, and paintEvent() turns that value into the
    // slide and the opacity of the caption box.
    if (replay) {
        auto *entrance = new QVariantAnimation(this);
        entrance->setStartValue(0.0);
        entrance->setEndValue(1.0);
        entrance->setDuration(300);
        entrance->setEasingCurve(QEasingCurve::OutCubic);
        connect(entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _entrance = v.toReal();
            update();
        });
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Needed for changes that do not replay the entrance, such as the opacity, the background
    // switch or a new video name.
    update();
}

// Sizes the box from the text's width on one line. In a 300 x 220 frame, text measuring 400 pixels
// at size 16 may use 300 - 32 - 24 = 244 pixels, so it counts as 2 lines; the box is 268 wide and
// 2 * 16 * 1.3 + 14 = 55.6 high. It sits at x = 16, and at the bottom position at y = 220 - 20 -
// 55.6 = 144.4.
QRectF _CaptionPreview::captionBox(const QSizeF &frame) const
{
    QFont f = font();
    // QFont accepts only pixel sizes above zero. Size and weight must stay the same as in
    // paintEvent(), or the box would be measured for another font than the one drawn.
    f.setPixelSize(qMax(1, int(std::lround(_look.fontSize))));
    f.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(f);
    const double maxWidth = frame.width() - 32;
    const double textWidth = qMin(maxWidth - 24, metrics.horizontalAdvance(captionText));
    // The floor of 1 keeps the division valid when the frame is too narrow to leave room for text.
    const int lines = int(std::ceil(metrics.horizontalAdvance(captionText) / qMax(1.0, maxWidth - 24)));
    const QSizeF box(textWidth + 24, lines * _look.fontSize * 1.3 + 14);
    const double x = (frame.width() - box.width()) / 2;
    // The bottom position is the starting value, and the other two positions replace it.
    double y = frame.height() - 20 - box.height();
    if (_look.position == _CaptionPosition::top)
        y = 20;
    else if (_look.position == _CaptionPosition::middle)
        y = (frame.height() - box.height()) / 2;
    return QRectF(QPointF(x, y), box);
}

void _CaptionPreview::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    // The clip stays on for the rest of the painting, so the black fill, the grid and a caption
    // box that is sliding in all stay inside the rounded corners.
    p.setClipPath(frame);
    p.fillRect(rect(), Qt::black);
    media_widgets::VideoGridPainter::paint(p, size());
    QFont small = font();
    small.setPixelSize(12);
    if (_look.videoName) {
        icons::paint(p, QRectF(width() / 2.0 - 12, height() / 2.0 - 64, 24, 24), AppIcon::video,
                     QColor(255, 255, 255, 64));
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 89));
        const QRectF nameBox(24, height() / 2.0 + 34, width() - 48, 34);
        // The name may wrap onto two lines, so it is cut at twice the box's width, less 20 pixels
        // for the space lost where a line breaks. In a preview 300 wide, the box is 252 and the
        // name is cut at 484 pixels.
        const QString elided = QFontMetrics(small).elidedText(*_look.videoName, Qt::ElideRight, int(nameBox.width() * 2 - 20));
        p.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, elided);
    }
    icons::paint(p, QRectF(16, 12, 14, 14), AppIcon::playScreen, QColor(255, 255, 255, 51));
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 51));
    p.drawText(QRectF(34, 10, 80, 18), Qt::AlignVCenter | Qt::AlignLeft, u"Preview"_s);

    // Further down, only the highlight effect changes how the text is drawn. For fade-in and
    // typewriter, this badge is what tells the user which effect is chosen.
    if (_look.effect != _CaptionEffect::none) {
        QFont badgeFont = small;
        badgeFont.setPixelSize(11);
        badgeFont.setWeight(QFont::DemiBold);
        const QString text = effectLabel(_look.effect);
        const double w = QFontMetricsF(badgeFont).horizontalAdvance(text) + 18;
        const QRectF badge(width() - 12 - w, 12, w, 22);
        QColor tint = c.primary;
        tint.setAlphaF(0.35f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(badge, 11, 11);
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, text);
    }

    QRectF box = captionBox(size());
    // The box starts 30% of its height away from its place and moves in from the nearer edge: down
    // from above at the top, up from below otherwise. A box 55.6 high is 8.34 pixels off when
    // _entrance is 0.5.
    const double slide = (1.0 - _entrance) * box.height() * 0.3 * (_look.position == _CaptionPosition::top ? -1 : 1);
    box.translate(0, slide);
    // The opacity holds for everything painted from here on, so the frame, the video name and the
    // badge must be painted before it to stay steady while the caption fades in.
    p.setOpacity(_entrance);
    // Without a background, a faint outline shows where the caption box is. The highlight effect
    // leaves the outline out, since it paints a box of its own behind one word.
    if (_look.showBg) {
        QColor fill = _look.bgColor;
        fill.setAlphaF(float(_look.bgOpacity));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 10, 10);
    } else if (_look.effect != _CaptionEffect::highlight) {
        p.setPen(QPen(QColor(255, 255, 255, 26), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 10, 10);
    }
    QFont f = font();
    f.setPixelSize(qMax(1, int(std::lround(_look.fontSize))));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    // Takes off the padding that captionBox() added, 24 in width and 14 in height. The two must
    // change together, or the text gets less room than was measured for it.
    const QRectF textBox = box.adjusted(12, 7, -12, -7);
    if (_look.effect != _CaptionEffect::highlight) {
        p.setPen(_look.textColor);
        p.drawText(textBox, Qt::AlignCenter | Qt::TextWordWrap, captionText);
        return;
    }
    // Highlight: each word followed by a space, the third one in yellow on a faint yellow box.
    const QFontMetricsF metrics(f);
    const QStringList words = captionText.split(u' ');
    // The total counts a space after each word, the last one included, which matches the steps by
    // which x moves on in the drawing loop.
    double total = 0;
    for (const auto &w : words)
        total += metrics.horizontalAdvance(w + u' ');
    double x = textBox.center().x() - total / 2;
    // drawText() with a point takes the baseline, not the top. With an ascent of 15 and a descent
    // of 5, the baseline lies 5 below the centre, so the text reaches from 10 above the centre to
    // 10 below it.
    const double baseline = textBox.center().y() + metrics.ascent() / 2 - metrics.descent() / 2;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const double w = metrics.horizontalAdvance(words[i]);
        if (i == 2) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF, 0xEB, 0x3B, 64));
            // The marker is 3 pixels wider than the word on each side. x moves on by the word and
            // its space alone, so the marker does not push the next word along.
            p.drawRoundedRect(QRectF(x - 3, baseline - metrics.ascent() - 1, w + 6, metrics.height() + 2), 4, 4);
            p.setPen(QColor(0xFF, 0xEB, 0x3B));
        } else {
            p.setPen(_look.textColor);
        }
        p.drawText(QPointF(x, baseline), words[i]);
        x += metrics.horizontalAdvance(words[i] + u' ');
    }
}

// ---------------------------------------------------------------------------------------------

CaptionGeneratorPage::CaptionGeneratorPage(QWidget *parent) : QWidget(parent)
{
    auto *frame = new PageFrame(this, u"CaptionGeneratorPage"_s,
                                {.title = u"Caption Generator"_s, .subtitle = u"Auto-generate styled captions for your videos"_s,
                                 .body = PageFrame::Body::fixed});
    buildControls();

    _preview = new _CaptionPreview;
    QPointer self = this;
    // The button starts without a handler; refresh() gives it one.
    _button = new GradientButton(u"Generate Captions"_s, {});
    _button->setObjectName(u"generateCaptionsButton"_s);
    _resultArea = new QWidget;
    _resultLayout = new QVBoxLayout(_resultArea);
    _resultLayout->setContentsMargins(0, 0, 0, 0);

    auto *stats = new QWidget;
    stats->setObjectName(u"captionStats"_s);
    auto *statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(10);
    for (const auto &[value, caption] : {std::pair{u"10+"_s, u"Languages"_s}, std::pair{u"4"_s, u"Effects"_s},
                                         std::pair{u"AI"_s, u"Powered"_s}}) {
        auto *tile = new QFrame(stats);
        style::setClass(tile, u"card radius-sm"_s);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(10, 12, 10, 12);
        column->setSpacing(2);
        auto *big = media_widgets::label(value, u"heading-sm text-accent"_s, tile, false);
        big->setAlignment(Qt::AlignCenter);
        auto *small = media_widgets::label(caption, u"caption"_s, tile, false);
        small->setAlignment(Qt::AlignCenter);
        column->addWidget(big);
        column->addWidget(small);
        statsRow->addWidget(tile, 1);
    }

    frame->body()->addWidget(new media_video::AdaptiveToolLayout(
        _controls, {new media_widgets::SectionLabel(u"Preview"_s), _preview, _button, _resultArea, stats}, 420,
        {stats}));
    // This must come last: refresh() uses the controls, the preview, the button and the result
    // area without checking that they exist.
    refresh();
}

CaptionGeneratorPage::~CaptionGeneratorPage()
{
    // Cancels the following of a running job, so that it does not go on for a page that is gone.
    stopPolling();
}

QString CaptionGeneratorPage::_hex(const QColor &color)
{
    // rgba() gives 0xAARRGGBB, and dropping the first two of its eight digits leaves out the
    // alpha: 0xff10b981 becomes "ff10b981", then "#10b981". Padding with zeros to eight digits
    // keeps that cut in the right place. The background's opacity travels in a field of its own.
    const quint32 argb = color.rgba();
    return u"#"_s + u"%1"_s.arg(argb, 8, 16, QChar(u'0')).mid(2);
}

QString CaptionGeneratorPage::flagOf(const QString &language)
{
    static const QHash<QString, QString> flags = {
        {u"English"_s, u"🇬🇧"_s}, {u"Hindi"_s, u"🇮🇳"_s},  {u"Spanish"_s, u"🇪🇸"_s},  {u"French"_s, u"🇫🇷"_s},
        {u"German"_s, u"🇩🇪"_s},  {u"Portuguese"_s, u"🇧🇷"_s}, {u"Arabic"_s, u"🇦🇪"_s}, {u"Japanese"_s, u"🇯🇵"_s},
        {u"Korean"_s, u"🇰🇷"_s},  {u"Italian"_s, u"🇮🇹"_s},
    };
    return flags.value(language, u"🌐"_s);
}

// Builds one titled card of the style section. `body` and `trailing` may be null; a widget that is
// given becomes a child of the card through its layout. The title is also part of the object name,
// so rewording it changes that name.
QWidget *CaptionGeneratorPage::styleCard(AppIcon icon, const QString &title, QWidget *body, QWidget *trailing)
{
    auto *card = new QFrame;
    card->setObjectName(u"styleCard_"_s + title);
    style::setClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *badge = new QLabel(card);
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    style::addClass(badge, u"tool-badge"_s);
    auto *mark = new QHBoxLayout(badge);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->addWidget(new IconView(icon, ColorRole::primary, 16, badge), 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto *heading = media_widgets::label(title, u"title-sm"_s, card, false);
    row->addWidget(heading, 1);
    if (trailing)
        row->addWidget(trailing);
    column->addLayout(row);
    if (body)
        column->addWidget(body);
    return card;
}

void CaptionGeneratorPage::buildControls()
{
    QPointer self = this;
    _controls << new TipBanner({u"Captions keep viewers watching when their sound is off."_s,
                                u"Try the 'Typewriter' effect for fast-paced short-form videos."_s,
                                u"Contrast is key — use a dark background with light text."_s});
    _tile = new media_video::VideoUploadTile(
        {u"Upload Video"_s, u"MP4, MOV, AVI, WEBM — all platforms"_s, u"Tap to change"_s, 0, 1}, [self] {
            // The coroutine runs detached because a click handler cannot wait for it; the text
            // names the task.
            if (self)
                detached_task::runDetached(self->_pickVideo(), u"CaptionGeneratorPage::pickVideo"_s);
        });
    _controls << new media_widgets::SectionLabel(u"Upload Video"_s) << _tile
              << new media_widgets::HowItWorksCard(
                     {{AppIcon::upload, u"Upload your video — works on mobile, desktop & web"_s},
                      {AppIcon::globe, u"Choose the caption language (10+ supported)"_s},
                      {AppIcon::settings, u"Style your captions: position, font, color & effect"_s},
                      {AppIcon::forum, u"Generate and export captions burned into the video"_s}});

    QStringList entries;
    for (const auto &language : languages)
        entries.append(flagOf(language) + u"  "_s + language);
    _languageDropdown = new VDropdown(VDropdownOptions{}
                                          .withLabel(u"Caption Language"_s)
                                          .withValue(flagOf(_language) + u"  "_s + _language)
                                          .withItems(entries)
                                          .withOnChanged([self](const QString &entry) {
                                              if (!self)
                                                  return;
                                              // Takes all that follows the first double space, so
                                              // "🇫🇷  French" gives "French". The entries and the
                                              // value set in refresh() must keep that double space
                                              // between flag and name.
                                              const QString name = entry.section(u"  "_s, 1);
                                              if (languages.contains(name)) {
                                                  self->_language = name;
                                                  self->refresh();
                                              }
                                          }));
    _languageDropdown->setObjectName(u"captionLanguage"_s);
    _controls << new media_widgets::SectionLabel(u"Caption Language"_s) << _languageDropdown
              << new media_widgets::SectionLabel(u"Caption Style"_s);

    // Position
    auto *positions = new QWidget;
    auto *positionRow = new QHBoxLayout(positions);
    positionRow->setContentsMargins(0, 0, 0, 0);
    // The chips must be added in the order of the enum's values, since refresh() checks the chip
    // whose index equals int(_position). The effect chips further down follow the same rule.
    for (const auto p : {_CaptionPosition::top, _CaptionPosition::middle, _CaptionPosition::bottom}) {
        QString text = positionName(p);
        text[0] = text[0].toUpper();
        auto *button = chip(text, positions);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, [this, p] {
            _position = p;
            refresh();
        });
        positionRow->addWidget(button, 1);
        _positionChips.append(button);
    }
    _controls << styleCard(AppIcon::chevronDown, u"Position"_s, positions);

    // Font size
    auto *fontBody = new QWidget;
    auto *fontColumn = new QVBoxLayout(fontBody);
    fontColumn->setContentsMargins(0, 0, 0, 0);
    _fontSlider = new QSlider(Qt::Horizontal, fontBody);
    _fontSlider->setObjectName(u"fontSizeSlider"_s);
    _fontSlider->setRange(10, 32);
    // The value is set before valueChanged is connected. The other way round, the handler would
    // call refresh() while labels and the preview are not built yet. refresh() does not move the
    // sliders, so this start value has to agree with the initial _fontSize.
    _fontSlider->setValue(16);
    connect(_fontSlider, &QSlider::valueChanged, this, [this](int v) {
        _fontSize = v;
        refresh();
    });
    fontColumn->addWidget(_fontSlider);
    auto *ends = new QHBoxLayout;
    ends->addWidget(media_widgets::label(u"10 pt"_s, u"caption"_s, fontBody, false));
    ends->addStretch(1);
    ends->addWidget(media_widgets::label(u"32 pt"_s, u"caption"_s, fontBody, false));
    fontColumn->addLayout(ends);
    // Starts empty and without a parent; styleCard() places it in the card's heading, and
    // refresh() writes the size into it.
    _fontValue = media_widgets::label({}, u"label-md text-accent"_s, nullptr, false);
    _fontValue->setObjectName(u"fontSizeValue"_s);
    _controls << styleCard(AppIcon::edit, u"Font Size"_s, fontBody, _fontValue);

    // Text colour
    auto *textBody = new QWidget;
    auto *textRow = new QHBoxLayout(textBody);
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->setSpacing(8);
    for (const auto &colour : textColors) {
        auto *swatch = new media_video::ColourSwatch(colour, 0.5, textBody);
        // The colour is captured by value, because the loop's reference must not be relied on when
        // the click comes.
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
            _textColor = colour;
            refresh();
        });
        textRow->addWidget(swatch);
        _textSwatches.append(swatch);
    }
    textRow->addStretch(1);
    _controls << styleCard(AppIcon::edit, u"Text Color"_s, textBody);

    // Background
    _bgBody = new QWidget;
    auto *bgColumn = new QVBoxLayout(_bgBody);
    bgColumn->setContentsMargins(0, 0, 0, 0);
    auto *bgRow = new QHBoxLayout;
    bgRow->setSpacing(8);
    for (const auto &colour : bgColors) {
        auto *swatch = new media_video::ColourSwatch(colour, 0.4, _bgBody);
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
            _bgColor = colour;
            refresh();
        });
        bgRow->addWidget(swatch);
        _bgSwatches.append(swatch);
    }
    bgRow->addStretch(1);
    bgColumn->addLayout(bgRow);
    auto *opacityRow = new QHBoxLayout;
    opacityRow->addWidget(media_widgets::label(u"Opacity"_s, u"body-md"_s, _bgBody, false));
    opacityRow->addStretch(1);
    _opacityValue = media_widgets::label({}, u"label-md text-accent"_s, _bgBody, false);
    _opacityValue->setObjectName(u"opacityValue"_s);
    opacityRow->addWidget(_opacityValue);
    bgColumn->addLayout(opacityRow);
    _opacitySlider = new QSlider(Qt::Horizontal, _bgBody);
    _opacitySlider->setObjectName(u"opacitySlider"_s);
    // The slider counts tenths: 6 becomes 0.6 and is shown as "60%". The lowest choice is 10%, and
    // having no background at all is left to the ON/OFF chip.
    _opacitySlider->setRange(1, 10);
    _opacitySlider->setValue(6);
    connect(_opacitySlider, &QSlider::valueChanged, this, [this](int v) {
        _bgOpacity = v / 10.0;
        refresh();
    });
    bgColumn->addWidget(_opacitySlider);
    _bgPill = new QToolButton;
    _bgPill->setObjectName(u"captionBackgroundToggle"_s);
    _bgPill->setCheckable(true);
    style::addClass(_bgPill, u"chip"_s);
    connect(_bgPill, &QToolButton::clicked, this, [this] {
        // The member is flipped and the chip follows it: refresh() sets the chip's text and
        // checked state from _showBg.
        _showBg = !_showBg;
        refresh();
    });
    _controls << styleCard(AppIcon::image, u"Caption Background"_s, _bgBody, _bgPill);

    // Effect
    auto *effects = new QWidget;
    auto *effectFlow = new FlowLayout(effects, 8, 8);
    for (const auto e : {_CaptionEffect::none, _CaptionEffect::fadeIn, _CaptionEffect::typewriter,
                         _CaptionEffect::highlight}) {
        auto *button = chip(effectLabel(e), effects);
        connect(button, &QToolButton::clicked, this, [this, e] {
            _effect = e;
            refresh();
        });
        effectFlow->addWidget(button);
        _effectChips.append(button);
    }
    _controls << styleCard(AppIcon::sparkles, u"Caption Effect"_s, effects);

    // The blocks fade in once, in page order.
    int delay = 60;
    for (auto *block : std::as_const(_controls)) {
        motion::entrance(block, delay, 400, 0.05);
        delay = qMin(310, delay + 25);
    }
}

// Writes the page's state into the widgets. Whatever changes a member that is shown here has to
// call this afterwards, and it may be called at any time once the constructor has built the
// widgets.
void CaptionGeneratorPage::refresh()
{
    _tile->setVideoName(_videoName);
    _languageDropdown->setValue(flagOf(_language) + u"  "_s + _language);
    for (qsizetype i = 0; i < _positionChips.size(); ++i)
        _positionChips[i]->setChecked(int(i) == int(_position));
    for (qsizetype i = 0; i < _effectChips.size(); ++i)
        _effectChips[i]->setChecked(int(i) == int(_effect));
    for (auto *swatch : std::as_const(_textSwatches))
        swatch->setSelected(swatch->colour() == _textColor);
    for (auto *swatch : std::as_const(_bgSwatches))
        swatch->setSelected(swatch->colour() == _bgColor);
    _fontValue->setText(u"%1 pt"_s.arg(int(std::lround(_fontSize))));
    _bgPill->setText(_showBg ? u"ON"_s : u"OFF"_s);
    _bgPill->setChecked(_showBg);
    _bgBody->setVisible(_showBg);
    _opacityValue->setText(u"%1%"_s.arg(int(std::lround(_bgOpacity * 100))));
    // Passes the whole look on each call; setLook() itself compares it with the last one and
    // decides whether the entrance plays again.
    _preview->setLook({_position, _textColor, _bgColor, _showBg, _bgOpacity, _fontSize, _effect, _videoName});
    QPointer self = this;
    // Always pressable: pressed without a video, it says so.
    _button->setOnPressed([self] { if (self) self->_generate(); });
    _button->setLoading(_generating);
    refreshResult();
}

// Rebuilds the result area from nothing, showing one state at most. A running job comes before an
// error, and an error before a result, so an old link cannot appear beside a spinner or a message.
void CaptionGeneratorPage::refreshResult()
{
    // takeAt() hands over the layout item but not its widget, so each is released on its own.
    // deleteLater() keeps the widget alive until control is back in the event loop, in case one of
    // its handlers is still running.
    while (auto *item = _resultLayout->takeAt(0)) {
        if (auto *w = item->widget())
            w->deleteLater();
        delete item;
    }
    QPointer self = this;
    if (_generating) {
        auto *card = new QFrame;
        card->setObjectName(u"captionProgress"_s);
        style::setClass(card, u"card"_s);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addWidget(new ProgressSpinner(18, 2.0, ColorRole::primary, card), 0, Qt::AlignTop);
        row->addWidget(media_widgets::label(u"Transcribing and burning in captions — this can take a couple of minutes."_s,
                             u"body-md"_s, card),
                       1);
        _resultLayout->addWidget(card);
    } else if (_error) {
        auto *banner = new media_widgets::ErrorBanner;
        banner->setObjectName(u"captionError"_s);
        banner->setText(*_error);
        _resultLayout->addWidget(banner);
    } else if (_videoUrl) {
        auto *card = new QFrame;
        card->setObjectName(u"captionResult"_s);
        style::addClass(card, u"premium-result radius-md"_s);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(12);
        auto *heading = new QHBoxLayout;
        heading->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 20, card));
        heading->addWidget(media_widgets::label(u"Captions ready"_s, u"title-sm"_s, card, false), 1);
        column->addLayout(heading);
        auto *chips = new QWidget(card);
        auto *flow = new FlowLayout(chips, 8, 8);
        // The chips get copies of the links, so they keep opening the result they were made for
        // even after the members are reset.
        const QString video = *_videoUrl;
        flow->addWidget(new media_video::ResultChip(AppIcon::playScreen, u"Watch video"_s,
                                                    [self, video] { link_opener::openLink(self, video, link_opener::Kind::file); }, chips));
        // The subtitle files are optional, and each gets a chip only when the job returned a link
        // for it.
        if (_srtUrl) {
            const QString srt = *_srtUrl;
            flow->addWidget(new media_video::ResultChip(AppIcon::download, u"Download .srt"_s,
                                                        [self, srt] { link_opener::openLink(self, srt, link_opener::Kind::file); }, chips));
        }
        if (_vttUrl) {
            const QString vtt = *_vttUrl;
            flow->addWidget(new media_video::ResultChip(AppIcon::download, u"Download .vtt"_s,
                                                        [self, vtt] { link_opener::openLink(self, vtt, link_opener::Kind::file); }, chips));
        }
        flow->addWidget(new media_video::ResultChip(AppIcon::send, u"Post this"_s, [self, video] {
            if (!self)
                return;
            post_this_sheet::PostThisInput input;
            input.resultUrl = video;
            detached_task::runDetached(post_this_sheet::showPostThisSheet(self, PostMediaType::video, input),
                                            u"CaptionGeneratorPage::postThis"_s);
        }, chips));
        column->addWidget(chips);
        _resultLayout->addWidget(card);
    }
    // Hides the area while it is empty, so that it takes no space in the column before the first
    // run.
    _resultArea->setVisible(_resultLayout->count() > 0);
}

// All values go out as text. The background colour and opacity are sent even when the background
// is off, with "show_bg" telling the two cases apart.
QList<std::pair<QString, QString>> CaptionGeneratorPage::formFields() const
{
    return {{u"language"_s, _language},
            {u"position"_s, positionName(_position)},
            {u"effect"_s, effectName(_effect)},
            {u"text_color"_s, _hex(_textColor)},
            {u"bg_color"_s, _hex(_bgColor)},
            {u"show_bg"_s, _showBg ? u"true"_s : u"false"_s},
            {u"bg_opacity"_s, media_video::decimalText(_bgOpacity)},
            {u"font_size"_s, media_video::decimalText(_fontSize)}};
}

// Makes this the current video and clears what belonged to the last one: its links, its error and
// any job still running. The chosen style is kept.
void CaptionGeneratorPage::setVideo(QString name, QByteArray bytes, std::optional<QString> path)
{
    _videoName = name;
    _videoBytes = bytes;
    _videoPath = path;
    _videoUrl.reset();
    _srtUrl.reset();
    _vttUrl.reset();
    _error.reset();
    // A job for the previous video is forgotten: its result would not belong to this one.
    ++_videoGeneration;
    // If the upload is still under way, there is no job to cancel yet; the raised counter then
    // makes submit() drop its answer. _generating is cleared here because neither submit() nor
    // onJobUpdate() will do so for an outdated run.
    if (_generating) {
        stopPolling();
        _jobId.reset();
        _generating = false;
    }
    refresh();
}

QCoro::Task<> CaptionGeneratorPage::_pickVideo()
{
    QPointer self = this;
    const QList<engine::FileFilter> filters{{u"Videos"_s, {u"mp4"_s, u"mov"_s, u"avi"_s, u"webm"_s, u"mkv"_s, u"m4v"_s}}};
    const auto path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a video"_s, filters);
    // The page may have been destroyed while the file dialog was open, so `self` is tested before
    // anything else. Without a chosen path, the current video stays.
    if (!self || !path || path->isEmpty())
        co_return;
    // The check comes before the file is read, so a refused file is not loaded and does not
    // replace the current video.
    if (const auto refused = file_content::refusal(*path, file_content::Kind::video)) {
        showVSnackBar(self, *refused, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    // The whole file is read into memory and kept, so captions can be generated again with another
    // style without picking the file anew.
    self->setVideo(QFileInfo(*path).fileName(), file.readAll(), *path);
}

void CaptionGeneratorPage::_generate()
{
    // One run at a time: a second press would start another upload with the same counter, and the
    // two answers could not be told apart.
    if (_generating)
        return;
    if (!_videoBytes) {
        showVSnackBar(this, u"Please upload a video first."_s);
        return;
    }
    // Set before refresh(), so that the button and the result area show the progress at once. It
    // stays true through the upload and the job, until either one ends or a new video is set.
    _generating = true;
    _error.reset();
    _videoUrl.reset();
    _srtUrl.reset();
    _vttUrl.reset();
    refresh();
    // The fields are collected now, so style changes made during the upload affect the preview but
    // not this request.
    detached_task::runDetached(submit(_videoGeneration, formFields(), *_videoBytes,
                                           _videoName.value_or(u"video.mp4"_s)),
                                    u"CaptionGeneratorPage::generate"_s);
}

// The parameters are taken by value because the coroutine outlives the call in _generate(): they
// have to last across the wait, even if the page goes or its video changes.
QCoro::Task<> CaptionGeneratorPage::submit(int videoGeneration, QList<std::pair<QString, QString>> fields,
                                           QByteArray bytes, QString name)
{
    QPointer self = this;
    std::optional<QString> failure;
    std::optional<QString> jobId;
    try {
        media_client::Upload upload{fields, {{u"video"_s, bytes, name}}};
        const media_client::Limits limits{.inactivity = std::chrono::milliseconds(uploadInactivityMs)};
        const auto answer = co_await media_client::postMultipart(u"/captions/generate"_s, upload, limits,
                                                                 media_client::Token::EmptyWhenSignedOut);
        if (answer.status == 200) {
            // An answer of 200 without a usable job id leaves nothing to follow, so it is treated
            // as a failure and not as a started job.
            const auto id = answer.object().value(u"job_id"_s);
            if (!id.isString() || id.toString().isEmpty())
                throw AppError(u"job_id is not a text"_s);
            jobId = id.toString();
        } else {
            // A general message that gives way to the server's own "detail" when that is a text:
            // {"detail": "File too long"} shows "File too long". A body that is not JSON, or a
            // "detail" that is a list, keeps the general message.
            failure = u"Submission failed. Please try again."_s;
            const auto document = QJsonDocument::fromJson(answer.body);
            if (document.isObject() && document.object().value(u"detail"_s).isString())
                failure = document.object().value(u"detail"_s).toString();
        }
    } catch (const std::exception &) {
        failure = kConnection;
    }
    // Nothing of the page may be touched before this test. For an outdated video it leaves
    // _generating alone too, since setVideo() has cleared it and a newer run may have set it
    // again.
    if (!self || videoGeneration != self->_videoGeneration)
        co_return;
    // _generating stays true here; from now on onJobUpdate() ends the run.
    if (jobId) {
        self->_jobId = jobId;
        self->_startPolling();
        co_return;
    }
    // Without a job id, one of the failure texts has been set above, so the user sees a message
    // whenever the run ends here.
    self->_generating = false;
    self->_error = failure;
    self->refresh();
}

bool CaptionGeneratorPage::isPolling() const
{
    return _follow && !_follow->cancelled();
}

void CaptionGeneratorPage::_startPolling()
{
    // Ends the following of an earlier job first, so that the page follows one job at a time.
    stopPolling();
    if (!_jobId)
        return;
    QPointer self = this;
    // The counter and the id are copied into the callback, so each update carries the run it was
    // started for and onJobUpdate() can compare it with the current one.
    const int generation = _videoGeneration;
    const QString jobId = *_jobId;
    _follow = JobFollower::follow(jobId, [self, generation, jobId](const QString &status,
                                                                   const std::optional<QString> &resultUrl,
                                                                   const std::optional<QString> &error) {
        if (self)
            self->onJobUpdate(generation, jobId, status, resultUrl, error);
    });
}

void CaptionGeneratorPage::stopPolling()
{
    // Does nothing when no job is followed, so callers need not check first. The handle is
    // cancelled before it is let go, as it cannot be reached afterwards.
    if (_follow)
        _follow->cancel();
    _follow.reset();
}

// Ends the run on a final status. A status that matches neither branch changes nothing, and the
// job stays followed.
void CaptionGeneratorPage::onJobUpdate(int videoGeneration, const QString &jobId, const QString &status,
                                       const std::optional<QString> &resultUrl, const std::optional<QString> &error)
{
    // Drops updates of an outdated run. If job "7" was started with counter 1 and a new video has
    // raised it to 2, a late "done" for "7" stops here. An empty _jobId equals no id, so nothing
    // gets through after setVideo() has reset it.
    if (videoGeneration != _videoGeneration || _jobId != jobId)
        return;
    // The backend's job engine reports a finished job as "completed"; it ends the job like "done".
    if (status == u"done"_s || status == u"completed"_s) {
        stopPolling();
        // Despite its name, `resultUrl` is read as the text of a JSON object holding several
        // links. A missing or unreadable text gives an empty object, which leads to the message
        // about the missing video below.
        const auto links = QJsonDocument::fromJson(resultUrl.value_or(QString()).toUtf8()).object();
        // Turns a link that is absent, empty or not a text into nullopt, so refreshResult() only
        // has to ask whether a link is there.
        const auto textAt = [&links](const QString &key) -> std::optional<QString> {
            const auto value = links.value(key);
            return value.isString() && !value.toString().isEmpty() ? std::optional(value.toString()) : std::nullopt;
        };
        _generating = false;
        _videoUrl = textAt(u"video_url"_s);
        _srtUrl = textAt(u"srt_url"_s);
        _vttUrl = textAt(u"vtt_url"_s);
        // The video is the one link that must be there. If only subtitle links came back, the
        // error is shown and their chips are not, because refreshResult() puts the error first.
        if (!_videoUrl)
            _error = u"The captions finished, but no captioned video came back. Please try again."_s;
        refresh();
    } else if (status == u"failed"_s) {
        stopPolling();
        _generating = false;
        // An absent or empty error text gets a general message, so the banner is not left blank.
        _error = error && !error->isEmpty() ? *error : u"Caption generation failed."_s;
        refresh();
    }
}
