/*
 * Builds a page's title bar and body, and swaps the body for a loading, empty or error view
 * through one stacked layout. The show methods all end in setState, which drops the previous state
 * view, brings in the next, and updates the bar's actions and the floating ones to match. Keyboard
 * focus is carried across a retry: the error view parks it on the frame, and a later state hands
 * it to the new retry button or to the content. A frame given a bar of the page's own has no
 * title, subtitle or action widgets, so those pointers stay null.
 */
#include "UI/Layout/page_frame.h"

#include "Theme/style.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"

#include <QFocusEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Also the least width of both bar ends, see balanceSides.
constexpr int kPageFrameBackSize = 40;
constexpr int kPageFrameBackIcon = 22;
constexpr int kPageFrameActionIcon = 20;
constexpr int kPageFrameActionSize = 36;

// Tab goes on into the body's first control; only a body without one keeps the focus itself, so
// that the keys scroll it, and shows the ring while the keyboard brought it there.
class PageFrameScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QScrollArea::focusInEvent(event);
        const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        if (tabbed && holdsControl()) {
            // Shift+Tab out of the body's first control lands here too and is passed on backwards;
            // sending it forwards would trap the focus in the body.
            focusNextPrevChild(event->reason() == Qt::TabFocusReason);
            return;
        }
        style::toggleClass(this, u"keyboard-focus"_s, tabbed);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QScrollArea::focusOutEvent(event);
        style::toggleClass(this, u"keyboard-focus"_s, false);
    }

private:
    bool holdsControl() const
    {
        if (!widget())
            return false;
        const auto children = widget()->findChildren<QWidget *>();
        return std::any_of(children.cbegin(), children.cend(), [this](const QWidget *w) {
            // Hidden and disabled controls don't count, since Tab would skip them and the body
            // would be left without a focus to scroll by.
            return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this);
        });
    }
};

// Runs the callback whenever the watched widget's layout asks to be done again, as when an
// action grows once its data has come.
class PageFrameLayoutWatcher final : public QObject {
public:
    // The watcher is a child of the widget it watches, so it needs no other owner and ends with
    // it.
    PageFrameLayoutWatcher(QWidget *watched, std::function<void()> onRequest)
        : QObject(watched)
        , _onRequest(std::move(onRequest))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            _onRequest();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _onRequest;
};

// Floating buttons stand over the content or the empty view, never over a spinner or a failure.
bool pageFrameFloatsActions(PageFrame::LoadState state)
{
    return state == PageFrame::LoadState::idle || state == PageFrame::LoadState::empty;
}

} // namespace

// Gives the page its layout, so the page must not have one yet. The bar and the stack have to be
// built before the column can take them, and the options are read only during construction.
PageFrame::PageFrame(QWidget *page, const QString &objectName, const Options &options)
    : QWidget(page)
{
    setObjectName(u"pageFrame"_s);
    page->setObjectName(objectName);
    style::setClass(page, u"page"_s);
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    page->setAttribute(Qt::WA_StyledBackground);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTitleBar(options);
    column->addWidget(_bar);
    buildBody(options);
    column->addLayout(_stack, 1);

    // The navigator is looked up when the arrow is pressed, since the page may be put into one
    // after the frame is built. Without a navigator the press does nothing.
    _onBack = [page] {
        if (PageNavigator *navigator = PageNavigator::of(page))
            navigator->closeTopPage();
    };
}

PageFrame *PageFrame::of(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *frame = qobject_cast<PageFrame *>(const_cast<QWidget *>(w)))
            return frame;
        // A page is the parent of its frame, so the page itself, or a widget beside the frame,
        // finds it only through this step. It depends on the object name set in the constructor.
        if (auto *frame = w->findChild<PageFrame *>(u"pageFrame"_s, Qt::FindDirectChildrenOnly))
            return frame;
    }
    return nullptr;
}

void PageFrame::buildTitleBar(const Options &options)
{
    // With a bar of the page's own the rest is skipped, which is why title, setTitle, setSubtitle
    // and setState check their pointers and addTitleAction asserts.
    if (options.bar) {
        _bar = options.bar;
        _bar->setParent(this);
        return;
    }
    _bar = new QWidget(this);
    _bar->setObjectName(u"appBar"_s);
    _bar->setFixedHeight(kBarHeight);
    auto *row = new QHBoxLayout(_bar);
    row->setContentsMargins(8, 0, 12, 0);

    // Both ends are as wide as the wider one, so the title stays in the middle of the bar.
    _leading = new QWidget(_bar);
    auto *leadingRow = new QHBoxLayout(_leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    if (options.back) {
        auto *back = new QToolButton(_leading);
        back->setObjectName(u"backButton"_s);
        back->setAccessibleName(u"Back"_s);
        back->setAutoRaise(true);
        back->setCursor(Qt::PointingHandCursor);
        back->setIconSize(QSize(kPageFrameBackIcon, kPageFrameBackIcon));
        back->setFixedSize(kPageFrameBackSize, kPageFrameBackSize);
        back->setIcon(icons::icon(AppIcon::chevronLeft, ColorRole::textPrimary));
        // The handler is read at each click, so one set later by setBackHandler takes effect, and
        // an empty one leaves the arrow idle.
        connect(back, &QToolButton::clicked, this, [this] {
            if (_onBack)
                _onBack();
        });
        leadingRow->addWidget(back);
        _back = back;
    }
    // Keeps the arrow at the outer edge when this end is widened to match the actions.
    leadingRow->addStretch(1);
    row->addWidget(_leading);

    auto *heading = new QWidget(_bar);
    auto *headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(0);
    _title = new QLabel(options.title, heading);
    _title->setObjectName(u"appBarTitle"_s);
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    _title->setAlignment(Qt::AlignCenter);
    style::setClass(_title, u"title-md"_s);
    headingColumn->addWidget(_title);
    _subtitle = new QLabel(heading);
    _subtitle->setObjectName(u"appBarSubtitle"_s);
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setAlignment(Qt::AlignCenter);
    style::setClass(_subtitle, u"body-sm text-secondary"_s);
    headingColumn->addWidget(_subtitle);
    setSubtitle(options.subtitle);
    row->addWidget(heading, 1);

    _trailing = new QWidget(_bar);
    _actions = new QHBoxLayout(_trailing);
    _actions->setContentsMargins(0, 0, 0, 0);
    _actions->setSpacing(4);
    _actions->addStretch(1);
    row->addWidget(_trailing);
    balanceSides();
    // Covers changes that don't pass through addTitleAction, such as an action being hidden or
    // changing its text.
    new PageFrameLayoutWatcher(_trailing, [this] { balanceSides(); });
}

void PageFrame::buildBody(const Options &options)
{
    // Created without a parent; the constructor's addLayout takes it over.
    _stack = new QStackedLayout;
    if (options.body == Body::scrolling) {
        auto *scroll = new PageFrameScroll(this);
        scroll->setObjectName(u"pageScroll"_s);
        // Lets the body follow the viewport's width; otherwise it would keep its own size, and
        // with the horizontal bar off the overflow would have no scroll bar.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *column = new QWidget;
        _bodyLayout = new QVBoxLayout(column);
        _bodyLayout->setContentsMargins(0, 0, 0, 24);
        _bodyLayout->setSpacing(16);
        scroll->setWidget(new ResponsiveBody(column, options.maxWidth, options.fullWidth));
        _content = scroll;
    } else {
        _content = new QWidget(this);
        _content->setObjectName(u"pageContent"_s);
        _bodyLayout = new QVBoxLayout(_content);
        _bodyLayout->setContentsMargins(0, 0, 0, 0);
        _bodyLayout->setSpacing(0);
    }
    // The content stays in the stack for the frame's whole life, so showContent only has to make
    // it current again.
    _stack->addWidget(_content);
}

QString PageFrame::title() const { return _title ? _title->text() : QString(); }

void PageFrame::setTitle(const QString &title)
{
    if (_title)
        _title->setText(title);
}

void PageFrame::setSubtitle(const QString &subtitle)
{
    if (!_subtitle)
        return;
    _subtitle->setText(subtitle);
    // An empty label would still take up a line and push the title off the bar's middle.
    _subtitle->setVisible(!subtitle.isEmpty());
}

void PageFrame::addTitleAction(QWidget *action)
{
    Q_ASSERT(_trailing);
    action->setParent(_trailing);
    _actions->addWidget(action);
    balanceSides();
}

QToolButton *PageFrame::addIconAction(AppIcon icon, const QString &tooltip, const QString &objectName, ColorRole role)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(kPageFrameActionIcon, kPageFrameActionIcon));
    button->setFixedSize(kPageFrameActionSize, kPageFrameActionSize);
    button->setIcon(icons::icon(icon, role));
    addTitleAction(button);
    return button;
}

void PageFrame::setBackHandler(std::function<void()> handler) { _onBack = std::move(handler); }

void PageFrame::balanceSides()
{
    // The hint comes from the actions' layout, not from the width fixed below, so the ends can
    // shrink again. Three icon actions need 3 * 36 + 2 * 4 = 116, and both ends get 116; a single
    // one needs 36, and the arrow's 40 wins.
    const int width = qMax(kPageFrameBackSize, _trailing->sizeHint().width());
    // Fixing a width asks for another layout, so a request that leaves the width as it was ends
    // here.
    if (_trailing->minimumWidth() == width && _trailing->maximumWidth() == width)
        return;
    _leading->setFixedWidth(width);
    _trailing->setFixedWidth(width);
}

void PageFrame::showContent() { setState(LoadState::idle, nullptr); }

void PageFrame::showLoading(const QString &message)
{
    auto *view = new AppLoadingView(message);
    view->setObjectName(u"pageLoading"_s);
    setState(LoadState::loading, view);
}

void PageFrame::showLoading(QWidget *placeholder)
{
    setState(LoadState::loading, placeholder);
}

// The next state change deletes the view, so a caller builds a new one each time instead of
// keeping it for reuse.
void PageFrame::showEmpty(QWidget *view)
{
    setState(LoadState::empty, view);
}

void PageFrame::showEmpty(const QString &message)
{
    auto *view = new QWidget;
    view->setObjectName(u"pageEmpty"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    auto *text = new QLabel(message, view);
    text->setObjectName(u"pageEmptyText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    style::setClass(text, u"body-md text-secondary"_s);
    column->addStretch(1);
    column->addWidget(text);
    column->addStretch(1);
    setState(LoadState::empty, view);
}

QPushButton *PageFrame::showError(const QString &message, const QString &retryText, const QString &hint)
{
    auto *view = new QWidget;
    view->setObjectName(u"pageError"_s);
    // The retry stands right under the message, the two together in the middle.
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 24);
    column->addStretch(1);
    column->addWidget(new AppErrorView(message, hint.isEmpty() ? AppErrorView::hint() : hint, view));
    auto *retry = new QPushButton(retryText, view);
    retry->setObjectName(u"retryButton"_s);
    retry->setCursor(Qt::PointingHandCursor);
    style::setClass(retry, u"primary"_s);
    connect(retry, &QPushButton::clicked, this, [this, retry] {
        // The retry goes with the error view: its focus waits on the frame rather than falling to
        // the back arrow, and goes on to what comes back.
        if (retry->hasFocus()) {
            _retryHadFocus = true;
            setFocus(Qt::OtherFocusReason);
        }
        // Emitted last: a slot may change the state straight away, which hides this button, and
        // its focus could then no longer be read.
        emit retryRequested();
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setState(LoadState::error, view);
    // setState leaves the flag alone for an error, so a second failure puts the focus on the new
    // retry button, unless the user has moved it off the frame meanwhile.
    if (_retryHadFocus && hasFocus()) {
        _retryHadFocus = false;
        retry->setFocus(Qt::OtherFocusReason);
    }
    return retry;
}

// A null view stands for the content. Any other view becomes the frame's, and is current from here
// until the next call.
void PageFrame::setState(LoadState state, QWidget *view)
{
    if (_stateView) {
        // Out of the page at once (a search of the page no longer finds it); deleted later, since
        // the press that led here may come from inside it.
        _stack->removeWidget(_stateView);
        _stateView->hide();
        _stateView->setParent(nullptr);
        _stateView->deleteLater();
    }
    _stateView = view;
    _state = state;
    if (view) {
        _stack->addWidget(view);
        _stack->setCurrentWidget(view);
    } else {
        _stack->setCurrentWidget(_content);
    }
    // The actions' own enabled state stays theirs: they come back as they were.
    if (_trailing)
        _trailing->setEnabled(state != LoadState::loading);
    // Loading keeps the flag, so the focus waits on the frame through retry, loading and content;
    // an error is dealt with in showError after this returns.
    if (state != LoadState::loading && state != LoadState::error && _retryHadFocus) {
        _retryHadFocus = false;
        // The screen fills its content after showing it, and what it adds is shown on a queued
        // call of its own: look for the first control once both have run.
        QTimer::singleShot(0, this, [this] {
            QTimer::singleShot(0, this, [this] {
                // Checked again after both turns, because the user may have moved the focus or
                // another state may have replaced the content.
                if (hasFocus() && _stack->currentWidget() == _content)
                    focusContent();
            });
        });
    }
    // The list holds guarded pointers, so an action deleted by its page reads as null and is
    // passed over.
    for (const QPointer<QWidget> &action : std::as_const(_floating)) {
        if (action)
            action->setVisible(pageFrameFloatsActions(state));
    }
}

void PageFrame::focusContent()
{
    // The first control in tab order, as Tab would reach it; a content without one holds the
    // focus itself.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // The focus chain runs through the whole window, title bar included, so only descendants
        // of the content count. The loop ends when the chain comes back round to the frame.
        if (w != _content && _content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // With this reason PageFrameScroll keeps the focus and shows no ring, as it does so only for
    // Tab and Shift+Tab.
    _content->setFocus(Qt::OtherFocusReason);
}

// Only the visibility is managed here: the page parents and places the action. It needs a parent
// before this call, since showing a widget without one opens it as a window.
void PageFrame::addFloatingAction(QWidget *action)
{
    _floating.append(action);
    // Applied at once, as the frame may already be loading or showing a failure.
    action->setVisible(pageFrameFloatsActions(_state));
}
