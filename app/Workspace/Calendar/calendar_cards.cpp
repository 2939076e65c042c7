/*
 * Builds what the calendar's side sheets show, and the sheet that slides in over the page. Free
 * functions make the status pill, the sheet header and the lazily built card list; the day panel
 * joins header and list above its own button and turns clicks into signals for its owner. The
 * sheet keeps one flag for whether it should be open, and a single routine moves panel and scrim
 * from where they are towards that state, over a still picture of the page. Drags over the scrim
 * are handed to the widget beneath, whose identity and first answer are kept between events.
 */
#include "Workspace/Calendar/calendar_cards.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/lazy_column.h"
#include "Workspace/Calendar/month_grid.h"
#include "animations.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A content card's height before one is measured.
constexpr int kCardListEstimate = 92;

} // namespace

namespace calendar_cards {

namespace {

// Its text takes the status colour from its class; the tint under it is painted in it.
class StatusPillLabel final : public QLabel {
public:
    StatusPillLabel(PostStatus status, QWidget *parent) : QLabel(parent), _status(status) {}

protected:
    // The painter lives in an inner block so that it has ended before QLabel opens its own on the
    // same widget; two active painters on one device are not allowed. The tint goes first so that
    // the text lies on top.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(calendar_style::statusColor(calendar_style::colors(), _status), 0.15));
            // The half-pixel inset keeps the antialiased edge inside the widget, and a radius of
            // half the height rounds the ends fully: a label 21 high gives a shape 20 high with a
            // radius of 10.
            const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        QLabel::paintEvent(event);
    }

private:
    PostStatus _status;
};

} // namespace

// Ends in the status's own name, so a style sheet rule must follow that spelling exactly: a status
// named "draft" gives "cal-status-draft".
QString statusClass(PostStatus status) { return u"cal-status-"_s + postStatusName(status); }

QLabel *statusPill(PostStatus status, QWidget *parent)
{
    const QString name = postStatusName(status);
    auto *pill = new StatusPillLabel(status, parent);
    pill->setText(name.left(1).toUpper() + name.mid(1));
    pill->setObjectName(u"statusPill"_s);
    // Maximum keeps a layout from stretching the pill beyond the width of its text.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    calendar_style::tag(pill, u"cal-pill "_s + statusClass(status));
    return pill;
}

// The close button comes back unconnected: the caller decides what a click does. Header and
// divider go into `layout` as two separate items, so its spacing also falls between them.
QToolButton *addSheetHeader(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &line,
                            const QString &titleName, const QString &lineName)
{
    const AppColors c = calendar_style::colors();
    auto *header = new QWidget(parent);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 18, 12, 14);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *heading = new QLabel(title, header);
    heading->setObjectName(titleName);
    style::addClass(heading, u"title-lg"_s);
    titles->addWidget(heading);
    auto *under = new QLabel(line, header);
    under->setObjectName(lineName);
    style::addClass(under, u"body-sm text-secondary"_s);
    titles->addWidget(under);
    // The stretch gives the titles all spare width, which pushes the close button to the right
    // edge.
    headerRow->addLayout(titles, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(u"sheetClose"_s);
    close->setIcon(icons::icon(AppIcon::close, c.textPrimary, 18));
    close->setToolTip(u"Close"_s);
    close->setAccessibleName(u"Close"_s);
    close->setCursor(Qt::PointingHandCursor);
    close->setAutoRaise(true);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    layout->addWidget(header);
    auto *divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    style::addClass(divider, u"divider"_s);
    layout->addWidget(divider);
    return close;
}

// Returns null when there are no posts, as no column is built then; a caller that uses the result
// must check it.
LazyColumn *addCardList(QVBoxLayout *layout, QWidget *parent, const content_calendar::PostPicks &posts,
                        const std::optional<QString> &busyPostId, AppIcon emptyIcon, const QString &emptyText,
                        const QString &emptyName, std::function<void(const SocialPost &)> tapped)
{
    const AppColors c = calendar_style::colors();
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport and at least its height. Without that the stretches
    // below would have no spare height to share out.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A class, not a sheet of its own: a sheet on an ancestor makes every card under it polish slowly.
    style::addClass(scroll, u"cal-clear"_s);
    auto *list = new QWidget(scroll);
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(16, 14, 16, 14);
    listLayout->setSpacing(10);
    LazyColumn *cards = nullptr;
    if (!posts.isEmpty()) {
        // Rows are built long after this function has returned, so the builder captures the picks,
        // the busy id and the callback by value, never by reference to the arguments.
        cards = new LazyColumn(
            int(posts.size()),
            [posts, busyPostId, tapped = std::move(tapped)](int row, QWidget *column) -> QWidget * {
                const SocialPost &post = posts[row];
                // An empty optional equals no id, so no card is busy while no post is being moved.
                auto *card = new ContentCard(post, busyPostId == post.id, column);
                QObject::connect(card, &ContentCard::tapped, column, [tapped](const SocialPost &p) { tapped(p); });
                return card;
            },
            kCardListEstimate, 10, list);
        listLayout->addWidget(cards);
    } else {
        // Pairs with the stretch after the branches: two equal ones centre the icon and its line
        // vertically. With cards only the lower one exists, and it keeps a short list at the top.
        listLayout->addStretch(1);
        auto *icon = new QLabel(list);
        // Drawn for the screen's pixel ratio, so the icon stays sharp on a scaled display.
        icon->setPixmap(icons::pixmap(emptyIcon, c.textTertiary, 36, list->devicePixelRatioF()));
        listLayout->addWidget(icon, 0, Qt::AlignCenter);
        auto *empty = new QLabel(emptyText, list);
        empty->setObjectName(emptyName);
        style::addClass(empty, u"body-md text-secondary"_s);
        listLayout->addWidget(empty, 0, Qt::AlignCenter);
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    return cards;
}

} // namespace calendar_cards

PostThumbnail::PostThumbnail(const SocialPost &post, const QColor &colour, int side, QWidget *parent)
    : QWidget(parent), _colour(colour), _picture(std::make_unique<PostPicture>(post, this))
{
    setObjectName(u"thumbnail"_s);
    setFixedSize(side, side);
}

PostThumbnail::~PostThumbnail() = default;

bool PostThumbnail::showsPicture() const { return _picture->showsPicture(); }
bool PostThumbnail::showsVideoIcon() const { return _picture->showsVideoIcon(); }

void PostThumbnail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    _picture->paint(p, QRectF(rect()), _colour);
}

// The posts and the busy id are read only here and nothing refreshes them later, so a changed day
// needs a new panel, handed to the sheet as new content.
DayDetailPanel::DayDetailPanel(const QDate &day, const content_calendar::PostPicks &posts, const std::optional<QString> &busyPostId,
                               QWidget *parent)
    : QFrame(parent), _day(day)
{
    setObjectName(u"dayDetailPanel"_s);
    const AppColors c = calendar_style::colors();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString title = content_calendar::weekdayShort(day) + u", "_s + content_calendar::prettyDay(day);
    const QString count = posts.isEmpty() ? u"Nothing planned yet"_s : content_calendar::itemsText(int(posts.size()));
    QToolButton *close = calendar_cards::addSheetHeader(layout, this, title, count, u"dayPanelTitle"_s, u"dayPanelCount"_s);
    connect(close, &QToolButton::clicked, this, &DayDetailPanel::closeRequested);
    calendar_cards::addCardList(layout, this, posts, busyPostId, AppIcon::calendar, u"This day is open."_s, u"dayOpen"_s,
                                [this](const SocialPost &post) { Q_EMIT postOpened(post); });

    auto *foot = new QWidget(this);
    auto *footLayout = new QVBoxLayout(foot);
    footLayout->setContentsMargins(16, 10, 16, 16);
    auto *create = new QPushButton(icons::icon(AppIcon::plus, c.textOnPrimary, 16), u"Create content"_s, foot);
    create->setObjectName(u"createContentButton"_s);
    create->setCursor(Qt::PointingHandCursor);
    style::addClass(create, u"primary"_s);
    // The button's signal carries no date, so the lambda adds the panel's own day.
    connect(create, &QPushButton::clicked, this, [this] { Q_EMIT createRequested(_day); });
    footLayout->addWidget(create);
    layout->addWidget(foot);
}

namespace {

// The sheet itself: its colour and a border on its left. Opaque, so that what changes in it
// never repaints the calendar beneath the scrim.
class SideSheetPanel final : public QWidget {
public:
    SideSheetPanel(ColorRole fill, QWidget *parent) : QWidget(parent), _fill(fill)
    {
        setObjectName(u"sideSheetPanel"_s);
        // Qt no longer clears the background with this attribute set, so the paint handler must
        // cover every pixel it is asked for.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // The colours are looked up at each paint rather than stored, so a repaint picks up the
        // current ones.
        p.fillRect(event->rect(), colorFor(_fill));
        p.fillRect(QRect(0, 0, 1, height()), colorFor(ColorRole::cardBorder));
    }

private:
    ColorRole _fill;
};

} // namespace

// Starts closed and hidden, so a first setOpen(false) changes nothing. Drops are accepted here
// because the sheet covers the real targets and has to pass the drags on.
SideSheet::SideSheet(const QString &name, ColorRole fill, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    setAcceptDrops(true);
    // The panel is placed by hand and not by a layout, which would fight the animation over its
    // position.
    _sheet = new SideSheetPanel(fill, this);
    auto *layout = new QVBoxLayout(_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    _slide = new QPropertyAnimation(_sheet, "pos", this);
    _fade = new QPropertyAnimation(this, "scrimOpacity", this);
    for (QPropertyAnimation *animation : {_slide, _fade})
        animation->setEasingCurve(QEasingCurve::OutCubic);
    // The fade's end stands for the end of both animations, as they share one duration. Stopping
    // an animation midway does not emit this signal, so a sheet reopened during its closing fade
    // is not hidden by the abandoned one.
    connect(_fade, &QPropertyAnimation::finished, this, [this] {
        dropPictureUnder();
        if (!_open)
            hide();
    });
    hide();
}

// The window's width decides between the two forms, not the sheet's own. In a window 1000 wide the
// panel takes 400, or less if this widget is narrower; in one 600 wide it takes the widget's full
// width.
int SideSheet::sheetWidth() const
{
    const int windowWidth = window() ? window()->width() : width();
    return windowWidth >= kFullWidthBelow ? qMin(kSheetWidth, width()) : width();
}

QRect SideSheet::sheetRect(bool shown) const
{
    const int w = sheetWidth();
    // Closed means just past the right edge: with a width of 1000 and a panel of 400, x is 600
    // when shown and 1000 when not.
    return QRect(shown ? width() - w : width(), 0, w, height());
}

// Takes ownership: the content becomes a child of the panel and is deleted when replaced, so
// callers must not hold on to it. Null leaves the panel empty.
void SideSheet::setContent(QWidget *content)
{
    if (_content) {
        // Out of sight at once, deleted later: a click or a drag may still be on its stack.
        _content->hide();
        // Losing its parent also takes the old content out of the panel's layout, so it claims no
        // room beside the new one while its deletion is pending.
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    _content = content;
    if (content) {
        content->setParent(_sheet);
        _sheet->layout()->addWidget(content);
        // Changing a widget's parent hides it, so it has to be shown explicitly.
        content->show();
    }
}

void SideSheet::setOpen(bool open)
{
    if (open == _open)
        return;
    // Set before animating, as both the end position and the handler of the fade's end read it.
    _open = open;
    if (open) {
        _sheet->setGeometry(sheetRect(false));
        show();
        // Raising also moves the sheet to the end of the parent's children, which lets the picture
        // of the page include every sibling beneath it.
        raise();
    }
    animate();
}

void SideSheet::takePictureUnder()
{
    QWidget *page = parentWidget();
    if (!page || size().isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels: a sheet of 1000 by 800 at a ratio of 2 needs 2000 by 1600. Setting
    // the ratio lets the painting below keep to logical coordinates.
    QPixmap picture(size() * dpr);
    picture.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, and the picture must be opaque throughout.
    picture.fill(calendar_style::colors().background);
    QPainter p(&picture);
    // Draws the page's own surface without its children; with them, this sheet would end up in its
    // own picture. The region is the sheet's place on the page, drawn from the picture's origin.
    page->render(&p, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    // The page's other children, as far as the ones beneath this sheet.
    for (QObject *child : page->children()) {
        // Children are listed from bottom to top, so whatever follows this sheet lies above it and
        // does not belong in the picture.
        if (child == this)
            break;
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow() || !w->isVisible() || !w->geometry().intersects(geometry()))
            continue;
        // Shifts from page to sheet coordinates: a sibling at x 220 under a sheet at x 200 is
        // drawn at 20.
        w->render(&p, w->pos() - pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    p.end();
    _under = picture;
    // Opaque for the slide: the page beneath is not painted again under each of its frames.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

// Picture and opaque attribute must go together: the scrim alone is translucent and needs Qt to
// paint the page under it.
void SideSheet::dropPictureUnder()
{
    if (_under.isNull())
        return;
    _under = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Seen through the scrim again, as it is now.
    update();
}

void SideSheet::animate()
{
    const int duration = animations::reducedMotion() ? 0 : kAnimationMs;
    // A slide that is turned round midway keeps the picture it has. With reduced motion there are
    // no frames to speed up, so none is taken.
    if (duration > 0 && _under.isNull())
        takePictureUnder();
    _slide->stop();
    _fade->stop();
    // Only the place slides; the size follows the window at once, also in mid-slide.
    _sheet->resize(sheetWidth(), height());
    _slide->setDuration(duration);
    _fade->setDuration(duration);
    // Starting from the present position and opacity lets a change of direction or size carry on
    // without a jump.
    _slide->setStartValue(_sheet->pos());
    _slide->setEndValue(sheetRect(_open).topLeft());
    _fade->setStartValue(_scrimOpacity);
    _fade->setEndValue(_open ? 1.0 : 0.0);
    _slide->start();
    // Started after the slide, so that with a duration of zero the panel is already at its end
    // position when the fade's handler runs.
    _fade->start();
}

// Written by the fade at each step; the repaint is what makes the step visible.
void SideSheet::setScrimOpacity(qreal opacity)
{
    _scrimOpacity = opacity;
    update();
}

void SideSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!_under.isNull())
        p.drawPixmap(0, 0, _under);
    // The opacity from 0 to 1 scales an alpha of at most 110 out of 255: 0.5 gives 55, so the page
    // stays visible even under the full scrim.
    p.fillRect(rect(), QColor(0, 0, 0, int(110 * _scrimOpacity)));
}

void SideSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page beneath is laid out anew for the new size.
    dropPictureUnder();
    // A running slide is restarted towards the new edge, with a fresh picture since the old one
    // was just dropped. At rest the panel is simply put in place, past the edge when closed.
    if (_slide->state() == QAbstractAnimation::Running)
        animate();
    else
        _sheet->setGeometry(sheetRect(_open));
}

// Accepted everywhere, so no press falls through to the page. While the sheet is closing, a press
// does not count as one on the scrim.
void SideSheet::mousePressEvent(QMouseEvent *event)
{
    _pressedOnScrim = _open && !_sheet->geometry().contains(event->position().toPoint());
    event->accept();
}

void SideSheet::mouseReleaseEvent(QMouseEvent *event)
{
    // Press and release must both be on the scrim: a text selection that starts in the panel and
    // ends outside does not ask to close.
    const bool onScrim = _pressedOnScrim && !_sheet->geometry().contains(event->position().toPoint());
    _pressedOnScrim = false;
    if (onScrim && event->button() == Qt::LeftButton)
        Q_EMIT closeRequested();
}

namespace {

// Straight to the widget: the application would hand an ignored drag on to its parents.
void deliver(QWidget *target, QEvent *event)
{
    // QWidget declares event() protected but QObject has it public; the call is virtual, so the
    // widget's own handler still runs.
    static_cast<QObject *>(target)->event(event);
}

} // namespace

// The widget beneath every sheet of the parent that takes drops, or none over the sheet itself.
QWidget *SideSheet::dropTargetAt(const QPoint &pos) const
{
    if (_sheet->geometry().contains(pos) || !parentWidget())
        return nullptr;
    QWidget *host = parentWidget();
    QList<QWidget *> veiled;
    // childAt() skips widgets that are transparent for mouse events, so all sheets of the parent,
    // this one included, are made so for the length of the lookup. Only those changed here are
    // recorded and set back.
    for (QWidget *sibling : host->findChildren<SideSheet *>(Qt::FindDirectChildrenOnly)) {
        if (!sibling->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            sibling->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            veiled.append(sibling);
        }
    }
    QWidget *under = host->childAt(mapTo(host, pos));
    for (QWidget *sibling : veiled)
        sibling->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The hit is the deepest child, perhaps a label in a day cell, so the search climbs to the
    // first ancestor that takes drops. The parent itself never counts as a target.
    while (under && under != host && !under->acceptDrops())
        under = under->parentWidget();
    return under == host ? nullptr : under;
}

// Tells the target that the drag has left, unless the widget was deleted meanwhile and the guarded
// pointer is null.
void SideSheet::leaveTarget()
{
    if (_dropTarget) {
        QDragLeaveEvent leave;
        deliver(_dropTarget, &leave);
    }
    _dropTarget.clear();
    _targetTookEnter = false;
}

void SideSheet::dragEnterEvent(QDragEnterEvent *event)
{
    if (calendar_drag::postIdOf(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Taken even over the sheet itself: a refused entry would end the drag's news for the
    // whole scrim. Whether it lands is up to the target beneath.
    dragMoveEvent(event);
    // Comes after the move handler, which may have just refused the event, and overrides its
    // answer.
    event->setDropAction(event->proposedAction());
    event->accept(QRect(event->position().toPoint(), QSize(1, 1)));
}

void SideSheet::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Answered for this point only, so every further move is reported: the cell beneath changes.
    const QRect here(pos, QSize(1, 1));
    QWidget *target = dropTargetAt(pos);
    // Plays the part Qt has for uncovered widgets: when the target changes, the old one gets a
    // leave and the new one an enter before any move.
    if (target != _dropTarget) {
        leaveTarget();
        _dropTarget = target;
        if (target) {
            QDragEnterEvent enter(target->mapFromGlobal(mapToGlobal(pos)), event->possibleActions(), event->mimeData(), event->buttons(),
                                  event->modifiers());
            // Refused beforehand, so that only a target that accepts explicitly counts as having
            // taken the drag.
            enter.ignore();
            deliver(target, &enter);
            _targetTookEnter = enter.isAccepted();
        }
    }
    if (!_dropTarget) {
        event->ignore(here);
        return;
    }
    QDragMoveEvent move(_dropTarget->mapFromGlobal(mapToGlobal(pos)), event->possibleActions(), event->mimeData(), event->buttons(),
                        event->modifiers());
    // A target that says nothing on a move keeps the answer it gave on entering.
    move.setAccepted(_targetTookEnter);
    deliver(_dropTarget, &move);
    if (move.isAccepted()) {
        event->setDropAction(event->proposedAction());
        event->accept(here);
    } else {
        event->ignore(here);
    }
}

void SideSheet::dragLeaveEvent(QDragLeaveEvent *) { leaveTarget(); }

void SideSheet::dropEvent(QDropEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Looked up again for the point of the drop instead of relying on the last move.
    QPointer<QWidget> target = dropTargetAt(pos);
    // Forgotten without a leave event, since a drag ends for its target with either a leave or a
    // drop.
    _dropTarget.clear();
    _targetTookEnter = false;
    if (!target) {
        event->ignore();
        return;
    }
    QDropEvent drop(QPointF(target->mapFromGlobal(mapToGlobal(pos))), event->possibleActions(), event->mimeData(), event->buttons(),
                    event->modifiers());
    deliver(target, &drop);
    // The target's answer becomes the sheet's own, so the drag's source learns whether the post
    // really landed.
    if (drop.isAccepted())
        event->acceptProposedAction();
    else
        event->ignore();
}
