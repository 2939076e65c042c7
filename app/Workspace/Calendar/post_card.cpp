/*
 * Draws one social post as a card in one of three looks and turns mouse and keyboard input into a
 * tap signal or a drag. Layout is kept apart from painting: parts() works out rectangles and
 * shaped texts for the current width, and paintEvent, the tooltip and the ring's placement read
 * that result. The height comes from fonts alone, so size hints need no layout. A long-press timer
 * decides between tap and drag, and press, release and beginDrag share it. Font or style changes
 * must drop the kept layouts, since they are looked up by width only.
 */
#include "Workspace/Calendar/post_card.h"

#include "Services/Backend/network_image_loader.h"
#include "Theme/app_colors.h"
#include "Theme/app_typography.h"
#include "Theme/app_colors.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/month_grid.h"

#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStaticText>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Room between the pieces of one row, as a box layout of the style leaves it.
constexpr int kPostCardGap = 6;
// The width a card lays out at before it has one of its own.
constexpr int kPostCardUnsizedWidth = 360;
// Each card reserves this many lines even when its text is shorter, which makes a card's height
// independent of its text and width.
constexpr int kPostCardTextLines = 2;
constexpr int kPostCardPillarMax = 150;

} // namespace

// A text laid out in at most a number of lines: those shown whole stay in the layout, shaped
// once; a last line that runs on is cut with an ellipsis.
struct PostCardLines {
    // Null when there was no width to lay out in, so painting has to test it before asking for
    // lines.
    std::unique_ptr<QTextLayout> layout;
    int whole = 0;    // lines of the layout shown as they are
    QString cut;      // the last line with its ellipsis, when the text runs on
    // One entry per visible line, the cut one included; with no width, the whole text as a single
    // entry.
    QStringList shown;
};

namespace {

// Breaks the text into lines with QTextLayout and elides only the last one. Lines sit at multiples
// of the given spacing, not of their own heights, so that they match the rows reserved by the
// card.
PostCardLines postCardLayOut(const QString &text, const QFont &font, int width, int lines, int lineSpacing)
{
    PostCardLines result;
    if (width <= 0) {
        result.shown = {text};
        return result;
    }
    // No glyph is narrower than half a pixel's worth of its line per character: a long post
    // is shaped only as far as its lines can show.
    const QString head = text.left(lines * (width / 2 + 1));
    result.layout = std::make_unique<QTextLayout>(head, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), so drawing a line on later paints does not shape
    // it again.
    result.layout->setCacheEnabled(true);
    result.layout->beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = result.layout->createLine();
        // The text ran out before the allowed lines did; the result then has fewer lines and no
        // cut.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, i * lineSpacing));
        // The end is compared with the full text, not with the shortened head. With 120 characters
        // and a second line that starts at 40 and holds 38, the line ends at 78, so everything
        // from 40 on is elided into the width.
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            result.cut = QFontMetrics(font).elidedText(head.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            result.shown.append(result.cut);
        } else {
            result.shown.append(head.mid(line.textStart(), line.textLength()).trimmed());
            ++result.whole;
        }
    }
    result.layout->endLayout();
    return result;
}

} // namespace

namespace calendar_cards {

// Runs the same layout as the cards and keeps only the strings, so the result wraps and cuts as a
// card would at that width and font.
QStringList clampLines(const QString &text, const QFont &font, int width, int lines)
{
    return postCardLayOut(text, font, width, lines, QFontMetrics(font).lineSpacing()).shown;
}

// QTextLayout breaks a line at the Unicode line separator, not at a newline. Pairs of CR and LF
// are reduced first, or the CR would stay behind in the text: "a\r\nb" becomes a, one separator,
// b.
QString withLineBreaks(const QString &text)
{
    QString broken = text;
    broken.replace(u"\r\n"_s, u"\n"_s);
    broken.replace(u'\n', QChar::LineSeparator);
    return broken;
}

QString statusText(PostStatus status)
{
    const QString name = postStatusName(status);
    return name.left(1).toUpper() + name.mid(1);
}

// Plain text is set explicitly, or a post containing something like "<b>" could be taken for rich
// text. The shape is prepared for this font and no transform; draw it with the same font set on
// the painter, or Qt lays it out again.
QStaticText shapedText(const QString &text, const QFont &font)
{
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    shaped.prepare(QTransform(), font);
    return shaped;
}

// Platforms, times and statuses come back on card after card: each is shaped once.
QStaticText shortShapedText(const QString &text, const QFont &font)
{
    // Shared by all callers for the life of the process and not locked, so it belongs to the GUI
    // thread. The font is part of the key because the same word in another font has another shape;
    // the separator keeps the two halves of the key apart.
    static QHash<QString, QStaticText> shapes;
    const QString key = font.key() + u'\x1f' + text;
    if (const auto found = shapes.constFind(key); found != shapes.constEnd())
        return *found;
    // A plain bound on memory: once past 4096 entries the whole table is dropped and refills on
    // demand. Shapes already handed out are copies and survive this.
    if (shapes.size() > 4096)
        shapes.clear();
    return *shapes.insert(key, calendar_cards::shapedText(text, font));
}

// Climbs to the top of the parent chain without stopping at the first scroll area, so a row inside
// nested scroll areas is revealed in each of them. A scroll area counts only if its content widget
// holds the row.
void scrollIntoView(QWidget *row)
{
    for (QWidget *w = row->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w); scroll && scroll->widget() && scroll->widget()->isAncestorOf(row))
            scroll->ensureWidgetVisible(row, 0, 0);
    }
}

} // namespace calendar_cards

// The pixmap lives behind a shared pointer because a load can finish after this object is gone:
// the task then writes into its own share. Until it holds an image, paint() draws the placeholder.
PostPicture::PostPicture(const SocialPost &post, QWidget *owner)
    : _platform(post.platform), _video(post.hasVideo()), _picture(std::make_shared<QPixmap>())
{
    const QString address = post.imageUrl ? post.imageUrl->trimmed() : QString();
    if (address.isEmpty())
        return;
    // A picture already in the cache is there for the first paint, with no task and no flash of
    // the placeholder.
    if (const std::optional<QPixmap> cached = NetworkImageLoader::instance().cached(address)) {
        *_picture = *cached;
        return;
    }
    // The lambda captures nothing on purpose. The coroutine outlives the lambda object, so
    // captures would dangle, while parameters taken by value are kept in the coroutine's own
    // frame.
    detached_task::runDetached([](QPointer<QWidget> owner, std::shared_ptr<QPixmap> into, QString from) -> QCoro::Task<> {
        try {
            const QPixmap picture = co_await NetworkImageLoader::instance().load(from);
            *into = picture;
            // The owner may have been destroyed during the wait; the guarded pointer is null then
            // and no repaint is asked for.
            if (owner)
                owner->update();
        } catch (const std::exception &) {
            // The placeholder stays; a missing picture is not worth a message.
        }
    }(QPointer(owner), _picture, address), u"PostPicture.load"_s);
}

void PostPicture::paint(QPainter &p, const QRectF &rect, const QColor &colour) const
{
    // The clip and the render hints set here must not leak into the rest of the caller's painting.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect, 8, 8);
    p.setClipPath(clip, Qt::IntersectClip);
    if (!_picture->isNull()) {
        // Fills the box and lets the clip cut the excess. A 200 by 100 picture in a 44 by 44 box
        // is scaled to 88 by 44 and centred, losing 22 pixels at each side.
        const QSizeF scaled = QSizeF(_picture->size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        p.drawPixmap(target, *_picture, QRectF(_picture->rect()));
    } else {
        p.fillRect(rect, color_math::withOpacity(colour, 0.14));
        // The icon grows with the box but stays at least 12 pixels: a box 48 wide gives about 20.
        const qreal icon = qMax(12.0, rect.width() * 0.42);
        const QRectF iconRect(rect.center().x() - icon / 2, rect.center().y() - icon / 2, icon, icon);
        icons::paint(p, iconRect, _video ? AppIcon::playScreen : calendar_style::platformIcon(_platform), colour);
    }
    p.restore();
}

// The fonts of a card's texts and the heights of its rows, which no width changes.
struct PostCardFonts {
    QFont platform, time, text, pill, pillar;
    int iconSize = 14;
    int lineSpacing = 0;
    int topHeight = 0;
    int pillHeight = 0;
    int bottomHeight = 0;

    // The base is the widget's own font, so a layout made from these fonts goes stale when that
    // font changes. The content look takes nothing from it but the family and style of the pill.
    PostCardFonts(PostCard::Look look, const QFont &base)
        : text(AppTypography::bodySm().font()), pill(base), pillar(AppTypography::labelSm().font())
    {
        pill.setPixelSize(10);
        pill.setWeight(QFont::Bold);
        switch (look) {
        case PostCard::Look::content:
            platform = AppTypography::labelSm().font();
            time = platform;
            iconSize = 13;
            break;
        case PostCard::Look::week:
            platform = base;
            platform.setPixelSize(11);
            platform.setWeight(QFont::DemiBold);
            time = AppTypography::labelSm().font();
            break;
        case PostCard::Look::agenda:
            platform = base;
            platform.setWeight(QFont::DemiBold);
            time = base;
            break;
        }
        lineSpacing = QFontMetrics(text).lineSpacing();
        pillHeight = QFontMetrics(pill).height() + 2;
        // The row is as tall as its tallest piece, and the others are centred in it. Only the
        // agenda puts the pill in this row, so only there does the pill count.
        topHeight = std::max({iconSize, QFontMetrics(platform).height(), QFontMetrics(time).height()});
        if (look == PostCard::Look::agenda)
            topHeight = std::max(topHeight, pillHeight);
        // The 14 is the side of the drag handle and of the busy ring, which share this row.
        bottomHeight = std::max({pillHeight, QFontMetrics(pillar).height(), 14});
    }
};

// Where each piece goes at one width, and the texts cut to their room, shaped once.
struct PostCard::Parts {
    explicit Parts(const PostCardFonts &fonts) : fonts(fonts) {}
    PostCardFonts fonts;
    int width = -1;
    int height = 0;
    QRect picture, icon, platform, time, text, pill, pillar, handle, ring, chevron;
    QStaticText platformShown, timeShown, pillShown, pillarShown, cutLine;
    PostCardLines lines;
};

PostCard::PostCard(Look look, const SocialPost &post, bool busy, QWidget *parent)
    : QWidget(parent), _look(look), _post(post), _busy(busy)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The height is fixed to the size hint, which is cardHeight(); a layout may change only the
    // width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QString untitled = look == Look::week ? u"Untitled post"_s : u"Untitled draft"_s;
    const QString headline = content_calendar::postHeadline(post);
    // Collapsing white space also removes line breaks, so wrapping to the width alone decides
    // where lines end.
    _text = headline.trimmed().isEmpty() ? untitled : headline.simplified();
    // A content card may have no time to show. The text then stays empty, and both the spoken name
    // and the painting leave it out.
    if (look == Look::content) {
        if (const std::optional<QDateTime> when = content_calendar::cardTime(post))
            _time = content_calendar::timeLabel(when->time());
    } else {
        _time = content_calendar::timeLabel(content_calendar::postDate(post).time());
    }
    if (look != Look::week)
        _picture = std::make_unique<PostPicture>(post, this);
    if (busy) {
        _ring = new ProgressSpinner(14, 2, ColorRole::primary, this);
        _ring->setObjectName(u"busyRing"_s);
    }
    // What a screen reader says for the card: it has no labels inside to read.
    QStringList said{content_calendar::platformLabel(post.platform)};
    if (!_time.isEmpty())
        said.append(_time);
    said.append(pillText());
    setAccessibleName(said.join(u", "_s) + u": "_s + _text);
    if (drags())
        setAccessibleDescription(u"Hold to drag"_s);
    // Started by a left press on a card that drags and stopped by the release. If it fires first,
    // the press becomes a drag instead of a tap.
    _longPress = new QTimer(this);
    _longPress->setSingleShot(true);
    _longPress->setInterval(kLongPressMs);
    connect(_longPress, &QTimer::timeout, this, &PostCard::beginDrag);
}

// Defined here because Parts is complete only in this file, and destroying the kept layouts needs
// the full type.
PostCard::~PostCard() = default;

bool PostCard::drags() const { return _look != Look::agenda && _post.status != PostStatus::published; }
bool PostCard::isLongPressPending() const { return _longPress->isActive(); }
QString PostCard::platformText() const { return parts().platformShown.text(); }
QString PostCard::pillText() const { return calendar_cards::statusText(_post.status); }
// The handle and the busy ring occupy the same rectangle, so a busy card leaves the handle out.
bool PostCard::showsDragHandle() const { return drags() && !_busy; }
bool PostCard::showsFocusRing() const { return _keyboardFocus && hasFocus(); }

// Empty for the other looks and for posts without a pillar; the layout then leaves the rectangle
// empty and painting skips it.
QString PostCard::pillarText() const
{
    return _look == Look::content && _post.contentPillar ? *_post.contentPillar : QString();
}

QString PostCard::shownText() const { return parts().lines.shown.join(u'\n'); }

namespace {


QMargins postCardMargins(PostCard::Look look)
{
    return look == PostCard::Look::agenda ? QMargins(12, 10, 12, 10)
           : look == PostCard::Look::week ? QMargins(10, 8, 10, 8)
                                           : QMargins(10, 10, 10, 10);
}

int postCardPictureSide(PostCard::Look look)
{
    return look == PostCard::Look::agenda ? 44 : look == PostCard::Look::content ? 48 : 0;
}

// The height inside the margins: the texts' rows, or the picture where it is taller.
int postCardInnerHeight(PostCard::Look look, const PostCardFonts &f)
{
    // With a top row of 18 and a line spacing of 16, an agenda card needs 18 + 4 + 32 = 54, more
    // than its picture's 44, so 54 wins.
    const int textHeight = kPostCardTextLines * f.lineSpacing;
    if (look == PostCard::Look::agenda)
        return std::max(postCardPictureSide(look), f.topHeight + 4 + textHeight);
    return std::max(postCardPictureSide(look), f.topHeight + 4 + textHeight + 4 + f.bottomHeight);
}

} // namespace

// Computed on first use and kept until a font or style change sets it back to -1. It never calls
// parts(), so a layout can ask for size hints before the card has a width.
int PostCard::cardHeight() const
{
    if (_height < 0) {
        const QMargins m = postCardMargins(_look);
        _height = postCardInnerHeight(_look, PostCardFonts(_look, font())) + m.top() + m.bottom();
    }
    return _height;
}

// Returns the layout for the current width, building it only if neither of the two kept ones fits.
// Use the reference within the calling method only: later calls at other widths, or a font change,
// destroy what it points to.
const PostCard::Parts &PostCard::parts() const
{
    const int w = width() > 0 ? width() : kPostCardUnsizedWidth;
    if (_parts && _parts->width == w)
        return *_parts;
    // A view shown again may pass its cards through the width it had before: kept, not laid out anew.
    if (_previousParts && _previousParts->width == w) {
        // Swapping keeps both layouts, so a card that alternates between two widths builds each
        // once.
        std::swap(_parts, _previousParts);
        return *_parts;
    }
    auto parts = std::make_unique<Parts>(PostCardFonts(_look, font()));
    Parts &q = *parts;
    const PostCardFonts &f = q.fonts;
    q.width = w;
    q.height = cardHeight();
    const QString platformName = content_calendar::platformLabel(_post.platform);
    const QFontMetrics platformMetrics(f.platform), timeMetrics(f.time), pillMetrics(f.pill);
    // Eight pixels of padding at each side of the status text: an advance of 44 gives a pill of
    // 60.
    const int pillWidth = pillMetrics.horizontalAdvance(pillText()) + 16;

    // The margins and the picture at the left of the texts.
    const QMargins margins = postCardMargins(_look);
    const int pictureSide = postCardPictureSide(_look);
    const int inner = postCardInnerHeight(_look, f);
    const int gap = _look == Look::agenda ? 12 : 10;
    int left = margins.left();
    int right = w - margins.right();
    const int top = margins.top();
    if (_look == Look::agenda) {
        q.picture = QRect(left, top + (inner - pictureSide) / 2, pictureSide, pictureSide);
        q.chevron = QRect(right - 16, top + (inner - 16) / 2, 16, 16);
        // Text must end before the chevron. At width 360 the right edge moves from 348 to 320, and
        // with the left edge at 68 after the picture, 252 pixels remain for the text.
        right -= 16 + gap;
    } else if (pictureSide > 0) {
        q.picture = QRect(left, top, pictureSide, pictureSide);
    }
    if (pictureSide > 0)
        left += pictureSide + gap;

    // The top row: icon, platform, time; the agenda's pill at its right.
    const auto middle = [&](int height) { return top + (f.topHeight - height) / 2; };
    q.icon = QRect(left, middle(f.iconSize), f.iconSize, f.iconSize);
    int topRight = right;
    if (_look == Look::agenda) {
        // The pill goes first because it limits the platform and time. With the right edge at 320
        // and a pill of 60, it starts at 260 and the row's free room ends at 254.
        q.pill = QRect(topRight - pillWidth, middle(f.pillHeight), pillWidth, f.pillHeight);
        topRight = q.pill.left() - kPostCardGap;
    }
    const int timeWidth = timeMetrics.horizontalAdvance(_time);
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1 here
    // and below. An icon of 14 at 68 ends at 81, and the name starts at 88.
    const int platformLeft = q.icon.right() + 1 + kPostCardGap;
    if (_look == Look::agenda) {
        // The time right after the platform; the room up to the pill stays free.
        // Rounded up: at exactly its whole advance the name may still be cut with an ellipsis.
        const int platformWidth = std::min(int(std::ceil(QFontMetricsF(f.platform).horizontalAdvance(platformName))) + 1,
                                           std::max(0, topRight - platformLeft - timeWidth - kPostCardGap));
        // The time keeps its full width and the name gives way. With room from 88 to 254 and a
        // time of 50, the name gets at most 254 - 88 - 50 - 6 = 110 pixels.
        q.platform = QRect(platformLeft, middle(platformMetrics.height()), platformWidth, platformMetrics.height());
        q.time = QRect(q.platform.right() + 1 + kPostCardGap, middle(timeMetrics.height()), timeWidth, timeMetrics.height());
    } else {
        // Here the time is pinned to the right edge and the name takes what is left before it,
        // possibly nothing.
        q.time = QRect(topRight - timeWidth, middle(timeMetrics.height()), timeWidth, timeMetrics.height());
        q.platform = QRect(platformLeft, middle(platformMetrics.height()),
                           std::max(0, q.time.left() - kPostCardGap - platformLeft), platformMetrics.height());
    }
    q.platformShown = calendar_cards::shortShapedText(platformMetrics.elidedText(platformName, Qt::ElideRight, q.platform.width()), f.platform);
    q.timeShown = calendar_cards::shortShapedText(_time, f.time);

    // The text, always as tall as its lines.
    q.text = QRect(left, top + f.topHeight + 4, std::max(0, right - left), kPostCardTextLines * f.lineSpacing);
    q.lines = postCardLayOut(_text, f.text, q.text.width(), kPostCardTextLines, f.lineSpacing);
    // The shortened line differs from the one inside the layout, so it needs a shape of its own.
    if (!q.lines.cut.isEmpty())
        q.cutLine = calendar_cards::shapedText(q.lines.cut, f.text);

    // The bottom row: pill, pillar, and the handle or the ring at the right.
    if (_look != Look::agenda) {
        const int rowTop = q.text.bottom() + 1 + 4;
        const auto lower = [&](int height) { return rowTop + (f.bottomHeight - height) / 2; };
        q.pill = QRect(left, lower(f.pillHeight), pillWidth, f.pillHeight);
        q.handle = QRect(right - 14, lower(14), 14, 14);
        q.ring = q.handle;
        const QString pillar = pillarText();
        if (!pillar.isEmpty()) {
            const QFontMetrics pillarMetrics(f.pillar);
            // Leaves 8 pixels on both sides of the pillar. With the handle at 336 and the pill
            // ending at 128, the room is 328 - 136 = 192, which the maximum then limits to 150.
            const int room = std::max(0, q.handle.left() - 8 - (q.pill.right() + 1 + 8));
            const QString shown = pillarMetrics.elidedText(pillar, Qt::ElideRight, std::min(room, kPostCardPillarMax));
            q.pillarShown = calendar_cards::shortShapedText(shown, f.pillar);
            q.pillar = QRect(q.pill.right() + 1 + 8, lower(pillarMetrics.height()), pillarMetrics.horizontalAdvance(shown),
                             pillarMetrics.height());
        }
    }
    q.pillShown = calendar_cards::shortShapedText(pillText(), f.pill);
    // The current layout must move to the second slot before the new one takes its place; in the
    // other order it would be destroyed and the swap above would have nothing to find.
    _previousParts = std::move(_parts);
    _parts = std::move(parts);
    return *_parts;
}

QSize PostCard::sizeHint() const { return QSize(kPostCardUnsizedWidth, cardHeight()); }
QSize PostCard::minimumSizeHint() const { return QSize(120, cardHeight()); }

void PostCard::paintEvent(QPaintEvent *)
{
    const Parts &q = parts();
    const AppColors c = calendar_style::colors();
    const QColor status = calendar_style::statusColor(c, _post.status);
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal radius = _look == Look::agenda ? 12 : 10;
    const QColor resting = _look == Look::week ? c.background : c.card;
    // The box is painted first, as everything else lies on top of it. Hovering changes both its
    // fill and its border.
    p.drawPixmap(0, 0, calendar_style::boxPicture(size(), _hovered ? c.surfaceElevated : resting, _hovered ? status : c.cardBorder,
                                                  radius, dpr));
    if (showsFocusRing()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the path, so insetting by 1 keeps the whole stroke
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 0.5, radius - 0.5);
    }
    if (_picture)
        _picture->paint(p, q.picture, status);

    const QColor iconColour = _look == Look::content ? c.textTertiary : status;
    p.drawPixmap(q.icon, icons::pixmap(calendar_style::platformIcon(_post.platform), iconColour, q.fonts.iconSize, dpr));
    // Centres the text vertically by its real height. The font passed in must be the one the text
    // was shaped with, or the prepared shape is of no use.
    const auto draw = [&p](const QRect &box, const QStaticText &text, const QFont &font, const QColor &colour) {
        p.setFont(font);
        p.setPen(colour);
        const QSizeF size = text.size();
        p.drawStaticText(QPointF(box.left(), box.top() + (box.height() - size.height()) / 2), text);
    };
    draw(q.platform, q.platformShown, q.fonts.platform, _look == Look::content ? c.textTertiary : status);
    if (!_time.isEmpty())
        draw(q.time, q.timeShown, q.fonts.time, c.textTertiary);
    p.setPen(c.textSecondary);
    // Lines are drawn from the layout, each carrying its own vertical offset, so one origin serves
    // them all.
    for (int i = 0; q.lines.layout && i < q.lines.whole; ++i)
        q.lines.layout->lineAt(i).draw(&p, q.text.topLeft());
    if (!q.lines.cut.isEmpty()) {
        p.setFont(q.fonts.text);
        // The cut line follows the whole ones: with one whole line it sits one line spacing below
        // the top of the text.
        p.drawStaticText(QPointF(q.text.left(), q.text.top() + q.lines.whole * q.fonts.lineSpacing), q.cutLine);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(color_math::withOpacity(status, 0.15));
    p.drawRoundedRect(QRectF(q.pill), q.pill.height() / 2.0, q.pill.height() / 2.0);
    // The draw helper aligns to the left, so the box is shifted to centre the text: a pill at 68
    // of width 60 with a text of 44 starts at 68 + 8 = 76.
    const qreal pillLeft = q.pill.left() + (q.pill.width() - q.pillShown.size().width()) / 2;
    draw(QRect(int(pillLeft), q.pill.top(), q.pill.width(), q.pill.height()), q.pillShown, q.fonts.pill, status);
    if (!q.pillar.isEmpty())
        draw(q.pillar, q.pillarShown, q.fonts.pillar, c.textTertiary);
    if (showsDragHandle())
        p.drawPixmap(q.handle, icons::pixmap(AppIcon::moreHorizontal, c.textTertiary, 14, dpr));
    if (_look == Look::agenda)
        p.drawPixmap(q.chevron, icons::pixmap(AppIcon::chevronRight, c.textTertiary, 16, dpr));
}

void PostCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laid out here, as the list places a new card within its share of the frame, not at its first paint.
    const Parts &q = parts();
    if (_ring)
        _ring->setGeometry(q.ring);
}

// Both layouts go, since a lookup by width would still return one made with the old fonts. The
// height is reset before updateGeometry(), because the size hint the layout asks for next is
// computed from it.
void PostCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _parts.reset();
        _previousParts.reset();
        _height = -1;
        updateGeometry();
        // The row heights may have changed without any resize, so the ring is moved here too.
        if (_ring)
            _ring->setGeometry(parts().ring);
        update();
    }
}

bool PostCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Only the handle has a tip. Passing its rectangle makes Qt hide the tip once the pointer
        // leaves it, though the pointer is still over the card.
        if (showsDragHandle() && parts().handle.contains(help->pos()))
            QToolTip::showText(help->globalPos(), u"Hold to drag"_s, this, parts().handle);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PostCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && drags())
        _longPress->start();
    event->accept();
}

void PostCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before stop(), which would clear it. On a card that drags, a timer still running means
    // the press was short and counts as a tap; a card that does not drag accepts a press of any
    // length. Letting go outside the card cancels the tap.
    const bool pending = _longPress->isActive();
    _longPress->stop();
    if (event->button() == Qt::LeftButton && !_dragging && (pending || !drags())
        && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(_post);
}

void PostCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down opens the post once; the repeats are still accepted, so they do not
        // reach the parent.
        if (!event->isAutoRepeat())
            Q_EMIT tapped(_post);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PostCard::focusInEvent(QFocusEvent *event)
{
    // Remembers how focus arrived, so the ring shows for keyboard users and not after a click. It
    // is set before the check below, which scrolls the card into view only for keyboard focus.
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                     || event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    if (_keyboardFocus)
        calendar_cards::scrollIntoView(this);
    update();
}

void PostCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PostCard::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void PostCard::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void PostCard::beginDrag()
{
    // Checked again because the card may already be in a drag, whose event loop keeps delivering
    // events.
    if (!drags() || _dragging)
        return;
    _dragging = true;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.35);
    setGraphicsEffect(effect);
    // exec() runs its own event loop and the card can be deleted before it returns. No member may
    // be touched after it until this pointer has been tested.
    QPointer<PostCard> self = this;
    // Owned by the window: a drop may rebuild the view and this card with it while the drag runs.
    auto *drag = new QDrag(window());
    drag->setMimeData(calendar_drag::mimeFor(_post));
    drag->setPixmap(calendar_style::ghostPixmap(_post, devicePixelRatioF()));
    drag->setHotSpot(QPoint(16, 20));
    drag->exec(Qt::MoveAction);
    // Placed before the check on the card, so the drag object is released on both paths.
    drag->deleteLater();
    if (!self)
        return;
    // Removing the effect also deletes it, as the widget owns it, and brings back full opacity.
    setGraphicsEffect(nullptr);
    _dragging = false;
    // Enter and leave events may not arrive during a drag, so the hover state is taken afresh from
    // where the pointer is now.
    _hovered = underMouse();
    update();
}

ContentCard::ContentCard(const SocialPost &post, bool busy, QWidget *parent) : PostCard(Look::content, post, busy, parent)
{
    // The id makes the name distinct per post, so one card can be looked up among its siblings:
    // post "42" gives "contentCard_42".
    setObjectName(u"contentCard_"_s + post.id);
}

WeekPostCard::WeekPostCard(const SocialPost &post, QWidget *parent) : PostCard(Look::week, post, false, parent)
{
    // The week look is built as not busy, so it has no ring and shows the handle whenever its post
    // can be dragged.
    setObjectName(u"weekPostCard_"_s + post.id);
}

AgendaPostCard::AgendaPostCard(const SocialPost &post, QWidget *parent) : PostCard(Look::agenda, post, false, parent)
{
    setObjectName(u"agendaCard_"_s + post.id);
}
