/*
 * Supplies the calendar's colours and icons and paints its small pieces. paintChip draws a chip's
 * ground, stripe and icon itself and leaves the text to ChipLabels, which keeps laid-out lines
 * from one paint to the next and makes one anew when the post's headline, the width, the font or
 * the direction changes. Box pictures are kept in Qt's shared pixmap cache, while a post's ghost
 * picture is drawn at each call. The last two functions work on widgets instead, holding a button
 * wide enough for its content and adding style classes.
 */
#include "Workspace/Calendar/calendar_style.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Workspace/Calendar/calendar_logic.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QRect>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace calendar_style {

AppColors colors()
{
    // Not value_or: its fallback would build a whole theme, style sheet and all, on every call,
    // and painting asks for the colours once per chip.
    if (const std::optional<AppColors> &active = AppTheme::instance().activeColors())
        return *active;
    return AppTheme::current().colors;
}

QColor statusColor(const AppColors &colors, PostStatus status)
{
    switch (status) {
    case PostStatus::draft: return colors.textTertiary;
    case PostStatus::scheduled: return colors.primary;
    case PostStatus::published: return colors.success;
    case PostStatus::failed: return colors.error;
    }
    return colors.textTertiary;
}

AppIcon platformIcon(const QString &platform)
{
    // Taken through the key, so "x" gets the same icon as "twitter".
    const QString id = content_calendar::platformKey(platform);
    if (id == u"linkedin") return AppIcon::briefcase;
    if (id == u"instagram") return AppIcon::camera;
    if (id == u"twitter") return AppIcon::hashTag;
    if (id == u"tiktok") return AppIcon::musicNote;
    if (id == u"youtube") return AppIcon::playScreen;
    if (id == u"reddit") return AppIcon::forum;
    return AppIcon::globe;
}

// The fields before the layout record what it was made from. Anything new that changes the layout
// must be stored here and compared in labelFor, or old labels would go on being drawn.
struct ChipLabels::Label {
    QString source;   // the post's text the label was made from
    int width = 0;
    QFont font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QTextLayout layout;
};

ChipLabels::ChipLabels() = default;
ChipLabels::~ChipLabels() = default;

QString ChipLabels::labelText(const SocialPost &post, const QFont &font, int width)
{
    const QString headline = content_calendar::postHeadline(post);
    // simplified() turns line breaks and runs of spaces into single spaces, as the label is one
    // line.
    const QString text = headline.trimmed().isEmpty() ? u"Untitled"_s : headline.simplified();
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

std::pair<std::shared_ptr<ChipLabels::Label>, bool> ChipLabels::labelFor(const SocialPost &post, const QFont &font, int width,
                                                                         Qt::LayoutDirection direction)
{
    // There is one label for each post id, so a post drawn at two widths in turn is laid out again
    // each time.
    std::shared_ptr<Label> label = _labels.value(post.id);
    const QString source = content_calendar::postHeadline(post);
    if (label && label->source == source && label->width == width && label->font == font && label->direction == direction)
        return {label, false};
    // All labels go at once when the store is full. Those already handed out live on through their
    // shared pointers.
    if (_labels.size() >= kCapacity)
        _labels.clear();
    label = std::make_shared<Label>();
    label->source = source;
    label->width = width;
    label->font = font;
    label->direction = direction;
    // Laid out as QPainter::drawText lays out one unwrapped line, so that the chip looks exactly
    // as it did when it shaped its text at every paint.
    label->layout.setText(labelText(post, font, width));
    label->layout.setFont(font);
    QTextOption option;
    option.setTextDirection(direction);
    label->layout.setTextOption(option);
    label->layout.setCacheEnabled(true);
    label->layout.beginLayout();
    QTextLine line = label->layout.createLine();
    if (line.isValid()) {
        // Far wider than a chip, so the single line takes the whole text, which is already cut to
        // the width.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    label->layout.endLayout();
    _labels.insert(post.id, label);
    return {label, true};
}

bool ChipLabels::prepare(const SocialPost &post, const QFont &font, int width, Qt::LayoutDirection direction)
{
    // True when a label had to be made. It spares draw the work only if the font, the direction
    // and the width are the ones draw will use, the width being that of chipTextRect.
    return labelFor(post, font, width, direction).second;
}

void ChipLabels::draw(QPainter &p, const QRect &rect, const SocialPost &post, const QFont &font)
{
    const std::shared_ptr<Label> label = labelFor(post, font, rect.width(), p.layoutDirection()).first;
    if (label->layout.lineCount() == 0)
        return;
    const QTextLine line = label->layout.lineAt(0);
    // Centred on the unrounded height of the line, and clipped only when it overflows, as
    // drawText does.
    const qreal height = line.ascent() + line.descent();
    const QPointF at(rect.left(), rect.top() + (rect.height() - height) / 2);
    const bool clip = !QRectF(rect).contains(QRectF(at, QSizeF(line.naturalTextWidth(), height)));
    if (clip) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&p, at);
    if (clip)
        p.restore();
}

// The icon runs from 6 to 18 from the left edge, so 22 leaves a gap of 4 after it. A chip 120 wide
// has 94 for its text.
QRect chipTextRect(const QRect &chip) { return chip.adjusted(22, 0, -4, 0); }

void paintChip(QPainter &p, const QRect &rect, const SocialPost &post, const QColor &status, const QFont &font, ChipLabels &labels)
{
    const AppColors c = calendar_style::colors();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color_math::withOpacity(status, 0.14));
    p.drawRoundedRect(rect, 4, 4);
    p.setBrush(status);
    p.drawRect(QRect(rect.left(), rect.top(), 3, rect.height()));
    // From the pixmap cache: rendering the icon's drawing anew for each chip of a month was most of a paint.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(QPointF(rect.left() + 6, rect.center().y() - 6), icons::pixmap(platformIcon(post.platform), status, 12, dpr));
    p.setPen(c.textPrimary);
    labels.draw(p, chipTextRect(rect), post, font);
    p.restore();
}

QPixmap boxPicture(const QSize &size, const QColor &fill, const QColor &border, qreal radius, qreal dpr)
{
    // Every argument that changes the picture is in the key; a new one must be added, or boxes
    // that differ would share a picture.
    const QString key = u"cal-box:%1x%2:%3:%4:%5:%6"_s.arg(size.width()).arg(size.height()).arg(fill.rgba()).arg(border.rgba())
                            .arg(radius).arg(dpr);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    // The pixmap is sized in device pixels and then told its ratio, so the drawing below stays in
    // logical units: 100 by 40 at a ratio of 2 makes 200 by 80 pixels.
    picture = QPixmap(size * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // Half a unit inwards, so the border, 1 wide, lies wholly inside the picture and is not cut at
    // its edges.
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Painting must end before the pixmap is copied into the cache.
    p.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

QPixmap ghostPixmap(const SocialPost &post, qreal dpr)
{
    const AppColors c = calendar_style::colors();
    const QColor status = statusColor(c, post.status);
    const QSize size(220, 52);
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(status, 1.5));
    p.setBrush(c.surfaceElevated);
    // The inset of 1 leaves room for the outer half of the 1.5 wide border.
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 10, 10);
    icons::paint(p, QRectF(10, 8, 14, 14), platformIcon(post.platform), status);
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(status);
    p.drawText(QRect(30, 6, 180, 18), Qt::AlignLeft | Qt::AlignVCenter, content_calendar::platformLabel(post.platform));
    font.setBold(false);
    p.setFont(font);
    p.setPen(c.textPrimary);
    const QString text = post.text.trimmed().isEmpty() ? u"Untitled post"_s : post.text.simplified();
    p.drawText(QRect(10, 26, 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(text, Qt::ElideRight, 200));
    return pixmap;
}

namespace {

class CalendarChipRoom final : public QObject {
public:
    // The chip is the parent, so the filter is deleted with it.
    explicit CalendarChipRoom(QPushButton *chip)
        : QObject(chip)
    {
        fit(chip);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The room depends on the font and the style, so it is measured again when either may have
        // changed.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish)
            fit(static_cast<QPushButton *>(watched));
        return false;
    }

private:
    static void fit(QPushButton *chip)
    {
        QStyleOptionButton option;
        option.initFrom(chip);
        option.text = chip->text();
        option.icon = chip->icon();
        option.iconSize = chip->iconSize();
        const QFontMetrics metrics = chip->fontMetrics();
        constexpr int kIconGap = 4;
        const int iconWidth = chip->icon().isNull() ? 0 : chip->iconSize().width() + kIconGap;
        const QSize content(metrics.horizontalAdvance(chip->text()) + iconWidth,
                            std::max(metrics.height(), chip->iconSize().height()));
        // The style adds its own padding and border to the bare content; the larger width is kept
        // below in case it answers with less than the content needs.
        const QSize room = chip->style()->sizeFromContents(QStyle::CT_PushButton, &option, content, chip);
        chip->setMinimumWidth(std::max(room.width(), content.width()));
    }
};

} // namespace

// Set the text and icon first: the chip is measured here and then only at font changes and
// polishing.
void keepChipWhole(QPushButton *chip)
{
    chip->installEventFilter(new CalendarChipRoom(chip));
}

void tag(QWidget *widget, const QString &classes)
{
    // A polished widget already has its style applied, so the class goes through the style helper.
    // Before that, setting the property is enough, as polishing reads it later.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        style::addClass(widget, classes);
        return;
    }
    const QString before = widget->property("class").toString();
    widget->setProperty("class", before.isEmpty() ? classes : before + u' ' + classes);
}

} // namespace calendar_style
