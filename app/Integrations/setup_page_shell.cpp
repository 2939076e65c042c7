/*
 * Runs the common life of a connector page: a fixed frame around a scrolling column that is
 * emptied and filled again by redraw. A page brackets its read with beginLoad and endLoad, which
 * set the frame's load state and then redraw; buildBody is called only when that state is idle.
 * The state also decides whether the floating button shows. Because body widgets last only until
 * the next redraw, whatever must survive belongs in the page's fields. The remaining methods build
 * the rows, cards and buttons that buildBody puts in the column.
 */
#include "Integrations/setup_page_shell.h"

#include "Components/long_form_common.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kFloatingMargin = 16;
constexpr int kFloatingRoom = 88;   // the column's room at its end so the floating button covers no card
constexpr int kSetupCardRadius = 16;   // the rounder and the snugger cards have rules of their own
} // namespace

SetupPageShell::SetupPageShell(const QString &title, const QString &refreshTip, QWidget *parent,
                               const QString &refreshName)
    : QWidget(parent)
{
    page_sheet::attach(this, feature_rules::settingsPages);
    auto *frame = new PageFrame(this, {}, {.title = title, .body = PageFrame::Body::fixed});
    _frame = frame;
    // The lambda defers the virtual call to the moment of the press, so a derived page's override
    // is the one that runs.
    frame->setBackHandler([this] { back(); });
    connect(frame, &PageFrame::retryRequested, this, [this] { refresh(); });
    _refresh = frame->addIconAction(AppIcon::refresh, refreshTip, refreshName, ColorRole::textSecondary);
    connect(_refresh, &QToolButton::clicked, this, [this] { refresh(); });
    auto *spinner = new ProgressSpinner(18, 2, ColorRole::primary);
    spinner->setObjectName(u"refreshSpinner"_s);
    frame->addTitleAction(spinner);
    // Starts hidden; redraw later swaps it with the refresh button.
    spinner->hide();
    _refreshSpinner = spinner;

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"setupScroll"_s);
    // Lets the body follow the viewport's width, without which the column's stretch and maximum
    // width would have no room to work in.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    _body = new QWidget;
    _body->setObjectName(u"setupBody"_s);
    auto *row = new QHBoxLayout(_body);
    row->setContentsMargins(0, 0, 0, 0);
    _column = new QWidget(_body);
    _column->setObjectName(u"setupColumn"_s);
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(20, 16, 20, 32);
    _columnLayout->setSpacing(14);
    // The side stretches take only what the column cannot: it fills the width up to its maximum.
    row->addStretch(0);
    row->addWidget(_column, 1);
    row->addStretch(0);
    scroll->setWidget(_body);
    frame->body()->addWidget(scroll, 1);
    // The body is built with the colours of the moment: a theme switch builds it again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { redraw(); });
}

void SetupPageShell::back() { animations::safePop(this); }

void SetupPageShell::setBodyMaxWidth(int width) { _column->setMaximumWidth(width); }

void SetupPageShell::setBodyMargins(int sides, int top, int bottom)
{
    // Replaces the bottom margin too, including the room setFloatingButton reserves, so a page
    // that uses both sets its margins first.
    _columnLayout->setContentsMargins(sides, top, sides, bottom);
}

void SetupPageShell::setBodySpacing(int spacing) { _columnLayout->setSpacing(spacing); }

void SetupPageShell::setFloatingButton(QPushButton *button)
{
    _floating = button;
    button->setParent(this);
    // Only the bottom margin changes; the sides and top keep what the page chose.
    const QMargins margins = _columnLayout->contentsMargins();
    _columnLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), kFloatingRoom);
    placeFloatingButton();
    button->raise();
    // Changing the parent hides a widget, so it has to be shown explicitly, and only when the body
    // is on show.
    button->setVisible(_frame->loadState() == PageFrame::LoadState::idle);
}

void SetupPageShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void SetupPageShell::placeFloatingButton()
{
    if (!_floating)
        return;
    const QSize hint = _floating->sizeHint();
    // Anchored to the page rather than the scrolled body, so it stays put while the column moves.
    // In a page of 800 by 600, a 140 by 44 button lands at x = 800 - 140 - 16 = 644 and y = 600 -
    // 44 - 16 = 540.
    _floating->setGeometry(width() - hint.width() - kFloatingMargin, height() - hint.height() - kFloatingMargin,
                           hint.width(), hint.height());
    _floating->raise();
}

namespace {
// Empties a layout and its inner rows: a row's widgets belong to the column, not to the row,
// so deleting the row alone would leave them on screen.
void clearLayout(QLayout *layout)
{
    // takeAt hands over ownership of the item, so each one taken is deleted below; the loop ends
    // when index 0 is empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            // Deletion waits for the event loop because a redraw can start from a click on one of
            // these very widgets, which must outlive its own signal. Until then it is hidden and
            // detached, so it neither shows nor counts as a child of the column.
            old->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // For an inner row the item is the layout itself, so this frees the row once its widgets
        // are dealt with.
        delete item;
    }
}
} // namespace

bool SetupPageShell::loading() const { return _frame->loadState() == PageFrame::LoadState::loading; }

void SetupPageShell::beginLoad()
{
    // The state changes before the redraw, which reads it: the other way round the body would be
    // built once more under the spinner.
    _frame->showLoading();
    redraw();
}

void SetupPageShell::endLoad(std::optional<QString> failure)
{
    // A success stores an empty value, which wipes the message of an earlier failure.
    _loadFailure = std::move(failure);
    if (_loadFailure)
        _frame->showError(*_loadFailure);
    else
        _frame->showContent();
    redraw();
}

void SetupPageShell::redraw()
{
    // Every pointer into the old body is stale after this, and focus or text held only by its
    // widgets is lost.
    clearLayout(_columnLayout);
    _refresh->setEnabled(refreshEnabled());
    const bool spinning = refreshSpinning();
    // Exactly one of the two is visible, so the title bar never shows both or neither.
    _refresh->setVisible(!spinning);
    _refreshSpinner->setVisible(spinning);
    // Under the frame's spinner or failure the body, and the button over it, wait for the next
    // good read.
    const bool shown = _frame->loadState() == PageFrame::LoadState::idle;
    if (shown) {
        buildBody(_columnLayout);
        // Takes the spare height at the end, so short content stays at the top instead of
        // spreading out.
        _columnLayout->addStretch(1);
    }
    if (_floating)
        _floating->setVisible(shown);
    // Sent after every pass, also when loading or a failure left the column empty.
    Q_EMIT redrawn();
}

void SetupPageShell::toast(const QString &message, bool error)
{
    _lastMessage = message;
    _lastMessageWasError = error;
    showVSnackBar(this, message, SnackBarOptions{}.withIsError(error));
}

// Rethrows to find the type. AppError is tried first, so its own message is used even where it is
// a std::exception as well. The pointer must not be null, since rethrowing a null one is
// undefined; inside a catch block std::current_exception() meets that.
QString SetupPageShell::failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &appError) {
        return appError.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return u"Something went wrong."_s;
    }
}

QString SetupPageShell::rawErrorText(std::exception_ptr error) { return u"Exception: "_s + failureText(error); }

QString SetupPageShell::maskedLink(const QString &link)
{
    if (link.isEmpty())
        return {};
    const QUrl url(link.trimmed());
    // Text that does not parse to a host, such as a bare word, is hidden entirely rather than
    // echoed. Otherwise only scheme and host are put together again, so user info, port, path and
    // query are all dropped.
    if (url.host().isEmpty())
        return u"••••"_s;
    return url.scheme() + u"://"_s + url.host() + u"/••••"_s;
}

QLabel *SetupPageShell::text(const QString &content, const QString &classes, QWidget *parent) const
{
    auto *label = long_form_ui::label(content, classes, parent);
    label->setWordWrap(true);
    return label;
}

QWidget *SetupPageShell::kv(const QString &label, const QString &value, QWidget *parent) const
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(8);
    auto *name = text(label, u"caption text-secondary"_s, row);
    // The fixed width lines up the values of successive rows.
    name->setFixedWidth(120);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(name, 0, Qt::AlignTop);
    auto *shown = text(value, u"body-md"_s, row);
    shown->setObjectName(u"value"_s);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown, 1);
    row->setAccessibleName(label);
    return row;
}

QPushButton *SetupPageShell::actionButton(const QString &label, AppIcon icon, bool filled, bool busy, QWidget *parent) const
{
    const AppColors colors = AppThemeContext::colors(this);
    auto *button = new QPushButton(label, parent);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    if (filled)
        style::addClass(button, u"primary"_s);
    const QColor iconColor = filled ? colors.textOnPrimary : colors.textPrimary;
    if (busy) {
        // The spinner stands where the icon was; the label stays where it is.
        button->setIcon(icons::icon(icon, Qt::transparent));
        // A layout laid over the button carries the spinner at its left edge, while the button
        // goes on drawing its own label. The transparent icon above keeps the icon's space, so the
        // label does not shift.
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(14, 0, 14, 0);
        auto *spinner = new ProgressSpinner(16, 2, ColorRole::primary, button);
        spinner->setObjectName(u"buttonSpinner"_s);
        // Takes the icon's colour so it stays readable on both the filled and the plain button.
        spinner->setFixedColor(iconColor);
        inside->addWidget(spinner, 0, Qt::AlignVCenter | Qt::AlignLeft);
        inside->addStretch(1);
    } else {
        button->setIcon(icons::icon(icon, iconColor));
    }
    return button;
}

QPushButton *SetupPageShell::addAction(QVBoxLayout *column, const Action &action, bool busy)
{
    // Busy disables every action, but only one marked `spins` shows a spinner: with busy true and
    // spins false the button is merely greyed.
    auto *button = actionButton(action.label, action.icon, action.filled, busy && action.spins, column->parentWidget());
    button->setObjectName(action.name);
    button->setEnabled(!busy);
    // Copied because `action` is often a temporary that is gone by the time of the click.
    const auto run = action.run;
    // Names the task, for example "SlackSetupPage.testButton", so the page's object name must be
    // set before the body is built.
    const QString where = objectName() + u"."_s + action.name;
    connect(button, &QPushButton::clicked, this, [run, where] { detached_task::runDetached(run(), where); });
    column->addWidget(button);
    return button;
}

QWidget *SetupPageShell::card(QWidget *parent, int radius, const QString &name) const
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    style::addClass(frame, u"setup-card"_s);
    // The radius only picks a style class and is not applied itself: 14 gives the snug card, 16
    // the plain one and 18 the round one.
    if (radius < kSetupCardRadius)
        style::addClass(frame, u"setup-card-snug"_s);
    else if (radius > kSetupCardRadius)
        style::addClass(frame, u"setup-card-round"_s);
    return frame;
}

QWidget *SetupPageShell::connectionCard(QWidget *parent, bool connected, AppIcon idleIcon, const QColor &accent,
                                        QVBoxLayout **column, int radius) const
{
    const AppColors colors = AppThemeContext::colors(this);
    QWidget *status = card(parent, radius);
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(18, 16, 18, 16);
    statusColumn->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *mark = new QLabel(status);
    QColor faint = colors.textPrimary;
    // Fades a local copy of the text colour to 40 percent for the idle icon.
    faint.setAlphaF(0.4f);
    mark->setPixmap(icons::pixmap(connected ? AppIcon::checkCircle : idleIcon, connected ? accent : faint, 22));
    head->addWidget(mark);
    auto *state = text(connected ? u"Connected"_s : u"Not connected"_s, u"title-sm"_s, status);
    state->setObjectName(u"connectionState"_s);
    head->addWidget(state, 1);
    statusColumn->addLayout(head);
    *column = statusColumn;
    return status;
}

// Word wrap comes from text(), so a long backend message grows downwards instead of widening the
// column.
QLabel *SetupPageShell::errorLine(const QString &message, const QString &name, QWidget *parent) const
{
    auto *error = text(message, u"body-md"_s, parent);
    error->setObjectName(name);
    style::addClass(error, u"text-error"_s);
    return error;
}
