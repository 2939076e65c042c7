#include "UI/Layout/page_navigator.h"

#include "UI/kit_settings.h"
#include "UI/motion_effect.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QTimer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTabBar>

#include <algorithm>

using namespace Qt::StringLiterals;

void RouteResult::complete(std::optional<QVariant> value)
{
    if (_state->done)
        return;
    _state->done = true;
    _state->value = std::move(value);
    if (_state->waiter) {
        auto state = _state;
        QTimer::singleShot(0, QCoreApplication::instance(), [state] {
            if (auto waiter = std::exchange(state->waiter, {}))
                waiter.resume();
        });
    }
}

PageRoute::PageRoute(QWidget *page, QString name, QObject *parent)
    : QObject(parent), _page(page), _name(std::move(name))
{
}

namespace {

// The mouse's back button goes to the widget under the pointer, which may take every press for
// itself (a canvas, a list), so it is watched application-wide rather than left to propagate.
// Alt+Left is watched too: buttons, sliders and tabs take the arrows with any modifier, so from
// them it goes to the navigator first; a scroll area takes Left to scroll sideways, so there it
// is passed by and keeps on up the parents. Escape stays with the control first, which may use it.
class MouseBackFilter final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (takesArrows(watched) && isAltLeft(key) && !key->isAutoRepeat()
                && PageNavigator::backFromFocus(static_cast<QWidget *>(watched)))
                return true;
            if (qobject_cast<QAbstractScrollArea *>(watched)) {
                if (isAltLeft(key)) {
                    key->ignore();
                    return true;
                }
                return false;
            }
            // A focused control that was disabled or hidden (a button while its work runs)
            // leaves the focus nowhere, and the keys then go to the window itself.
            auto *window = qobject_cast<QWidget *>(watched);
            if (window && window->isWindow() && !QApplication::focusWidget() && PageNavigator::isBackKey(key)
                && !key->isAutoRepeat())
                return PageNavigator::backFromWindow(window);
            return false;
        }
        if (event->type() != QEvent::MouseButtonPress
            || static_cast<QMouseEvent *>(event)->button() != Qt::BackButton)
            return false;
        const auto *origin = qobject_cast<QWidget *>(watched);
        for (PageNavigator *nav = origin ? PageNavigator::of(origin) : nullptr; nav;
             nav = nav->parentWidget() ? PageNavigator::of(nav->parentWidget()) : nullptr) {
            if (!nav->canPop())
                continue;
            QWidget *top = nav->topPage();
            if (top && (top == origin || top->isAncestorOf(origin)))
                return nav->back();
            return false;   // a sheet or dialog over the page has the pointer
        }
        return false;
    }

private:
    // Qt's controls that take an arrow whatever the modifiers; a widget of the studio's own that
    // uses Alt+Left still gets it.
    static bool takesArrows(const QObject *watched)
    {
        return qobject_cast<const QAbstractButton *>(watched) || qobject_cast<const QAbstractSlider *>(watched)
            || qobject_cast<const QTabBar *>(watched) || qobject_cast<const QComboBox *>(watched);
    }

    static bool isAltLeft(const QKeyEvent *key)
    {
        return key->key() == Qt::Key_Left && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    }

};

void installMouseBackFilter()
{
    static QPointer<QObject> filter;
    if (filter || !qApp)
        return;
    filter = new MouseBackFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

PageNavigator::PageNavigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"pageNavigator"_s);
    installMouseBackFilter();
}

PageNavigator::~PageNavigator()
{
    // Whoever waits for a page still open hears that it closed without a value.
    for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
        if (*it && !(*it)->closed) {
            (*it)->closed = true;
            (*it)->result.complete(std::nullopt);
        }
    }
}

PageNavigator *PageNavigator::of(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<PageNavigator *>(const_cast<QWidget *>(w)))
            return nav;
    }
    return nullptr;
}

PageNavigator *PageNavigator::rootOf(const QWidget *context)
{
    PageNavigator *found = nullptr;
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<PageNavigator *>(const_cast<QWidget *>(w)))
            found = nav;
    }
    return found;
}

void PageNavigator::setRootPage(QWidget *page)
{
    if (!_routes.empty() && _routes.front()) {
        if (QWidget *old = _routes.front()->page())
            old->deleteLater();
        _routes.front()->deleteLater();
        _routes.erase(_routes.begin());
    }
    page->setParent(this);
    auto *route = new PageRoute(page, u"/"_s, this);
    _routes.insert(_routes.begin(), route);
    page->setGeometry(rect());
    page->show();
    if (_routes.size() > 1)
        page->lower();
    settle();
    Q_EMIT pagesChanged();
}

QCoro::Task<std::optional<QVariant>> PageNavigator::push(QWidget *page, const QString &routeName, int transitionMs)
{
    page->setParent(this);
    auto *route = new PageRoute(page, routeName, this);
    route->transitionMs = KitSettings::instance().reducedMotion() ? 0 : transitionMs;
    _routes.push_back(route);
    page->setGeometry(rect());
    page->show();
    page->raise();
    if (route->transitionMs > 0) {
        MotionEffect *effect = motion::effectOf(page);
        effect->setMotionOpacity(0.0);
        auto *fade = new QPropertyAnimation(effect, "motionOpacity", effect);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(route->transitionMs);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<QWidget> target = page;
        QPointer<PageNavigator> self = this;
        connect(fade, &QAbstractAnimation::finished, this, [self, target, effect] {
            QMetaObject::invokeMethod(self, [self, target, effect] {
                if (target && target->graphicsEffect() == effect)
                    target->setGraphicsEffect(nullptr);
                if (self)
                    self->settle();
            }, Qt::QueuedConnection);
        });
        fade->start();
    } else {
        settle();
    }
    focusTopPage();
    Q_EMIT pagesChanged();

    const RouteResult result = route->result;
    co_return co_await result;
}

int PageNavigator::backRequestType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

bool PageNavigator::back()
{
    if (!canPop())
        return false;
    // The page may sit inside a wrapper (the error boundary), so its shown widgets are asked too.
    if (QWidget *top = topPage()) {
        QList<QWidget *> asked{top};
        asked += top->findChildren<QWidget *>();
        for (QWidget *widget : std::as_const(asked)) {
            if (widget != top && !widget->isVisibleTo(top))
                continue;
            QEvent request(static_cast<QEvent::Type>(backRequestType()));
            request.ignore();
            QCoreApplication::sendEvent(widget, &request);
            if (request.isAccepted())
                return true;
        }
    }
    return pop();
}

bool PageNavigator::isBackKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) || event->key() == Qt::Key_Back
        || (event->key() == Qt::Key_Left && mods == Qt::AltModifier);
}

bool PageNavigator::backFromWindow(QWidget *window)
{
    PageNavigator *innermost = nullptr;
    int deepest = -1;
    for (PageNavigator *nav : window->findChildren<PageNavigator *>()) {
        if (!nav->isVisible() || !nav->canPop())
            continue;
        int depth = 0;
        for (const QWidget *up = nav->parentWidget(); up; up = up->parentWidget())
            ++depth;
        if (depth > deepest) {
            deepest = depth;
            innermost = nav;
        }
    }
    for (PageNavigator *nav = innermost; nav; nav = nav->parentWidget() ? of(nav->parentWidget()) : nullptr) {
        if (nav->hasOverlay())
            return false;
    }
    return innermost && innermost->back();
}

bool PageNavigator::backFromFocus(QWidget *focus)
{
    // A dialog shown inside the page keeps the keys to itself.
    for (const QWidget *w = focus; w && !qobject_cast<const PageNavigator *>(w); w = w->parentWidget()) {
        if (qobject_cast<const QDialog *>(w))
            return false;
    }
    for (PageNavigator *nav = of(focus); nav; nav = nav->parentWidget() ? of(nav->parentWidget()) : nullptr) {
        QWidget *top = nav->topPage();
        if (nav->hasOverlay() || !top || !(top == focus || top->isAncestorOf(focus)))
            return false;
        if (nav->canPop())
            return nav->back();
    }
    return false;
}

void PageNavigator::keyPressEvent(QKeyEvent *event)
{
    // Reached by the keys the focused control and the pages between leave alone; not while a
    // sheet or dialog lies over the pages, which has the keys to itself.
    if (isBackKey(event) && !event->isAutoRepeat() && !hasOverlay() && back()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PageNavigator::hasOverlay() const
{
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return std::any_of(children.cbegin(), children.cend(), [this](const QWidget *child) {
        return child->isVisible() && !child->isWindow() && !isPageWidget(child);
    });
}

void PageNavigator::focusTopPage(const QWidget *leaving)
{
    QWidget *top = topPage();
    if (!top)
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != window())
        return;   // a window of its own has it
    const bool lost = !focus || (leaving && (focus == leaving || leaving->isAncestorOf(focus)))
        || (focus != top && !top->isAncestorOf(focus) && isPageWidget(focus));
    if (lost)
        top->setFocus(Qt::OtherFocusReason);
}

bool PageNavigator::isPageWidget(const QWidget *widget) const
{
    for (const auto &route : _routes) {
        if (route && route->page() && (route->page() == widget || route->page()->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool PageNavigator::canPop() const
{
    return _routes.size() > 1;
}

void PageNavigator::closeTopPage()
{
    if (canPop())
        pop();
    else
        emit rootCloseRequested();
}

bool PageNavigator::rootCanClose() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&PageNavigator::rootCloseRequested));
}

bool PageNavigator::pop(std::optional<QVariant> result)
{
    if (!canPop())
        return false;
    QPointer<PageRoute> route = _routes.back();
    _routes.pop_back();
    if (!route)
        return false;
    route->closed = true;
    QPointer<QWidget> page = route->page();
    // The page below shows again at once; the closing page fades out above it.
    if (QWidget *below = topPage())
        below->show();
    focusTopPage(page);
    if (page) {
        page->raise();
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        const int duration = KitSettings::instance().reducedMotion() ? 0 : route->transitionMs;
        if (duration > 0) {
            MotionEffect *effect = motion::effectOf(page);
            auto *fade = new QPropertyAnimation(effect, "motionOpacity", effect);
            fade->setStartValue(effect->motionOpacity());
            fade->setEndValue(0.0);
            fade->setDuration(duration);
            fade->setEasingCurve(QEasingCurve::OutCubic);
            connect(fade, &QAbstractAnimation::finished, page, [page] {
                if (page)
                    page->deleteLater();
            });
            fade->start();
        } else {
            page->hide();
            page->deleteLater();
        }
    }
    Q_EMIT pagesChanged();
    route->result.complete(std::move(result));
    route->deleteLater();
    return true;
}

QWidget *PageNavigator::topPage() const
{
    for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
        if (*it && (*it)->page())
            return (*it)->page();
    }
    return nullptr;
}

QWidget *PageNavigator::pageAt(int index) const
{
    if (index < 0 || index >= int(_routes.size()) || !_routes[index])
        return nullptr;
    return _routes[index]->page();
}

QString PageNavigator::routeNameAt(int index) const
{
    if (index < 0 || index >= int(_routes.size()) || !_routes[index])
        return {};
    return _routes[index]->name();
}

void PageNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void PageNavigator::layoutPages()
{
    for (const auto &route : _routes) {
        if (route && route->page())
            route->page()->setGeometry(rect());
    }
}

void PageNavigator::settle()
{
    // Pages under the top one are hidden while nothing fades above them.
    QWidget *top = topPage();
    for (const auto &route : _routes) {
        if (!route || !route->page())
            continue;
        QWidget *page = route->page();
        if (page == top)
            page->show();
        else if (!page->graphicsEffect())
            page->hide();
    }
}
