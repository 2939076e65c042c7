/*
 * Draws and assembles the controls of the sign-in and sign-up screens: animated buttons, text
 * fields, labels, the backdrop and the frame of a form. The buttons share AuthPressButton, which
 * turns mouse events into a scale animation and an action and leaves the look to paintContent in
 * the subclasses. AuthBackdrop paints the colours and stacks two overlay widgets on them. The
 * auth_form functions combine these parts, starting with beginForm, while fadeInLater staggers
 * their entrance. Several helpers return a widget without a parent, which the caller's layout must
 * adopt.
 */
#include "Authentication/auth_controls.h"

#include "Authentication/auth_showcase.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/icon_view.h"
#include "animations.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;
using auth_showcase::alpha;

namespace {

constexpr int kButtonHeight = 52;
constexpr qreal kButtonRadius = 16;

// The gradient runs from the given opacity at the centre to zero at the radius, so the circle has
// no visible edge.
void paintOrb(QPainter &painter, const QPointF &centre, qreal diameter, const QColor &color, qreal opacity)
{
    QRadialGradient gradient(centre, diameter / 2);
    gradient.setColorAt(0, alpha(color, opacity));
    gradient.setColorAt(1, alpha(color, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

// The four-colour "G" of the Google button.
void paintGoogleMark(QPainter &painter, const QRectF &box)
{
    // The pen is centred on the arc, so the ring is inset by half the stroke to keep the paint
    // inside the box: for a 20-pixel box the stroke is 4 and the ring spans 2 to 18.
    const qreal stroke = box.width() * 0.2;
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    struct Arc { int start; int span; QColor color; };
    // Degrees, counter-clockwise from three o'clock. Red covers 45 to 135 (top), yellow goes on to
    // 225 (left), green to 315 (bottom) and blue to 375, which is 15 past the start. The gap from
    // 15 to 45 is the opening of the letter.
    const Arc arcs[] = {{45, 90, QColor(0xEA4335)}, {135, 90, QColor(0xFBBC05)},
                        {225, 90, QColor(0x34A853)}, {315, 60, QColor(0x4285F4)}};
    for (const auto &arc : arcs) {
        painter.setPen(QPen(arc.color, stroke, Qt::SolidLine, Qt::FlatCap));
        // drawArc counts in sixteenths of a degree, so a span of 90 is passed as 1440.
        painter.drawArc(ring, arc.start * 16, arc.span * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4285F4));
    // The crossbar runs from the centre to the right edge and is as thick as the ring: 10 by 4 in
    // a 20-pixel box.
    painter.drawRect(QRectF(box.center().x(), box.center().y() - stroke / 2, box.width() / 2, stroke));
}

class GrainOverlay final : public QWidget {
public:
    GrainOverlay(AuthBackdrop::Screen screen, QWidget *parent) : QWidget(parent), _screen(screen)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The dots never move: painted once per size, copied on every repaint above them.
        const qreal dpr = devicePixelRatioF();
        // A fresh QPixmap is null with size 0 by 0, so the first paint comes through here as well.
        // The pixel ratio is compared too, since it can change when the window moves to another
        // monitor.
        if (_picture.deviceIndependentSize() != QSizeF(size()) || _picture.devicePixelRatio() != dpr) {
            // Allocated in device pixels and then told its ratio, so that the painting below can
            // use widget coordinates: 400 by 300 at ratio 2 gives 800 by 600 pixels.
            _picture = QPixmap(size() * dpr);
            _picture.setDevicePixelRatio(dpr);
            _picture.fill(Qt::transparent);
            QPainter layer(&_picture);
            layer.setRenderHint(QPainter::Antialiasing);
            layer.setPen(Qt::NoPen);
            // 255 * 0.016 is 4.08, which rounds to an alpha of 4 out of 255.
            layer.setBrush(QColor(255, 255, 255, qRound(255 * 0.016)));
            // Dots are stored as fractions of the area: (0.5, 0.25) on 800 by 600 lands at (400,
            // 150). The pattern stretches with the widget while the dots keep their radius of 0.7.
            for (const auto &dot : grainDots(_screen))
                layer.drawEllipse(QPointF(dot.x() * width(), dot.y() * height()), 0.7, 0.7);
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, _picture);
    }

private:
    AuthBackdrop::Screen _screen;
    QPixmap _picture;
};

} // namespace

// ---- press buttons

AuthPressButton::AuthPressButton(qreal pressedScale, int durationMs, QWidget *parent)
    : QWidget(parent), _pressedScale(pressedScale), _durationMs(durationMs)
{
    setFixedHeight(kButtonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // One animation serves both press and release. It writes _scale, which paintEvent applies to
    // the whole content.
    _press = new QVariantAnimation(this);
    _press->setEasingCurve(QEasingCurve::OutCubic);
    connect(_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _scale = value.toReal();
        update();
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

// The timer runs just while busy, so an idle button causes no wakeups. A _spinTimer of 0 stands
// for no timer, which keeps a second one from being started.
void AuthPressButton::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    if (busy && !_spinTimer)
        _spinTimer = startTimer(16);
    if (!busy && _spinTimer) {
        killTimer(_spinTimer);
        _spinTimer = 0;
    }
    update();
}

// Moves _scale to target from wherever it stands, so a release in mid-press turns round without a
// jump. then runs when the target is reached, unless a newer call comes first.
void AuthPressButton::animateTo(qreal target, std::function<void()> then)
{
    _press->stop();
    // Removes a callback still waiting from the previous call; stop() does not emit finished.
    // Without this, a press during the spring-back would let the earlier action fire at the end of
    // the wrong animation.
    disconnect(_press, &QVariantAnimation::finished, this, nullptr);
    // With reduced motion the callback runs before this function returns, so callers must not
    // count on a delay.
    if (animations::reducedMotion()) {
        _scale = target;
        update();
        if (then)
            then();
        return;
    }
    _press->setStartValue(_scale);
    _press->setEndValue(target);
    _press->setDuration(_durationMs);
    if (then)
        connect(_press, &QVariantAnimation::finished, this, [then] { then(); }, Qt::SingleShotConnection);
    _press->start();
}

void AuthPressButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        animateTo(_pressedScale, {});
}

void AuthPressButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Letting go outside the button cancels the click: it springs back without an action.
    if (!rect().contains(event->position().toPoint())) {
        animateTo(1.0, {});
        return;
    }
    // The action waits for the spring-back to end, 100 ms for the primary button and 90 for the
    // social one. The button may be gone by then, hence the guard.
    QPointer self = this;
    animateTo(1.0, [self] {
        if (self && self->_action)
            self->_action();
    });
}

// Going through mousePressEvent makes animateTo discard an action still pending from a real click,
// so that one does not follow the direct call below.
void AuthPressButton::click()
{
    const QPointF centre = QRectF(rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    mousePressEvent(&press);
    // A programmatic tap acts at once rather than after the spring-back.
    _press->stop();
    _scale = 1.0;
    if (_action)
        _action();
    update();
}

// Timers other than the spinner's are left to QWidget. A turn takes 360 / 8 = 45 ticks of 16 ms,
// about 720 ms.
void AuthPressButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _spinTimer)
        return QWidget::timerEvent(event);
    _spinAngle = (_spinAngle + 8) % 360;
    update();
}

// Positive Qt angles go counter-clockwise, so the minus makes the three-quarter arc turn clockwise
// as _spinAngle grows.
void AuthPressButton::paintSpinner(QPainter &painter, const QPointF &centre, const QColor &color)
{
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(centre.x() - 9, centre.y() - 9, 18, 18), -_spinAngle * 16, 270 * 16);
}

void AuthPressButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the border pen and the antialiased edge. The two translations
    // make the scaling work around the centre: content of 200 by 50 at 0.96 shrinks to 192 by 48
    // and keeps its middle.
    const QRectF full = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.translate(full.center());
    painter.scale(_scale, _scale);
    painter.translate(-full.center());
    paintContent(painter, full);
}

AuthPrimaryButton::AuthPrimaryButton(QString label, QWidget *parent)
    : AuthPressButton(0.96, 100, parent), _label(std::move(label))
{
    setAccessibleName(_label);
}

void AuthPrimaryButton::paintContent(QPainter &painter, const QRectF &rect)
{
    const auto colors = AppThemeContext::colors(this);
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    gradient.setColorAt(0, colors.accent);
    gradient.setColorAt(1, colors.accentGradientEnd);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(rect, kButtonRadius, kButtonRadius);
    if (isBusy()) {
        paintSpinner(painter, rect.center(), Qt::white);
        return;
    }
    const QFont font = AppTypography::button().font();
    painter.setFont(font);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(_label);
    // Text, gap and chevron are centred as one group. A text width of 80 gives 80 + 8 + 18 = 106;
    // around a centre of 200 the group starts at 147, the text ends at 227 and the icon covers 235
    // to 253.
    const qreal total = textWidth + 8 + 18;
    const qreal left = rect.center().x() - total / 2;
    painter.setPen(Qt::white);
    // The extra pixel of width keeps a fractional last glyph from being clipped at the edge.
    painter.drawText(QRectF(left, rect.top(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    icons::paint(painter, QRectF(left + textWidth + 8, rect.center().y() - 9, 18, 18), AppIcon::chevronRight, Qt::white);
}

SocialButton::SocialButton(QString iconAsset, QString label, std::function<void()> onPressed, QWidget *parent)
    : AuthPressButton(0.97, 90, parent), _iconAsset(std::move(iconAsset)), _label(std::move(label))
{
    setAccessibleName(_label);
    setAction(std::move(onPressed));
}

void SocialButton::paintContent(QPainter &painter, const QRectF &rect)
{
    const auto colors = AppThemeContext::colors(this);
    painter.setPen(QPen(colors.cardBorder, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(rect, kButtonRadius, kButtonRadius);
    if (isBusy()) {
        paintSpinner(painter, rect.center(), colors.textTertiary);
        return;
    }
    const QFont font = AppTypography::button().font();
    painter.setFont(font);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(_label);
    // Mark of 20, gap of 12, then the text, centred together. The 32 used for the text below is
    // the sum of the first two and has to change with them.
    const qreal total = 20 + 12 + textWidth;
    const qreal left = rect.center().x() - total / 2;
    paintGoogleMark(painter, QRectF(left, rect.center().y() - 10, 20, 20));
    painter.setPen(colors.textPrimary);
    painter.drawText(QRectF(left + 32, rect.top(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

// ---- fields

PremiumField::PremiumField(QString hint, AppIcon icon, bool password, QWidget *parent)
    : QFrame(parent), _password(password)
{
    setObjectName(u"premiumField"_s);
    style::addClass(this, u"field-box"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(14);
    row->addWidget(new IconView(icon, ColorRole::textTertiary, 18, this));
    _edit = new QLineEdit(this);
    style::addClass(_edit, u"bare"_s);
    _edit->setPlaceholderText(hint);
    _edit->setFont(AppTypography::bodyMdMedium().font());
    _edit->setMinimumHeight(48);
    // Keyboard focus goes to the inner edit and not to this frame, so the frame watches the edit
    // to know when to change its own look.
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1);
    // The eye is created for password fields alone, so code that uses _eyeIcon must check
    // _password first.
    if (password) {
        _eyeIcon = new IconView(AppIcon::visibilityOff, ColorRole::textTertiary, 18, this);
        _eyeIcon->setCursor(Qt::PointingHandCursor);
        _eyeIcon->setObjectName(u"eyeIcon"_s);
        _eyeIcon->installEventFilter(this);
        _eyeButton = _eyeIcon;
        row->addWidget(_eyeIcon);
        // Comes after both widgets exist, since it sets the echo mode of one and the icon of the
        // other.
        setHiddenText(true);
    }
    updateFocusLook(false);
}

QString PremiumField::text() const { return _edit->text(); }
void PremiumField::setText(const QString &text) { _edit->setText(text); }

// For a plain field it records the flag and returns before touching _eyeIcon, which such a field
// does not have.
void PremiumField::setHiddenText(bool hidden)
{
    _hidden = hidden;
    if (!_password)
        return;
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    _eyeIcon->setIcon(hidden ? AppIcon::visibilityOff : AppIcon::visibility);
}

void PremiumField::updateFocusLook(bool focused)
{
    style::toggleClass(this, u"focused"_s, focused);
}

// Focus events are observed and passed on, so the edit still reacts to them. The release on the
// eye is consumed with true and goes no further.
bool PremiumField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateFocusLook(event->type() == QEvent::FocusIn);
    if (watched == _eyeIcon && event->type() == QEvent::MouseButtonRelease) {
        toggleHidden();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// The block takes over field and trailing through its layouts. trailing may be null, and then the
// title stands alone above the field. The block itself has no parent until the caller places it.
QWidget *labelledField(const QString &label, QWidget *field, QWidget *trailing)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QLabel(label);
    auto font = AppTypography::titleSm().font();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    title->setFont(font);
    style::addClass(title, u"text-primary"_s);
    if (trailing) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(title);
        row->addStretch(1);
        row->addWidget(trailing);
        column->addLayout(row);
    } else {
        column->addWidget(title);
    }
    column->addWidget(field);
    return block;
}

// ---- wordmark, strip, divider

LogoMark::LogoMark(qreal studioOpacity, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"logoMark"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QFont font = AppTypography::displayMedium().font();
    font.setPixelSize(30);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    auto *name = new QLabel(u"Vantrel"_s, this);
    name->setFont(font);
    style::addClass(name, u"text-primary"_s);
    auto *ai = new QLabel(u"AI"_s, this);
    ai->setFont(font);
    style::addClass(ai, u"wordmark-accent"_s);
    auto *studio = new QLabel(u"studio"_s, this);
    studio->setFont(AppTypography::wordmarkScript(AppThemeContext::colors(this).secondary).font());
    style::addClass(studio, u"wordmark-accent"_s);
    studio->setStyleSheet(u"padding-left: 3px; padding-bottom: 3px;"_s);
    // At full opacity no effect is set, which spares the label a detour through an offscreen
    // buffer with no visible gain.
    if (studioOpacity < 1.0) {
        auto *faded = new QGraphicsOpacityEffect(studio);
        faded->setOpacity(studioOpacity);
        studio->setGraphicsEffect(faded);
    }
    row->addWidget(name, 0, Qt::AlignBottom);
    row->addWidget(ai, 0, Qt::AlignBottom);
    row->addWidget(studio, 0, Qt::AlignBottom);
    row->addStretch(1);
}

ErrorStrip::ErrorStrip(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"errorStrip"_s);
    style::addClass(this, u"error-strip"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(8);
    row->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 15, this), 0, Qt::AlignTop);
    _text = new QLabel(this);
    _text->setWordWrap(true);
    _text->setFont(AppTypography::caption().font());
    style::addClass(_text, u"text-error"_s);
    row->addWidget(_text, 1);
    // Hidden explicitly, because isHidden() is what setMessage and message use to tell whether an
    // error is on show.
    hide();
}

void ErrorStrip::setMessage(const QString &message)
{
    // Read before setVisible changes it. The strip fades in when it appears, while replacing one
    // message with another just swaps the text. isVisible would not do, as it is also false for a
    // shown strip inside a window that is not open yet.
    const bool wasHidden = isHidden();
    _text->setText(message);
    setVisible(!message.isEmpty());
    if (wasHidden && !message.isEmpty())
        fadeInLater(this, 0, 300);
}

QString ErrorStrip::message() const { return isHidden() ? QString() : _text->text(); }

QWidget *orDivider()
{
    auto *divider = new QWidget;
    auto *row = new QHBoxLayout(divider);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // A lambda rather than one shared frame, because a widget has a single place in a layout and
    // each side needs its own line.
    auto line = [] {
        auto *frame = new QFrame;
        style::addClass(frame, u"divider"_s);
        frame->setFixedHeight(1);
        return frame;
    };
    auto *text = new QLabel(u"OR"_s);
    auto font = AppTypography::label().font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    text->setFont(font);
    style::addClass(text, u"text-tertiary"_s);
    row->addWidget(line(), 1);
    row->addWidget(text);
    row->addWidget(line(), 1);
    return divider;
}

// ---- backdrop

const QList<QPointF> &grainDots(AuthBackdrop::Screen screen)
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. Each dot has its own generator, seeded 7, 38, 69 and so on up to 3696, so its place
    // does not depend on the dots before it.
    static const QList<QPointF> signIn = [] {
        QList<QPointF> dots;
        for (int i = 0; i < 120; ++i) {
            QRandomGenerator generator(quint32(i * 31 + 7));
            // x is drawn before y, and that order fixes the pattern: swapping the two draws would
            // move the dots.
            const double x = generator.generateDouble();
            dots.append({x, generator.generateDouble()});
        }
        return dots;
    }();
    static const QList<QPointF> signUp = [] {
        QList<QPointF> dots;
        // One generator serves the whole list here, so a dot's place depends on the draws before
        // it. Raising the count adds dots at the end and leaves the earlier ones where they are.
        QRandomGenerator generator(42);
        for (int i = 0; i < 250; ++i) {
            const double x = generator.generateDouble();
            dots.append({x, generator.generateDouble()});
        }
        return dots;
    }();
    return screen == AuthBackdrop::Screen::SignIn ? signIn : signUp;
}

AuthBackdrop::AuthBackdrop(Screen screen, QWidget *parent) : QWidget(parent), _screen(screen)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Creation order is stacking order: the aurora lies over this widget's own painting and the
    // grain over both.
    _aurora = new AuthAurora(this);
    _grain = new GrainOverlay(screen, this);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void AuthBackdrop::setWide(bool wide)
{
    _wide = wide;
    update();
}

// No layout manages the two overlays, so their geometry is set by hand; without this they would
// not follow the backdrop's size.
void AuthBackdrop::resizeEvent(QResizeEvent *)
{
    _aurora->setGeometry(rect());
    _grain->setGeometry(rect());
}

void AuthBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colors = AppThemeContext::colors(this);
    painter.fillRect(rect(), colors.background);
    const qreal top = _wide ? 420 : 280;
    // The orb's box sticks out 40 to the right and 60 above. At width 1000 in wide mode the centre
    // is (830, 150), and the box spans 620 to 1040 across and -60 to 360 down.
    paintOrb(painter, QPointF(width() + 40 - top / 2, -60 + top / 2), top, colors.accent, 0.22);
    const qreal bottom = _wide ? 340 : 220;
    // At height 800 on the sign-in screen the raise is 80, so the wide orb of 340 is centred at
    // (110, 550) and spans 380 to 720 from the top, which leaves the 80 free below it.
    const qreal raise = height() * (_screen == Screen::SignIn ? 0.10 : 0.05);
    paintOrb(painter, QPointF(-60 + bottom / 2, height() - raise - bottom / 2), bottom, colors.accentGradientEnd, 0.18);
}

// ---- entrance

void fadeInLater(QWidget *widget, int delayMs, int durationMs)
{
    // Returning before the effect is made leaves the widget fully visible. A widget that carries a
    // graphics effect of its own loses it here, because setGraphicsEffect deletes the former one.
    if (!widget || animations::reducedMotion())
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Transparent from now on and not from the start of the fade, or the widget would flash up
    // during the delay.
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    // The animation belongs to the effect and the effect to the widget, so destroying the widget
    // or replacing its effect ends the fade too.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(durationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> target = widget;
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [target] {
        // Nested line edits draw best without a lingering effect.
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    // With effect as the context object the call is dropped if the effect is deleted during the
    // delay, so fade is not used after it is gone.
    QTimer::singleShot(delayMs, effect, [fade] { fade->start(); });
}

// ---- form pieces

namespace {

// Returns the title so that the caller can reach it later, while the fade applies to the block
// that holds both lines.
QLabel *heading(const QString &title, const QString &subtitle, QVBoxLayout *column)
{
    auto *titleLabel = new QLabel(title);
    QFont font = AppTypography::displayMedium().font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    titleLabel->setFont(font);
    style::addClass(titleLabel, u"text-primary"_s);
    auto *subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setFont(AppTypography::bodyLg().font());
    style::addClass(subtitleLabel, u"text-secondary"_s);
    auto *block = new QWidget;
    auto *blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(8);
    blockColumn->addWidget(titleLabel);
    blockColumn->addWidget(subtitleLabel);
    column->addWidget(block);
    fadeInLater(block, 80, 500);
    return titleLabel;
}

// A label that acts on a click anywhere on it.
class LinkLabel final : public QLabel {
public:
    LinkLabel(const QString &html, std::function<void()> onTap, QWidget *parent = nullptr)
        : QLabel(html, parent), _onTap(std::move(onTap))
    {
        setTextFormat(Qt::RichText);
        setCursor(Qt::PointingHandCursor);
    }
    // Asked at each release inside the label, so a link can be switched off for a time without
    // being rebuilt. It must hold a callable, since an empty std::function throws when called;
    // _onTap may be empty.
    std::function<bool()> enabled = [] { return true; };

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && enabled() && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

QFrame *formCard()
{
    auto *card = new QFrame;
    card->setObjectName(u"authFormCard"_s);
    style::addClass(card, u"card"_s);
    return card;
}

} // namespace

namespace auth_form {
// Shared by both forms: the card's look and the link line.
QLabel *makeHeading(const QString &title, const QString &subtitle, QVBoxLayout *column)
{
    return heading(title, subtitle, column);
}
QLabel *makeLink(const QString &lead, const QString &word, std::function<void()> onTap)
{
    // arg() works on the coloured span alone, before the pieces are joined, so a %1 in lead or
    // word is left as it is. Both texts are escaped because the label reads rich text.
    auto *link = new LinkLabel(lead.toHtmlEscaped() + u"<b><span style=\"color: %1\">"_s.arg(colorFor(ColorRole::secondary).name())
                                   + word.toHtmlEscaped() + u"</span></b>"_s,
                               std::move(onTap));
    link->setAlignment(Qt::AlignCenter);
    link->setFont(AppTypography::bodyMd().font());
    style::addClass(link, u"text-secondary"_s);
    return link;
}
QLabel *makeSmallLink(const QString &text, std::function<void()> onTap, std::function<bool()> enabled)
{
    auto *link = new LinkLabel(text.toHtmlEscaped(), std::move(onTap));
    link->enabled = std::move(enabled);
    return link;
}
QFrame *makeCard() { return formCard(); }

// The visible and enabled tests are made here because click() runs the action without them. button
// is the context object, so the connections end with it.
void submitOnEnter(AuthPressButton *button, const QList<QLineEdit *> &fields)
{
    for (QLineEdit *field : fields) {
        QObject::connect(field, &QLineEdit::returnPressed, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
    }
}

// The card comes back without a parent and is not yet in top.column, so the caller can place other
// widgets before it and must add it itself.
FormTop beginForm(QWidget *form, qreal logoScale, const QString &title, const QString &subtitle, int cardSpacing)
{
    FormTop top;
    top.column = new QVBoxLayout(form);
    top.column->setContentsMargins(0, 0, 0, 0);
    top.column->setSpacing(0);

    auto *wordmarkHolder = new QWidget(form);
    wordmarkHolder->setObjectName(u"narrowWordmark"_s);
    auto *wordmarkRow = new QVBoxLayout(wordmarkHolder);
    wordmarkRow->setContentsMargins(0, 20, 0, 44);
    // logoScale reaches LogoMark as the opacity of its last word: 0.7 fades that word and leaves
    // the size alone.
    wordmarkRow->addWidget(new LogoMark(logoScale, wordmarkHolder), 0, Qt::AlignHCenter);
    top.column->addWidget(wordmarkHolder);
    fadeInLater(wordmarkHolder, 0, 600);

    makeHeading(title, subtitle, top.column);
    top.column->addSpacing(28);

    top.card = makeCard();
    top.cardColumn = new QVBoxLayout(top.card);
    top.cardColumn->setContentsMargins(24, 24, 24, 24);
    top.cardColumn->setSpacing(cardSpacing);
    return top;
}

// The delays of 280 and 340 ms come after the 0 of the wordmark and the 80 of the heading, so the
// form appears from top to bottom. The last fade ends at 740 ms.
SocialButton *addGoogleSection(QVBoxLayout *column, std::function<void()> onTap)
{
    column->addSpacing(24);
    auto *divider = orDivider();
    column->addWidget(divider);
    fadeInLater(divider, 280, 400);
    column->addSpacing(20);
    auto *google = new SocialButton(u"assets/svgs/google.svg"_s, u"Continue with Google"_s, std::move(onTap));
    google->setObjectName(u"googleButton"_s);
    column->addWidget(google);
    fadeInLater(google, 340, 400);
    return google;
}
} // namespace auth_form
