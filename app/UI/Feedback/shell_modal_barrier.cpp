#include "UI/Feedback/shell_modal_barrier.h"

#include "UI/kit_settings.h"
#include "UI/motion_effect.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr double kScaleFrom = 0.96;
constexpr int kShadowSpread = 18;
constexpr double kBackdropScale = 0.5;

// The page's picture blurred as a blur effect of the given radius draws it, made at a reduced size.
QPixmap blurredPicture(QWidget *page, const QPixmap &sharp, double radius)
{
    const QSize small = (QSizeF(sharp.deviceIndependentSize()) * kBackdropScale).toSize().expandedTo(QSize(1, 1));
    QGraphicsScene scene;
    auto *item = scene.addPixmap(sharp.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius * kBackdropScale);
    blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    item->setGraphicsEffect(blur);
    QPixmap blurred(small);
    // The page's own colour where the blur pulls in from beyond its edges.
    blurred.fill(page->palette().color(QPalette::Window));
    QPainter painter(&blurred);
    scene.render(&painter, QRectF(QPointF(), QSizeF(small)), QRectF(QPointF(), QSizeF(small)));
    return blurred;
}

} // namespace

ShellModalBarrier::ShellModalBarrier(QWidget *host, QWidget *panel, Options options)
    : QWidget(host), _panel(panel), _options(std::move(options))
{
    setAccessibleName(_options.label);
    setAttribute(Qt::WA_NoSystemBackground);
    _panel->setParent(this);
    _panel->show();
    host->installEventFilter(this);
    setGeometry(host->rect());
}

ShellModalBarrier::~ShellModalBarrier()
{
    removeBlur();
    _result.complete(std::move(_value));
}

void ShellModalBarrier::open()
{
    auto *host = parentWidget();
    setGeometry(host->rect());
    if (_options.blurBehind) {
        // Only a page that carries no effect of its own (a page mid-transition keeps its fade).
        if (auto *navigator = qobject_cast<PageNavigator *>(host); navigator && navigator->topPage()) {
            QWidget *page = navigator->topPage();
            if (!page->graphicsEffect())
                _blurred = page;
        }
    }
    _focusBefore = QApplication::focusWidget();
    if (auto *navigator = qobject_cast<PageNavigator *>(host)) {
        // A page opened from the panel goes above it: the barrier steps aside (its keys and
        // its picture with it) until that page is closed, and goes when its own page does.
        _pageUnder = navigator->topPage();
        if (_pageUnder)
            connect(_pageUnder, &QObject::destroyed, this, [this] { close(); });
        connect(navigator, &PageNavigator::pagesChanged, this, [this, navigator] {
            if (_closing || !_pageUnder)
                return;
            const bool onTop = navigator->topPage() == _pageUnder;
            if (onTop == isVisible())
                return;
            setVisible(onTop);
            if (onTop) {
                raise();
                focusPanel();
            } else if (QWidget *top = navigator->topPage(); top && isAncestorOf(QApplication::focusWidget())) {
                top->setFocus(Qt::OtherFocusReason);   // hiding leaves the focus where it was
            }
        });
    }
    show();
    raise();
    relayout();
    focusPanel();
    takeBackdrop();   // once the page's field has let go of the focus
    const int duration = KitSettings::instance().reducedMotion() ? 0 : _options.transitionMs;
    if (duration <= 0) {
        setProgress(1.0);
        return;
    }
    MotionEffect *effect = motion::effectOf(_panel);
    setProgress(0.0);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toDouble()); });
    QPointer<QWidget> panelGuard = _panel;
    connect(animation, &QVariantAnimation::finished, this, [this, panelGuard, effect] {
        setProgress(1.0);
        // The panel paints directly again once it stands still.
        if (panelGuard && panelGuard->graphicsEffect() == effect && !_closing)
            panelGuard->setGraphicsEffect(nullptr);
    });
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShellModalBarrier::close(std::optional<QVariant> value)
{
    if (_closing)
        return;
    _closing = true;
    _value = std::move(value);
    Q_EMIT closing();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (isAncestorOf(QApplication::focusWidget())) {
        if (_focusBefore && _focusBefore->isVisible())
            _focusBefore->setFocus(Qt::PopupFocusReason);
        else
            QApplication::focusWidget()->clearFocus();
    }
    // The page below goes back to painting itself at once, so a page pushed next is not
    // composed through a blur.
    removeBlur();
    if (_animation)
        _animation->stop();
    const int duration = KitSettings::instance().reducedMotion() ? 0 : _options.transitionMs;
    if (duration <= 0 || !isVisible()) {
        hide();
        deleteLater();
        return;
    }
    MotionEffect *effect = motion::effectOf(_panel);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(_progress);
    animation->setEndValue(0.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant &v) {
        setProgress(v.toDouble());
        effect->setMotionOpacity(_progress);
        effect->setScale(kScaleFrom + (1.0 - kScaleFrom) * _progress);
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShellModalBarrier::relayout()
{
    const QSize area = size();
    if (_options.place)
        _panel->setGeometry(_options.place(_panel, area));
    else
        _panel->setGeometry(rect());
    update();
}

void ShellModalBarrier::setProgress(double value)
{
    _progress = value;
    if (auto *effect = qobject_cast<MotionEffect *>(_panel->graphicsEffect())) {
        effect->setMotionOpacity(value);
        effect->setScale(kScaleFrom + (1.0 - kScaleFrom) * value);
    }
    update();
}

void ShellModalBarrier::takeBackdrop()
{
    if (!_blurred || !_blurred->isVisible() || _blurred->size().isEmpty())
        return;
    _sharp = _blurred->grab();
    _backdrop = blurredPicture(_blurred, _sharp, kBlurRadius);
    // The pictures cover the page: it is not drawn again under each frame of the fade.
    setAttribute(Qt::WA_OpaquePaintEvent, _blurred->geometry() == rect());
}

void ShellModalBarrier::removeBlur()
{
    _blurred.clear();
    _sharp = QPixmap();
    _backdrop = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void ShellModalBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_blurred && !_backdrop.isNull()) {
        // The blurred page comes in over its sharp picture as the dim does.
        painter.drawPixmap(_blurred->geometry(), _sharp);
        painter.setOpacity(_progress);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(_blurred->geometry(), _backdrop);
        painter.setOpacity(1.0);
    }
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * kDimOpacity * _progress)));
    // A soft drop shadow under the panel.
    const QRectF panelRect = QRectF(_panel->geometry());
    for (int i = kShadowSpread; i > 0; i -= 3) {
        QPainterPath path;
        path.addRoundedRect(panelRect.adjusted(-i, -i + 6, i, i + 6), 20 + i, 20 + i);
        painter.fillPath(path, QColor(0, 0, 0, int(10 * _progress)));
    }
}

void ShellModalBarrier::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_options.dismissOnTap && !_panel->geometry().contains(event->position().toPoint()))
        close();
}

void ShellModalBarrier::focusPanel()
{
    if (_panel->isAncestorOf(QApplication::focusWidget()))
        return;
    // The panel itself (or its focus proxy) rather than its first control, so that opening
    // highlights nothing; Tab goes on from there.
    _panel->setFocus(Qt::PopupFocusReason);
}

void ShellModalBarrier::keyPressEvent(QKeyEvent *event)
{
    // Reached by the keys that the focused control inside leaves alone.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (_options.dismissOnEscape)
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ShellModalBarrier::focusNextPrevChild(bool next)
{
    // The focus stays inside the panel: the page under the barrier is out of reach.
    return focusNextInside(_panel, next);
}

bool ShellModalBarrier::focusNextInside(QWidget *panel, bool next)
{
    QList<QWidget *> chain;
    for (QWidget *w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
        if (panel->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy())
            chain << w;
    }
    if (chain.isEmpty())
        return true;
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    const int count = int(chain.size());
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ShellModalBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (!_backdrop.isNull()) {
            // Once the page is laid out at the new size, after this event.
            QMetaObject::invokeMethod(this, [this] {
                takeBackdrop();
                update();
            }, Qt::QueuedConnection);
        }
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}
