#include "Onboarding/vantrel_onboarding_page.h"

#include "Onboarding/intro_label.h"
#include "Onboarding/onboarding_pages.h"
#include "Theme/app_fonts.h"
#include "Theme/style.h"
#include "UI/motion_effect.h"
#include "animations.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;
using canvas_motion::faded;
using canvas_motion::lerp;

namespace {

const QColor kOnboardingNearBlack(0x05, 0x05, 0x0D);
constexpr int kGrainDots = 300;
constexpr QSize kBandImageSize(128, 34);
constexpr quint32 kGrainSeed = 20240611;
constexpr int kSidebarWidth = 220;
constexpr int kSidebarPadding = 12;
constexpr int kWideOrb = 220;
constexpr int kNarrowOrb = 190;
// White at 7 %, in whole steps of 255 as a style sheet's rgba() gives it.
const QColor kDividerColour(255, 255, 255, int(0.07 * 255));

// Font and colour set on the label itself: a style sheet per label costs each one a style of its
// own, and these are the first screen's text. Made in its parent, like every view of this page:
// a view reparented later has its style and size hints worked out again, its children's too.
QLabel *introLabel(const QString &text, qreal px, int weight, qreal opacity, const QString &name, QWidget *parent)
{
    auto *label = new IntroLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(int(px));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, faded(Qt::white, opacity));
    label->setPalette(palette);
    return label;
}

// Fixed positions of the grain, as fractions of the screen, drawn once per run.
const QList<QPointF> &grain()
{
    static const QList<QPointF> points = [] {
        QRandomGenerator generator(kGrainSeed);
        QList<QPointF> list;
        list.reserve(kGrainDots);
        for (int i = 0; i < kGrainDots; ++i)
            list << QPointF(generator.generateDouble(), generator.generateDouble());
        return list;
    }();
    return points;
}

// One entry of the wide layout's feature sidebar.
class SidebarEntry final : public QWidget {
public:
    SidebarEntry(const OnboardData &page, bool current, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , _page(page)
        , _current(current)
        , _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kHeight);
        setAccessibleName(page.title);
    }
    // The sidebar's width is fixed, so the entry's size is known before the window lays it out:
    // its picture is asked for at once, ahead of the views measured before the layout.
    void paintAheadAt(int width)
    {
        resize(width, kHeight);
        paintAhead();
    }
    // The title's font, from the entry's own.
    static QFont entryFont(QFont font, bool current)
    {
        font.setPixelSize(kTextPixels);
        font.setWeight(current ? QFont::Bold : QFont::Medium);
        return font;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        paintAhead();
    }
    // The first picture, text and icon, is painted on a worker while the window lays out its
    // other views; a picture asked for another size than the laid-out one is painted in place.
    void paintAhead()
    {
        // A font of its own for the worker, not one shared with this view.
        QFont font = this->font();
        font.setPixelSize(kTextPixels);
        _ahead.start(pictureKey(), [size = size(), dpr = devicePixelRatioF(), page = _page, current = _current, font] {
            QImage picture(size * dpr, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(dpr);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            paintEntry(p, size, page, current, font);
            p.end();
            return QList<QImage>{picture};
        }, PaintedAhead::Lane::text);
    }
    // The glows drifting behind the sidebar repaint it several times a second; its text is
    // laid out and painted once.
    void paintEvent(QPaintEvent *) override
    {
        if (QList<QImage> ahead = _ahead.take(pictureKey()); !ahead.isEmpty())
            _picture.keep(QPixmap::fromImage(std::move(ahead.first()), Qt::NoOpaqueDetection));
        _picture.paint(this, [this](QPainter &p) { paintEntry(p, size(), _page, _current, font()); });
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            _picture.clear();
        QWidget::changeEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (_onTap)
            _onTap();
    }

private:
    static constexpr int kTextPixels = 13;
    static constexpr int kHeight = 56;
    QString pictureKey() const
    {
        return QStringLiteral("%1x%2@%3 %4").arg(width()).arg(height()).arg(devicePixelRatioF()).arg(font().key());
    }
    static void paintEntry(QPainter &p, QSize size, const OnboardData &page, bool current, QFont f)
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
        if (current) {
            p.setPen(QPen(faded(page.first, 0.55), 1));
            p.setBrush(faded(page.first, 0.12));
            p.drawRoundedRect(r, 12, 12);
        }
        icons::paint(p, QRectF(12, size.height() / 2.0 - 10, 20, 20), page.icon, current ? page.first : faded(Qt::white, 0.35));
        f = entryFont(std::move(f), current);
        p.setFont(f);
        p.setPen(current ? QColor(0xF5, 0xF5, 0xFA) : faded(Qt::white, 0.45));
        const QRectF textRect(42, 6, size.width() - 50, size.height() - 12);
        const QFontMetricsF metrics(f);
        QString text = page.title;
        // At most two lines, the rest cut with an ellipsis.
        if (metrics.horizontalAdvance(text) > textRect.width() * 2)
            text = metrics.elidedText(text, Qt::ElideRight, textRect.width() * 2 - 8);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text);
    }

    OnboardData _page;
    bool _current;
    std::function<void()> _onTap;
    PaintedAhead _ahead;
    KeptPicture _picture;
};

// Only for overflow. Its size hint is its panel's, bounded as a plain scroll area bounds it but
// in lines of the panel's text rather than of the window's font: no text of the introduction is
// in that font, and its font engine would be made for this bound alone.
class IntroScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    void setLineText(QWidget *text) { _lineText = text; }
    // The panel goes in once the area has its laid-out size: put in before, its wrapped text
    // would be measured for the area's first size as well.
    void setPanel(QWidget *panel)
    {
        _panel = panel;
        panel->hide();
    }
    QSize sizeHint() const override
    {
        const int line = (_lineText ? _lineText->fontMetrics() : fontMetrics()).height();
        const int frame = 2 * frameWidth();
        QSize size(frame, frame);
        const QWidget *content = widget() ? widget() : _panel.data();
        size += content ? content->sizeHint() : QSize(12 * line, 8 * line);
        if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            size.rwidth() += verticalScrollBar()->sizeHint().width();
        if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            size.rheight() += horizontalScrollBar()->sizeHint().height();
        return size.boundedTo(QSize(36 * line, 24 * line));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (_panel && !widget())
            setWidget(_panel);
    }

private:
    QPointer<QWidget> _lineText;
    QPointer<QWidget> _panel;
};

QPushButton *skipButton(std::function<void()> onTap, QWidget *parent)
{
    auto *skip = new QPushButton(u"Skip"_s, parent);
    skip->setObjectName(u"introSkip"_s);
    skip->setCursor(Qt::PointingHandCursor);
    style::addClass(skip, u"intro-skip"_s);
    QObject::connect(skip, &QPushButton::clicked, skip, [onTap = std::move(onTap)] { onTap(); });
    return skip;
}

} // namespace

IntroDots::IntroDots(int count, int current, QColor accent, bool wide, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent)
    , _count(count)
    , _current(current)
    , _accent(std::move(accent))
    , _wide(wide)
    , _onTap(std::move(onTap))
{
    setObjectName(u"introDots"_s);
    if (_onTap)
        setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize IntroDots::sizeHint() const
{
    const int dot = _wide ? 8 : 6;
    const int stretched = _wide ? 36 : 28;
    const int gap = _wide ? 10 : 8;
    return QSize(stretched + (_count - 1) * dot + (_count - 1) * gap + 16, dot + 16);
}

QList<QRectF> IntroDots::dotRects() const
{
    const qreal dot = _wide ? 8 : 6;
    const qreal stretched = _wide ? 36 : 28;
    const qreal gap = _wide ? 10 : 8;
    QList<QRectF> rects;
    qreal x = 8;
    for (int i = 0; i < _count; ++i) {
        const qreal w = i == _current ? stretched : dot;
        rects << QRectF(x, (height() - dot) / 2, w, dot);
        x += w + gap;
    }
    return rects;
}

int IntroDots::dotAt(const QPoint &point) const
{
    const auto rects = dotRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].adjusted(-5, -8, 5, 8).contains(point))
            return i;
    }
    return -1;
}

void IntroDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto rects = dotRects();
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF &r = rects[i];
        p.setPen(Qt::NoPen);
        if (i == _current) {
            p.setBrush(faded(_accent, 0.3));
            p.drawRoundedRect(r.adjusted(-3, -3, 3, 3), r.height(), r.height());
            p.setBrush(_accent);
        } else {
            p.setBrush(faded(Qt::white, 0.15));
        }
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
}

void IntroDots::mousePressEvent(QMouseEvent *event)
{
    if (!_onTap) {
        event->ignore();   // the narrow layout's dots only show the position
        return;
    }
    const int index = dotAt(event->position().toPoint());
    if (index >= 0)
        _onTap(index);
}

IntroCtaButton::IntroCtaButton(QString label, AppIcon icon, QColor first, QColor second, std::function<void()> onTap,
                               QWidget *parent)
    : QWidget(parent)
    , _label(std::move(label))
    , _icon(icon)
    , _first(std::move(first))
    , _second(std::move(second))
    , _onTap(std::move(onTap))
    , _press(new QVariantAnimation(this))
{
    setObjectName(u"introCta"_s);
    setAccessibleName(_label);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like any button, and pressed with Space or Enter.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight + 12);
    _press->setDuration(kPressMs);
    connect(_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _scale = v.toReal();
        update();
    });
}

void IntroCtaButton::click()
{
    if (_onTap)
        _onTap();
}

void IntroCtaButton::pressTo(qreal scale)
{
    _press->stop();
    if (animations::reducedMotion()) {
        _scale = scale;
        update();
        return;
    }
    _press->setStartValue(_scale);
    _press->setEndValue(scale);
    _press->start();
}

void IntroCtaButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    pressTo(0.95);
}

void IntroCtaButton::mouseReleaseEvent(QMouseEvent *event)
{
    pressTo(1.0);
    if (rect().contains(event->position().toPoint()))
        click();
}

void IntroCtaButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void IntroCtaButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    _atRest.clear();
    update();
}

void IntroCtaButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    _atRest.clear();
    update();
}

void IntroCtaButton::paintEvent(QPaintEvent *)
{
    // At rest it is repainted only for what moves behind it: painted once, then copied.
    if (_scale == 1.0) {
        _atRest.paint(this, [this](QPainter &p) { paintBar(p); });
        return;
    }
    QPainter p(this);
    paintBar(p);
}

void IntroCtaButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        _atRest.clear();
    QWidget::changeEvent(event);
}

void IntroCtaButton::paintBar(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 2, width(), kHeight);
    p.translate(bar.center());
    p.scale(_scale, _scale);
    p.translate(-bar.center());
    const bool pressed = _scale < 1.0;
    p.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        p.setBrush(faded(_first, (pressed ? 0.06 : 0.12) / i));
        p.drawRoundedRect(bar.adjusted(-2.0 * i, 2.0 * i, 2.0 * i, 3.0 * i), 16 + i, 16 + i);
    }
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, _first);
    g.setColorAt(1, _second);
    p.setBrush(g);
    p.drawRoundedRect(bar, 16, 16);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bar.adjusted(1, 1, -1, -1), 15, 15);
        p.setPen(Qt::NoPen);
    }
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::Bold);
    const QFontMetricsF metrics(f);
    const qreal textW = metrics.horizontalAdvance(_label);
    const qreal total = textW + 8 + 18;
    const qreal x = bar.center().x() - total / 2;
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(x, bar.top(), textW + 2, bar.height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    icons::paint(p, QRectF(x + textW + 8, bar.center().y() - 9, 18, 18), _icon, Qt::white);
}

const QList<OnboardData> &VantrelOnboardingPage::pages()
{
    static const QList<OnboardData> list{
        {AppIcon::globe, u"Welcome to VantrelAI"_s,
         u"Your AI-powered social media management and automation platform — for creators, startups, and brands."_s,
         QColor(0x7C, 0x3A, 0xED), QColor(0xE0, 0x40, 0xFB), u"WELCOME"_s},
        {AppIcon::sparkles, u"Define your brand once"_s,
         u"Set your niche, tone of voice, and audience one time in a Workspace. Every post the AI writes stays on-brand automatically."_s,
         QColor(0x10, 0xB9, 0x81), QColor(0x06, 0xB6, 0xD4), u"BRAND"_s},
        {AppIcon::link, u"Connect & automate"_s,
         u"Link LinkedIn today, with Instagram, X, TikTok, and YouTube coming soon — then schedule weeks of content that posts itself."_s,
         QColor(0x3B, 0x82, 0xF6), QColor(0x7C, 0x3A, 0xED), u"CONNECT"_s},
        {AppIcon::edit, u"An AI content engine"_s,
         u"Generate scripts, captions, hashtags, and visuals in seconds — all matched to your brand's voice and audience."_s,
         QColor(0xF9, 0x73, 0x16), QColor(0xF4, 0x3F, 0x5E), u"CREATE"_s},
        {AppIcon::calendar, u"Plan, track, grow"_s,
         u"A content calendar, drafts, scheduled posts, and performance insights — your whole workflow in one dashboard."_s,
         QColor(0xEC, 0x48, 0x99), QColor(0xF9, 0x73, 0x16), u"GROW"_s},
    };
    return list;
}

QString VantrelOnboardingPage::counterText(int index)
{
    return QStringLiteral("0%1 / 0%2").arg(index + 1).arg(kPageCount);
}

VantrelOnboardingPage::VantrelOnboardingPage(QWidget *parent)
    : AnimatedCanvas(parent)
{
    setObjectName(u"VantrelOnboardingPage"_s);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 480);
    setFrameInterval(kBackdropFrameMs);
    resize(1180, 760);
}

void VantrelOnboardingPage::resizeEvent(QResizeEvent *event)
{
    AnimatedCanvas::resizeEvent(event);
    // Sized for its window: the backdrop is painted beside the views' layout, not after it.
    if (!_firstBackdrop.isStarted())
        _firstBackdrop.start(backdropKey(), backdropPainter());
    const bool wide = width() >= kWideFrom;
    if (!_built || wide != _wide) {
        _wide = wide;
        rebuild();
    } else if (_content) {
        _content->setGeometry(rect());
    }
}

void VantrelOnboardingPage::rebuild()
{
    _built = true;
    // Continue pressed from the keyboard leaves the focus on the next page's button.
    QWidget *focused = QApplication::focusWidget();
    const bool keepFocus = qobject_cast<IntroCtaButton *>(focused) && _content && _content->isAncestorOf(focused);
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = _wide ? buildDesktopLayout() : buildMobileLayout();
    _content->setGeometry(rect());
    _content->show();
    if (keepFocus) {
        if (auto *cta = _content->findChild<IntroCtaButton *>())
            cta->setFocus(Qt::OtherFocusReason);
    }
}

void VantrelOnboardingPage::openSignIn()
{
    onboarding::openPage(this, u"LoginScreen"_s);
}

void VantrelOnboardingPage::_next()
{
    if (_currentIndex >= kPageCount - 1) {
        openSignIn();
        return;
    }
    _onPageChanged(_currentIndex + 1);
}

void VantrelOnboardingPage::_skip()
{
    openSignIn();
}

void VantrelOnboardingPage::_onPageChanged(int index)
{
    const int target = std::clamp(index, 0, kPageCount - 1);
    if (target == _currentIndex && _content)
        return;
    _currentIndex = target;
    _still = QPixmap();   // the backdrop takes the new page's colours
    rebuild();
    update();
}

void VantrelOnboardingPage::_jumpTo(int index)
{
    if (_wide)
        _onPageChanged(index);
}

void VantrelOnboardingPage::mousePressEvent(QMouseEvent *event)
{
    _pressed = true;
    _pressAt = event->position().toPoint();
}

void VantrelOnboardingPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || _wide)
        return;
    _pressed = false;
    const int dx = event->position().toPoint().x() - _pressAt.x();
    if (dx <= -kSwipeDistance)
        _onPageChanged(_currentIndex + 1);
    else if (dx >= kSwipeDistance)
        _onPageChanged(_currentIndex - 1);
}

VantrelOnboardingPage::Glows VantrelOnboardingPage::glowsAt(qreal seconds) const
{
    const qreal t = canvas_motion::pingPong(seconds, kOrbCycleSeconds);
    const qreal w = width();
    const qreal h = height();
    const qreal right = 0.05 * w + 30 * std::cos(M_PI * t);
    const qreal bottom = 0.25 * h + 40 * std::sin(0.7 * M_PI * t);
    // Whole pixels: a glow that has not moved by one is not repainted.
    return {QRectF(std::round(0.1 * w + 40 * std::sin(M_PI * t)), std::round(0.05 * h + 30 * std::cos(M_PI * t)), 380, 380),
            QRectF(std::round(w - right - 300), std::round(h - bottom - 300), 300, 300)};
}

namespace {

void paintGlow(QPainter &p, const QRectF &at, const QColor &c, qreal opacity)
{
    QRadialGradient g(at.center(), at.width() / 2);
    g.setColorAt(0, faded(c, opacity));
    g.setColorAt(1, faded(c, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(at);
}

// The window colour, the band and the grain; the faint band and grain lie under the glows
// rather than over them, which no eye can tell.
void paintStill(QPainter &p, QSizeF size, const OnboardData &page)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // A whole-pixel fill without antialiasing is one memory fill, not a rasterised shape.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(0, 0), size.toSize()), kOnboardingNearBlack);
    p.setRenderHint(QPainter::Antialiasing);
    {
        // The band is drawn small and stretched: a soft gradient loses nothing by it, and a
        // large transformed gradient is the slowest thing a first frame could paint.
        const QRectF band(0.2 * w, h + 60 - 200, 0.6 * w, 200);
        QImage small(kBandImageSize, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::transparent);
        {
            QPainter b(&small);
            b.setRenderHint(QPainter::Antialiasing);
            QRadialGradient g(QPointF(0.5, 0.5), 0.5);
            g.setCoordinateMode(QGradient::ObjectMode);
            g.setColorAt(0, faded(page.first, 0.20));
            g.setColorAt(1, faded(page.first, 0));
            b.setPen(Qt::NoPen);
            b.setBrush(g);
            b.drawEllipse(QRectF(QPointF(0, 0), QSizeF(kBandImageSize)));
        }
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(band, small);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(faded(Qt::white, 0.018));
    for (const QPointF &dot : grain())
        p.drawEllipse(QPointF(dot.x() * w, dot.y() * h), 0.8, 0.8);
}

constexpr qreal kFirstGlowOpacity = 0.30;
constexpr qreal kSecondGlowOpacity = 0.24;

} // namespace

bool VantrelOnboardingPage::backdropIsCurrent() const
{
    return !_still.isNull() && _still.deviceIndependentSize() == QSizeF(size());
}

QString VantrelOnboardingPage::backdropKey() const
{
    return QStringLiteral("%1x%2@%3 %4").arg(width()).arg(height()).arg(devicePixelRatioF()).arg(_currentIndex);
}

std::function<QList<QImage>()> VantrelOnboardingPage::backdropPainter() const
{
    const Glows glows = glowsAt(0);
    const qreal dpr = devicePixelRatioF();
    auto layer = [dpr](QSizeF layerSize, QImage::Format format) {
        QImage image((layerSize * dpr).toSize(), format);
        image.setDevicePixelRatio(dpr);
        return image;
    };
    // Made here, on the window's thread: its heap's pages are made present ahead of the start,
    // while a worker's fresh memory would fault on its first write, page by page.
    const qreal firstDiameter = glows.first.width();
    const qreal secondDiameter = glows.second.width();
    return [pageSize = size(), page = pages()[_currentIndex], still = layer(size(), PaintedAhead::pixmapFormat()),
            first = layer(QSizeF(firstDiameter, firstDiameter), QImage::Format_ARGB32_Premultiplied),
            second = layer(QSizeF(secondDiameter, secondDiameter), QImage::Format_ARGB32_Premultiplied), firstDiameter,
            secondDiameter]() mutable {
        auto glow = [](QImage &image, qreal diameter, const QColor &c, qreal opacity) {
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            paintGlow(p, QRectF(0, 0, diameter, diameter), c, opacity);
            p.end();
            return std::move(image);
        };
        QPainter p(&still);
        p.setRenderHint(QPainter::Antialiasing);
        paintStill(p, pageSize, page);
        p.end();
        return QList<QImage>{glow(first, firstDiameter, page.first, kFirstGlowOpacity),
                             glow(second, secondDiameter, page.second, kSecondGlowOpacity), std::move(still)};
    };
}

void VantrelOnboardingPage::refreshBackdrop()
{
    QList<QImage> layers = _firstBackdrop.take(backdropKey());
    if (layers.isEmpty())
        layers = backdropPainter()();
    _firstGlow = QPixmap::fromImage(std::move(layers[0]));
    _secondGlow = QPixmap::fromImage(std::move(layers[1]));
    _still = QPixmap::fromImage(std::move(layers[2]));
}

void VantrelOnboardingPage::advanceFrame()
{
    // Only the glows move: repaint where they were and where they go.
    const Glows next = glowsAt(seconds());
    if (next.first == _glows.first && next.second == _glows.second)
        return;
    QRegion moved;
    for (const QRectF &r : {_glows.first, _glows.second, next.first, next.second})
        moved += r.toAlignedRect().adjusted(-1, -1, 1, 1);
    _glows = next;
    update(moved);
}

void VantrelOnboardingPage::paintEvent(QPaintEvent *event)
{
    // The layers are painted once, by the first frame that needs them: painting that frame
    // straight onto the window would paint the same backdrop twice.
    if (!backdropIsCurrent()) {
        _glows = glowsAt(seconds());
        refreshBackdrop();
    }
    QPainter p(this);
    // Rectangle by rectangle: a copy clipped to one rectangle is a plain blit, while under a
    // clip of several (the glows' old and new places, the hero's frame) it is blended span by
    // span and handed to worker threads.
    const qreal dpr = _still.devicePixelRatio();
    for (const QRect &area : event->region()) {
        p.setClipRect(area);
        p.drawPixmap(area.topLeft(), _still, QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
        for (const auto &[at, glow] : {std::pair{_glows.first, &_firstGlow}, std::pair{_glows.second, &_secondGlow}}) {
            if (area.intersects(at.toAlignedRect()))
                p.drawPixmap(at.topLeft(), *glow);
        }
    }
}

QWidget *VantrelOnboardingPage::buildHeader(bool wide, QWidget *parent)
{
    const OnboardData &page = pages()[_currentIndex];
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *counter = introLabel(counterText(_currentIndex), 12, 500, 0.4, u"introCounter"_s, header);
    counter->setWordWrap(false);
    QFont mono = counter->font();
    mono.setFamily(u"monospace"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    counter->setFont(mono);
    motion::entrance(counter, 0, 300, 0.0);
    if (wide) {
        auto *mark = new PaintedBox([page](QPainter &p, const QRectF &r) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, page.first);
            g.setColorAt(1, page.second);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r, 9, 9);
            icons::paint(p, r.adjusted(7, 7, -7, -7), AppIcon::video, Qt::white);
        }, header);
        mark->setKeepsPicture(true);
        mark->setFixedSize(32, 32);
        row->addWidget(mark);
        auto *wordmark = introLabel(u"VantrelAI"_s, 17, 800, 1.0, u"introWordmark"_s, header);
        wordmark->setWordWrap(false);
        row->addWidget(wordmark);
        row->addStretch();
        row->addWidget(counter);
        row->addSpacing(8);
    } else {
        row->addWidget(counter);
        row->addStretch();
    }
    row->addWidget(skipButton([this] { _skip(); }, header));
    return header;
}

QWidget *VantrelOnboardingPage::buildHero(const OnboardData &page, bool wide, QWidget *parent)
{
    if (page.tag == u"WELCOME"_s)
        return new LogoRevealVideoHero(true, wide, parent);
    return new IconOrb(page, true, wide ? kWideOrb : kNarrowOrb, parent);
}

QWidget *VantrelOnboardingPage::buildTagPill(const OnboardData &page, QWidget *parent)
{
    auto *pill = new PaintedBox([page](QPainter &p, const QRectF &r) {
        QLinearGradient tint(r.topLeft(), r.topRight());
        tint.setColorAt(0, faded(page.first, 0.16));
        tint.setColorAt(1, faded(page.second, 0.16));
        p.setPen(QPen(faded(page.first, 0.35), 1));
        p.setBrush(tint);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
        QLinearGradient ink(r.topLeft(), r.topRight());
        ink.setColorAt(0, page.first.lighter(130));
        ink.setColorAt(1, page.second.lighter(130));
        QFont f;
        f.setFamily(u"monospace"_s);
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
        p.setFont(f);
        p.setPen(QPen(QBrush(ink), 1));
        p.drawText(r, Qt::AlignCenter, page.tag);
    }, parent);
    pill->setKeepsPicture(true);
    pill->setObjectName(u"introTag"_s);
    pill->setAccessibleName(page.tag);
    pill->setFixedSize(int(page.tag.size() * 10.5) + 36, 28);
    return pill;
}

void VantrelOnboardingPage::prepareFirstFrameText()
{
    // The sidebar's entries take the application's font, which is the theme's base font; the
    // badges their own.
    const QFont base = AppFonts::baseFont();
    PaintedAhead::prepareFonts(PaintedAhead::Lane::text,
                               {SidebarEntry::entryFont(base, false), SidebarEntry::entryFont(base, true),
                                LogoRevealVideoHero::badgeFont()});
}

QWidget *VantrelOnboardingPage::buildDesktopSidebar(QWidget *parent)
{
    auto *sidebar = new QWidget(parent);
    sidebar->setObjectName(u"introSidebar"_s);
    sidebar->setFixedWidth(kSidebarWidth);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(kSidebarPadding, 0, kSidebarPadding, 0);
    column->setSpacing(6);
    column->addStretch();
    for (int i = 0; i < kPageCount; ++i) {
        auto *entry = new SidebarEntry(pages()[i], i == _currentIndex, [this, i] { _jumpTo(i); }, sidebar);
        entry->setObjectName(QStringLiteral("introSidebarEntry%1").arg(i));
        entry->paintAheadAt(kSidebarWidth - 2 * kSidebarPadding);
        column->addWidget(entry);
    }
    column->addStretch();
    return sidebar;
}

QWidget *VantrelOnboardingPage::buildDesktopContent(QWidget *parent)
{
    const OnboardData &page = pages()[_currentIndex];
    const bool last = _currentIndex >= kPageCount - 1;
    // The app's style sheet already leaves a scroll area, its viewport and the viewport's child
    // transparent; the panel is made straight in the viewport.
    auto *scroll = new IntroScrollArea(parent);
    // Only for overflow: Tab goes to the button inside it, not to an invisible stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *panel = new QWidget(scroll->viewport());
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 24, 40, 24);
    column->setSpacing(18);
    column->addStretch();
    QWidget *tag = buildTagPill(page, panel);
    column->addWidget(tag);
    auto *title = introLabel(page.title, 38, 800, 1.0, u"introTitle"_s, panel);
    column->addWidget(title);
    auto *description = introLabel(page.description, 17, 400, 0.55, u"introDescription"_s, panel);
    column->addWidget(description);
    scroll->setLineText(description);
    auto *cta = new IntroCtaButton(last ? u"Get Started"_s : u"Continue"_s, last ? AppIcon::send : AppIcon::chevronRight,
                                   page.first, page.second, [this] { _next(); }, panel);
    cta->setFixedWidth(240);
    column->addWidget(cta);
    column->addStretch();
    motion::entrance(tag, 80, 400, 0.2);
    motion::entrance(title, 150, 450, 0.1);
    motion::entrance(description, 220, 500, 0.1);
    motion::entrance(cta, 320, 500, 0.2);
    scroll->setPanel(panel);
    return scroll;
}

QWidget *VantrelOnboardingPage::buildDesktopLayout()
{
    const OnboardData &page = pages()[_currentIndex];
    auto *root = new QWidget(this);
    root->setObjectName(u"introDesktopLayout"_s);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(32, 22, 32, 22);
    column->setSpacing(16);
    column->addWidget(buildHeader(true, root));

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *left = new QWidget(root);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setSpacing(28);
    leftColumn->addStretch();
    leftColumn->addWidget(buildHero(page, true, left), 0, Qt::AlignHCenter);
    leftColumn->addWidget(new IntroDots(kPageCount, _currentIndex, page.first, true, [this](int i) { _jumpTo(i); }, left),
                          0, Qt::AlignHCenter);
    leftColumn->addStretch();
    body->addWidget(left, 4);
    // Painted rather than styled: a style sheet of its own would give the line, and every view
    // laid out beside it, a style resolved apart from the app's.
    auto divider = [](QWidget *parent) {
        auto *line = new PaintedBox([](QPainter &p, const QRectF &r) { p.fillRect(r, kDividerColour); }, parent);
        line->setFixedWidth(1);
        return line;
    };
    body->addWidget(divider(root));
    auto *right = new QWidget(root);
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(0);
    rightRow->addWidget(buildDesktopSidebar(right));
    rightRow->addWidget(divider(right));
    rightRow->addWidget(buildDesktopContent(right), 1);
    body->addWidget(right, 6);
    column->addLayout(body, 1);
    return root;
}

QWidget *VantrelOnboardingPage::buildPageContent(QWidget *parent)
{
    const OnboardData &page = pages()[_currentIndex];
    auto *box = new QWidget(parent);
    box->setObjectName(u"introPageContent"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addStretch();
    column->addWidget(buildHero(page, false, box), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    QWidget *tag = buildTagPill(page, box);
    column->addWidget(tag, 0, Qt::AlignHCenter);
    auto *title = introLabel(page.title, 28, 800, 1.0, u"introTitle"_s, box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *description = introLabel(page.description, 14.5, 400, 0.55, u"introDescription"_s, box);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
    column->addStretch();
    motion::entrance(tag, 100, 400, 0.3);
    motion::entrance(title, 180, 450, 0.2);
    motion::entrance(description, 280, 500, 0.2);
    return box;
}

QWidget *VantrelOnboardingPage::buildMobileLayout()
{
    const OnboardData &page = pages()[_currentIndex];
    const bool last = _currentIndex >= kPageCount - 1;
    auto *root = new QWidget(this);
    root->setObjectName(u"introMobileLayout"_s);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(22, 18, 22, 22);
    column->setSpacing(14);
    column->addWidget(buildHeader(false, root));
    column->addWidget(buildPageContent(root), 1);
    column->addWidget(new IntroDots(kPageCount, _currentIndex, page.first, false, {}, root), 0, Qt::AlignHCenter);
    auto *cta = new IntroCtaButton(last ? u"Get Started"_s : u"Continue"_s, last ? AppIcon::send : AppIcon::chevronRight,
                                   page.first, page.second, [this] { _next(); }, root);
    column->addWidget(cta);
    motion::entrance(cta, 400, 400, 0.2);
    return root;
}
