/*
 * Builds the pieces of a workspace's content tabs: helpers that turn a post or a project's JSON
 * into display text and colours, the cards made from them, a page switcher and a bar for bulk
 * actions. The cards read their data once, on construction, and hand clicks back as signals.
 * ContentTabView takes finished cards and shows one of four pages: shimmer, error, empty or list.
 * SelectionBar holds no selection itself; its owner sets the count, the busy state and the tint
 * and reacts to its signals. Theme colours are looked up while painting, or again on
 * AppTheme::applied where they are baked into a pixmap or icon.
 */
#include "Workspace/Detail/workspace_content_tabs.h"

#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shimmer.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/local_time.h"
#include "Widgets/platform_style.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCardRadius = 16;
constexpr int kFadeMs = 160;
constexpr int kShimmerBlocks = 4;
constexpr int kShimmerHeight = 84;
// These fractions are opacities from 0 to 1 for withAlpha: 0.12 fills a chip with its own text
// colour at 12 percent.
constexpr qreal kChipTint = 0.12;
constexpr qreal kSelectedFill = 0.10;
constexpr qreal kSelectedOutline = 0.60;
constexpr qreal kBarFill = 0.10;
constexpr qreal kBarOutline = 0.35;
constexpr qreal kThumbnailTint = 0.06;

// Fixed colours for project states; unlike the post colours they do not change with the theme.
const QColor kDone(0x22, 0xC5, 0x5E);
const QColor kProcessing(0xF5, 0x9E, 0x0B);
const QColor kFailed(0xEF, 0x44, 0x44);

// Moves each channel, alpha included, linearly from one colour to the other: t = 0 gives from, t =
// 1 gives to. Between an opaque colour and one at alpha 0.10, t = 0.5 gives alpha 0.55. t is not
// clamped, so callers keep it within 0 to 1.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// Replaces the alpha rather than scaling it, so a colour that was already translucent ends at
// exactly the given value. The parameter is a copy; the caller's colour stays as it was.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QToolButton *iconButton(AppIcon icon, ColorRole role, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    auto paintIcon = [button, icon, role] { button->setIcon(icons::icon(icon, colorFor(role), 20)); };
    paintIcon();
    // The icon is rendered in a fixed colour, so it has to be made again after a theme change.
    // Passing the button as context ends the connection when the button is destroyed, which keeps
    // the captured pointer valid.
    QObject::connect(&AppTheme::instance(), &AppTheme::applied, button, paintIcon);
    return button;
}

} // namespace

namespace workspace_content {

// A valid scheduled time wins over the published one, and that over the creation time. A post that
// was scheduled and has since been published therefore still shows its scheduled day. Without a
// valid time the result is empty.
QString postDate(const SocialPost &post)
{
    QDateTime when = post.createdAt;
    if (post.scheduledAt && post.scheduledAt->isValid())
        when = *post.scheduledAt;
    else if (post.publishedAt && post.publishedAt->isValid())
        when = *post.publishedAt;
    if (!when.isValid())
        return {};
    return local_time::display(when, u"d/M/yyyy");
}

QString projectDate(const QJsonObject &project)
{
    const QJsonValue created = project.value(u"created_at"_s);
    if (!created.isString())
        return {};
    return local_time::display(created.toString(), u"M/d/yyyy");
}

// The fallback covers a missing, null or non-string name. An empty string counts as a name and is
// returned as it is.
QString projectTitle(const QJsonObject &project)
{
    const QJsonValue name = project.value(u"project_name"_s);
    return name.isString() ? name.toString() : u"Untitled Project"_s;
}

// Missing or non-string fields read as empty and are skipped, so the bullet appears just when both
// parts exist. The platform is lowercased before its label is looked up.
QString projectSubtitle(const QJsonObject &project)
{
    QStringList parts;
    if (const QString platform = project.value(u"platform"_s).toString(); !platform.isEmpty())
        parts << Widgets::platformLabel(platform.toLower());
    if (const QString type = project.value(u"content_type"_s).toString(); !type.isEmpty())
        parts << ZodezerOvudType::fromId(type).label;
    return parts.join(u" • "_s);
}

// A project without a status string counts as processing. Lowercasing matters because
// projectStatusColor compares case-sensitively: "Done" must arrive there as "done" to turn green.
QString projectStatus(const QJsonObject &project)
{
    const QJsonValue status = project.value(u"generation_status"_s);
    return status.isString() ? status.toString().toLower() : u"processing"_s;
}

// Without a number the project counts as one version, which keeps the versions chip hidden.
// toInt() gives 0 for a number that is not whole, such as 2.5, and that hides the chip too.
int variantCount(const QJsonObject &project)
{
    const QJsonValue count = project.value(u"variant_count"_s);
    return count.isDouble() ? count.toInt() : 1;
}

QColor postStatusColor(PostStatus status, const AppColors &colors)
{
    switch (status) {
    case PostStatus::draft: return colors.textSecondary;
    case PostStatus::scheduled: return colors.primaryDark;
    case PostStatus::published: return colors.success;
    case PostStatus::failed: return colors.error;
    }
    // Reached for a value outside the enumerators; leaving default out of the switch lets the
    // compiler point out a status added later.
    return colors.textSecondary;
}

// Expects the lowercase form that projectStatus returns; an unknown status gets the theme's
// tertiary text colour.
QColor projectStatusColor(const QString &status, const AppColors &colors)
{
    if (status == u"done"_s)
        return kDone;
    if (status == u"processing"_s)
        return kProcessing;
    if (status == u"failed"_s)
        return kFailed;
    return colors.textTertiary;
}

} // namespace workspace_content

// ---- StatusChip

StatusChip::StatusChip(QString text, std::function<QColor()> colour, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _colour(std::move(colour))
{
    setAccessibleName(_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The colour is a function called on each paint, so a repaint is enough to follow a new theme.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

QSize StatusChip::sizeHint() const
{
    // This must be the same font as in paintEvent, or the text would not fit. The extra 16 and 6
    // pixels leave 8 on each side and 3 above and below, and the fixed size policy holds the chip
    // to this size.
    const QFontMetrics metrics(AppTypography::labelSm().withWeight(700).font());
    return QSize(metrics.horizontalAdvance(_text) + 16, metrics.height() + 6);
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = _colour();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c, kChipTint));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(c);
    p.setFont(AppTypography::labelSm().withWeight(700).font());
    p.drawText(rect(), Qt::AlignCenter, _text);
}

// ---- ClampedLabel

ClampedLabel::ClampedLabel(QString text, int maxLines, QString styleClass, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _maxLines(maxLines)
{
    setAccessibleName(_text);
    style::addClass(this, styleClass);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, so the label grows to more lines when the column gets
    // narrower.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(40);
}

// Breaks the text into at most _maxLines lines for a width. heightForWidth and paintEvent both go
// through here, so the reserved height and the drawn lines agree. Empty text or a width of zero or
// less gives no lines.
QStringList ClampedLabel::linesFor(int width) const
{
    QStringList lines;
    if (_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    // Runs of whitespace, line breaks included, become single spaces, so a text with many short
    // paragraphs does not use up its lines on forced breaks.
    const QString flat = _text.simplified();
    QTextLayout layout(flat, font());
    layout.beginLayout();
    while (lines.size() < _maxLines) {
        // An invalid line means the text has run out before the limit was reached.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = lines.size() == _maxLines - 1;
        // On the last allowed line with text left over, everything from that line's start is
        // elided to the width. With a limit of 2 and text for three lines, line one is kept whole
        // and line two holds its own words plus an ellipsis.
        if (last && line.textStart() + line.textLength() < flat.size()) {
            lines << metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::heightForWidth(int width) const
{
    // Empty text still takes one line of height, so the row does not collapse.
    const int count = qMax(1, int(linesFor(width).size()));
    return QFontMetrics(font()).lineSpacing() * count;
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Asks for the text on a single line, but for no more than 480 pixels, so a long text does not
    // widen its container.
    return QSize(qMin(metrics.horizontalAdvance(_text.simplified()), 480), metrics.lineSpacing());
}

QSize ClampedLabel::minimumSizeHint() const
{
    return QSize(40, QFontMetrics(font()).lineSpacing());
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // drawText takes the baseline as y, so the first line starts one ascent below the top edge.
    int y = metrics.ascent();
    for (const QString &line : linesFor(width())) {
        p.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

// ---- PostListItem

PostListItem::PostListItem(const SocialPost &post, QWidget *parent) : QWidget(parent), _post(post)
{
    setObjectName(u"postListItem"_s);
    setAccessibleName(post.text.left(80));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);

    // An empty widget that just reserves room in the row. The card's paintEvent draws the mark at
    // this widget's geometry, which works because it is a direct child and shares the card's
    // coordinates.
    _check = new QWidget(this);
    _check->setObjectName(u"selectionMark"_s);
    _check->setFixedSize(22, 22);
    _check->setAttribute(Qt::WA_TransparentForMouseEvents);
    _check->hide();
    row->addWidget(_check, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    const PostStatus status = post.status;
    // The status is captured by value because the chip keeps calling the function long after the
    // constructor's post reference may be gone.
    auto *chip = new StatusChip(postStatusName(status).toUpper(),
                                [status] { return workspace_content::postStatusColor(status, AppThemeContext::colors()); },
                                this);
    chip->setObjectName(u"statusChip"_s);
    meta->addWidget(chip);
    auto *date = new QLabel(workspace_content::postDate(post), this);
    date->setObjectName(u"postDate"_s);
    style::addClass(date, u"caption"_s);
    meta->addWidget(date);
    meta->addStretch();
    column->addLayout(meta);
    auto *text = new ClampedLabel(post.text, 2, u"body-md text-primary"_s, this);
    text->setObjectName(u"postText"_s);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(text);
    row->addLayout(column, 1);

    _thumbnail = new QLabel(this);
    _thumbnail->setObjectName(u"postThumbnail"_s);
    _thumbnail->setFixedSize(kThumbnail, kThumbnail);
    _thumbnail->setAlignment(Qt::AlignCenter);
    _thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_thumbnail, 0, Qt::AlignVCenter);
    // Needs _thumbnail to exist already, since it sets the pixmap and the state property on it.
    buildThumbnail();

    _more = iconButton(AppIcon::moreHorizontal, ColorRole::textSecondary, u"Select"_s, this);
    _more->setObjectName(u"postMoreButton"_s);
    // The button accepts its own left clicks, so pressing it asks for selection without also
    // activating the card beneath.
    connect(_more, &QToolButton::clicked, this, &PostListItem::moreRequested);
    row->addWidget(_more, 0, Qt::AlignVCenter);

    _fade = new QVariantAnimation(this);
    _fade->setDuration(kFadeMs);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setSelectedness(v.toReal()); });
    // The card's fill and outline are read while painting, but the thumbnail tile is a pixmap with
    // theme colours drawn in, so it has to be rebuilt.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        buildThumbnail();
        update();
    });
}

// Fills the thumbnail and records the outcome in the thumbnailState property. Without an address
// it shows an edit icon ("text"); a cached picture appears at once ("image"); otherwise an empty
// tile stands in ("loading") until the download ends as "image" or "broken". It runs again on each
// theme change.
void PostListItem::buildThumbnail()
{
    const AppColors c = AppThemeContext::colors();
    QPixmap box(kThumbnail * 2, kThumbnail * 2);
    // The pixmap has twice the pixels in each direction, and a ratio of 2 lets the drawing code
    // keep using logical units from 0 to kThumbnail.
    box.setDevicePixelRatio(2);
    const auto drawBox = [&](std::optional<AppIcon> icon, const QColor &iconColour) {
        box.fill(Qt::transparent);
        QPainter p(&box);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c.textPrimary, kThumbnailTint));
        p.drawRoundedRect(QRectF(0, 0, kThumbnail, kThumbnail), 10, 10);
        if (icon)
            icons::paint(p, QRectF(kThumbnail / 2.0 - 11, kThumbnail / 2.0 - 11, 22, 22), *icon, iconColour);
        // The painter must finish before the pixmap is handed to the label, as a pixmap should not
        // be copied while it is being painted on.
        p.end();
        _thumbnail->setPixmap(box);
    };
    const QString address = _post.imageUrl.value_or(QString());
    if (address.isEmpty()) {
        drawBox(AppIcon::edit, c.textTertiary);
        _thumbnail->setProperty("thumbnailState", u"text"_s);
        return;
    }
    // Crops a picture to the rounded square. It captures nothing, so a copy can be carried into
    // the coroutine below and used after this function has returned.
    auto round = [](const QPixmap &image) {
        // Decoded small: a thumbnail never needs more than this many pixels of height.
        const QPixmap scaled = image.scaledToHeight(qMin(image.height(), kThumbnailDecodeHeight), Qt::SmoothTransformation);
        QPixmap out(kThumbnail * 2, kThumbnail * 2);
        out.setDevicePixelRatio(2);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, kThumbnail, kThumbnail), 10, 10);
        p.setClipPath(clip);
        // Scales until the shorter side fills the square and centres the rest: a picture twice as
        // wide as high becomes 2 × kThumbnail wide, starts at -kThumbnail / 2, and the clip cuts
        // off both ends.
        const QSize fill = scaled.size().scaled(QSize(kThumbnail, kThumbnail), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRect(QPoint((kThumbnail - fill.width()) / 2, (kThumbnail - fill.height()) / 2), fill), scaled);
        return out;
    };
    if (const auto cached = NetworkImageLoader::instance().cached(address)) {
        _thumbnail->setPixmap(round(*cached));
        _thumbnail->setProperty("thumbnailState", u"image"_s);
        return;
    }
    drawBox(std::nullopt, QColor());
    _thumbnail->setProperty("thumbnailState", u"loading"_s);
    // The closure is destroyed when this function returns, while the coroutine may still be
    // waiting. Everything it needs is therefore passed as a parameter, which the coroutine frame
    // keeps, and not captured.
    auto load = [](QPointer<PostListItem> self, QString address, auto round) -> QCoro::Task<> {
        std::optional<QPixmap> image;
        try {
            // An AppError from the loader leaves image empty, so a failed download takes the same
            // path as a null picture and ends in the broken tile.
            image = co_await NetworkImageLoader::instance().load(address);
        } catch (const AppError &) {
        }
        // The card may have been deleted during the wait, for example by ContentTabView::showList,
        // so the pointer is checked before members are touched.
        if (!self)
            co_return;
        if (image && !image->isNull()) {
            self->_thumbnail->setPixmap(round(*image));
            self->_thumbnail->setProperty("thumbnailState", u"image"_s);
            co_return;
        }
        // The colours are read afresh because the theme may have changed during the wait. drawBox
        // cannot be used here: it refers to locals of buildThumbnail, which has returned by now.
        const AppColors c = AppThemeContext::colors();
        QPixmap box(kThumbnail * 2, kThumbnail * 2);
        box.setDevicePixelRatio(2);
        box.fill(Qt::transparent);
        QPainter p(&box);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c.textPrimary, kThumbnailTint));
        p.drawRoundedRect(QRectF(0, 0, kThumbnail, kThumbnail), 10, 10);
        icons::paint(p, QRectF(kThumbnail / 2.0 - 11, kThumbnail / 2.0 - 11, 22, 22), AppIcon::image, c.textTertiary);
        p.end();
        self->_thumbnail->setPixmap(box);
        self->_thumbnail->setProperty("thumbnailState", u"broken"_s);
    };
    detached_task::runDetached(load(this, address, round), u"PostListItem.thumbnail"_s);
}

// In selection mode the mark takes the place of the "more" button. The mark switches at once,
// while the card's fill and outline fade through _selectedness.
void PostListItem::setSelectionState(bool selected, bool selectionMode)
{
    // Compared before _selected is overwritten, so a repeated call with the same value does not
    // restart the fade.
    const bool changed = selected != _selected;
    _selected = selected;
    _selectionMode = selectionMode;
    _check->setVisible(selectionMode);
    _more->setVisible(!selectionMode);
    _check->update();
    if (changed) {
        _fade->stop();
        if (animations::reducedMotion()) {
            setSelectedness(selected ? 1 : 0);
        } else {
            // Starts from the current value so that a reversal halfway does not jump: deselecting
            // at 0.4 fades from 0.4 down to 0.
            _fade->setStartValue(_selectedness);
            _fade->setEndValue(selected ? 1.0 : 0.0);
            _fade->start();
        }
    }
    update();
}

void PostListItem::setSelectedness(qreal value)
{
    _selectedness = value;
    update();
}

void PostListItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    const QColor fill = mix(c.card, withAlpha(c.primary, kSelectedFill), _selectedness);
    const QColor outline = mix(c.cardBorder, withAlpha(c.primary, kSelectedOutline), _selectedness);
    // Keyboard focus overrides the blended outline, which keeps it visible on selected and
    // unselected cards alike.
    p.setPen(QPen(hasFocus() ? c.primary : outline, 1));
    p.setBrush(fill);
    // The half-pixel inset puts the centre of the one-pixel pen on the pixel grid; without it the
    // outer half of the line would be cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);

    if (_selectionMode) {
        // The selection mark, painted here so that it follows the theme without a widget of its own.
        const QRectF mark = QRectF(_check->geometry()).adjusted(1, 1, -1, -1);
        if (_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawEllipse(mark);
            icons::paint(p, mark.adjusted(3, 3, -3, -3), AppIcon::check, Qt::white);
        } else {
            p.setPen(QPen(c.textTertiary, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
    }
}

void PostListItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The release has to land inside the card, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
    QWidget::mouseReleaseEvent(event);
}

void PostListItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT activated();
        // Handled keys stop here; the others go to the base class, so keys such as those for
        // scrolling can still reach a parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- ProjectListItem

ProjectListItem::ProjectListItem(const QJsonObject &project, QWidget *parent) : QFrame(parent), _project(project)
{
    setObjectName(u"projectListItem"_s);
    style::addClass(this, u"card"_s);
    const QString title = workspace_content::projectTitle(project);
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    const QString status = workspace_content::projectStatus(project);
    auto *chip = new StatusChip(status.toUpper(),
                                [status] { return workspace_content::projectStatusColor(status, AppThemeContext::colors()); },
                                this);
    chip->setObjectName(u"statusChip"_s);
    meta->addWidget(chip);
    const QString day = workspace_content::projectDate(project);
    // The label is left out when there is no date, because an empty one would still add the row's
    // spacing.
    if (!day.isEmpty()) {
        auto *date = new QLabel(day, this);
        date->setObjectName(u"projectDate"_s);
        style::addClass(date, u"caption"_s);
        meta->addWidget(date);
    }
    // One version is the normal case and gets no chip; the count shows from 2 upwards.
    if (const int versions = workspace_content::variantCount(project); versions > 1) {
        auto *chipVersions = new StatusChip(u"%1 versions"_s.arg(versions),
                                            [] { return AppThemeContext::colors().primary; }, this);
        chipVersions->setObjectName(u"versionsChip"_s);
        meta->addWidget(chipVersions);
    }
    meta->addStretch();
    column->addLayout(meta);

    auto *name = new ClampedLabel(title, 2, u"body-lg-medium"_s, this);
    name->setObjectName(u"projectTitle"_s);
    column->addWidget(name);
    if (const QString subtitle = workspace_content::projectSubtitle(project); !subtitle.isEmpty()) {
        auto *line = new QLabel(subtitle, this);
        line->setObjectName(u"projectSubtitle"_s);
        style::addClass(line, u"body-sm"_s);
        column->addWidget(line);
    }
}

// ---- ContentTabView

ContentTabView::ContentTabView(QWidget *parent) : QWidget(parent)
{
    _pages = new QStackedLayout(this);

    _shimmer = new QWidget(this);
    _shimmer->setObjectName(u"contentShimmer"_s);
    auto *shimmerColumn = new QVBoxLayout(_shimmer);
    shimmerColumn->setContentsMargins(0, 16, 0, 16);
    shimmerColumn->setSpacing(12);
    for (int i = 0; i < kShimmerBlocks; ++i)
        shimmerColumn->addWidget(new ShimmerBox(kShimmerHeight, kCardRadius, 1.0, _shimmer));
    shimmerColumn->addStretch();
    _pages->addWidget(_shimmer);

    _errorPage = new QWidget(this);
    _errorPage->setObjectName(u"contentError"_s);
    auto *errorColumn = new QVBoxLayout(_errorPage);
    errorColumn->addStretch();
    auto *errorIcon = new IconView(AppIcon::errorOutline, ColorRole::error, 40, _errorPage);
    errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    _errorText = new QLabel(_errorPage);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    style::addClass(_errorText, u"body-md"_s);
    errorColumn->addWidget(_errorText);
    errorColumn->addStretch();
    _pages->addWidget(_errorPage);

    _emptyPage = new QWidget(this);
    _emptyPage->setObjectName(u"contentEmpty"_s);
    _emptyLayout = new QVBoxLayout(_emptyPage);
    _emptyLayout->setContentsMargins(0, 8, 0, 16);
    _emptyLayout->addStretch();
    _emptyText = new QLabel(_emptyPage);
    _emptyText->setObjectName(u"emptyMessage"_s);
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    style::addClass(_emptyText, u"body-md"_s);
    _emptyLayout->addWidget(_emptyText);
    _emptyLayout->addSpacing(12);
    _emptyButton = new QPushButton(_emptyPage);
    _emptyButton->setObjectName(u"emptyAction"_s);
    style::addClass(_emptyButton, u"primary small"_s);
    _emptyButton->setCursor(Qt::PointingHandCursor);
    // The action is looked up at the moment of the click, so showEmpty can replace it without
    // reconnecting. An empty function makes the button do nothing.
    connect(_emptyButton, &QPushButton::clicked, this, [this] {
        if (_emptyAction)
            _emptyAction();
    });
    _emptyLayout->addWidget(_emptyButton, 0, Qt::AlignHCenter);
    _emptyLayout->addStretch();
    _pages->addWidget(_emptyPage);

    _listPage = new QWidget(this);
    _listPage->setObjectName(u"contentList"_s);
    _listLayout = new QVBoxLayout(_listPage);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    auto *scroll = new QScrollArea(_listPage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because the scroll area takes ownership in setWidget.
    auto *inner = new QWidget;
    _listColumn = new QVBoxLayout(inner);
    _listColumn->setContentsMargins(0, 12, 0, 88);   // room under the last card for the Create button
    _listColumn->setSpacing(10);
    // This stretch stays last and pushes the cards to the top; showList inserts them in front of
    // it.
    _listColumn->addStretch();
    scroll->setWidget(inner);
    _listLayout->addWidget(scroll);
    _pages->addWidget(_listPage);

    _pages->setCurrentWidget(_shimmer);
}

// The header stays hidden until a list or empty page is shown, which is when placeHeader gives it
// a place.
void ContentTabView::setHeader(QWidget *header)
{
    _header = header;
    if (header)
        header->hide();
}

// One header widget is shared by the empty and list pages and moves to the page about to be shown.
// Index 0 puts it above the page's content; on the list page that is outside the scroll area, so
// it stays put while the cards scroll.
void ContentTabView::placeHeader(QVBoxLayout *into)
{
    if (!_header)
        return;
    // Taken out of its old layout first, so that showing the same page twice does not leave a
    // second entry for it.
    if (QWidget *current = _header->parentWidget(); current && current->layout())
        current->layout()->removeWidget(_header);
    _header->setParent(into->parentWidget());
    into->insertWidget(0, _header);
    // setParent hides a widget, and showLoading and showError hide the header as well, so it has
    // to be shown explicitly.
    _header->show();
}

void ContentTabView::showLoading()
{
    _state = State::loading;
    if (_header)
        _header->hide();
    _pages->setCurrentWidget(_shimmer);
}

void ContentTabView::showError(const QString &message)
{
    _state = State::error;
    if (_header)
        _header->hide();
    _errorText->setText(message);
    _pages->setCurrentWidget(_errorPage);
}

void ContentTabView::showEmpty(const QString &message, const QString &buttonLabel, std::function<void()> action)
{
    _state = State::empty;
    _emptyText->setText(message);
    _emptyButton->setText(buttonLabel);
    _emptyAction = std::move(action);
    placeHeader(_emptyLayout);
    _pages->setCurrentWidget(_emptyPage);
}

// Takes ownership of the cards and deletes the previous set first. Each call therefore needs newly
// made widgets: a card kept from the last call would be gone before it could be inserted.
void ContentTabView::showList(const QList<QWidget *> &cards)
{
    _state = State::list;
    for (QWidget *old : std::as_const(_cards))
        delete old;
    _cards = cards;
    int at = 0;
    // Inserting at 0, 1, 2 and so on keeps the given order and moves the closing stretch along
    // behind: after three cards it sits at index 3.
    for (QWidget *card : cards)
        _listColumn->insertWidget(at++, card);
    placeHeader(_listLayout);
    _pages->setCurrentWidget(_listPage);
}

// ---- SelectionBar

SelectionBar::SelectionBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"selectionBar"_s);
    setAccessibleName(u"Selection"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(6);
    _cancel = iconButton(AppIcon::close, ColorRole::textPrimary, u"Cancel"_s, this);
    _cancel->setObjectName(u"selectionCancel"_s);
    row->addWidget(_cancel);
    _count = new QLabel(this);
    _count->setObjectName(u"selectionCount"_s);
    style::addClass(_count, u"body-md-medium"_s);
    row->addWidget(_count, 1);
    _spinner = new ProgressSpinner(18, 2, ColorRole::primary, this);
    _spinner->setFixedSize(18, 18);
    _spinner->hide();
    row->addWidget(_spinner);
    _reschedule = iconButton(AppIcon::history, ColorRole::textPrimary, u"Reschedule"_s, this);
    _reschedule->setObjectName(u"bulkReschedule"_s);
    _drafts = iconButton(AppIcon::folder, ColorRole::textPrimary, u"Move to drafts"_s, this);
    _drafts->setObjectName(u"bulkMoveToDrafts"_s);
    _delete = iconButton(AppIcon::trash, ColorRole::error, u"Delete"_s, this);
    _delete->setObjectName(u"bulkDelete"_s);
    for (QToolButton *button : {_reschedule, _drafts, _delete})
        row->addWidget(button);
    connect(_cancel, &QToolButton::clicked, this, &SelectionBar::cancelRequested);
    connect(_reschedule, &QToolButton::clicked, this, &SelectionBar::rescheduleRequested);
    connect(_drafts, &QToolButton::clicked, this, &SelectionBar::moveToDraftsRequested);
    connect(_delete, &QToolButton::clicked, this, &SelectionBar::deleteRequested);

    _height = new QVariantAnimation(this);
    _height->setDuration(kAnimationMs);
    _height->setEasingCurve(QEasingCurve::OutCubic);
    connect(_height, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setFixedHeight(v.toInt()); });
    // A closing bar is hidden once its height has reached 0; after opening, _open is true and it
    // stays visible.
    connect(_height, &QVariantAnimation::finished, this, [this] {
        if (!_open)
            hide();
    });
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    // Starts closed at height 0, so the first opening grows from nothing.
    setFixedHeight(0);
    hide();
}

// Opens or closes by animating the fixed height. A call with the current state is ignored, so it
// does not restart a running animation.
void SelectionBar::setOpen(bool open)
{
    if (open == _open)
        return;
    _open = open;
    _height->stop();
    // Shown before the height grows, or the opening would run unseen; when closing, hiding waits
    // until the end.
    if (open)
        show();
    if (animations::reducedMotion()) {
        setFixedHeight(open ? kHeight : 0);
        // No animation runs here, so its finished handler cannot hide the bar and it is done
        // directly.
        if (!open)
            hide();
        return;
    }
    // Starting from the present height lets a bar that is reopened while closing turn round
    // without a jump.
    _height->setStartValue(height());
    _height->setEndValue(open ? kHeight : 0);
    _height->start();
}

void SelectionBar::setCount(int count)
{
    _count->setText(u"%1 selected"_s.arg(count));
}

// While busy, the spinner replaces the three actions, so none can be clicked a second time, and
// Cancel stays visible but disabled. The owner must call this with false afterwards to bring them
// back.
void SelectionBar::setBusy(bool busy)
{
    _cancel->setEnabled(!busy);
    _spinner->setVisible(busy);
    for (QToolButton *button : {_reschedule, _drafts, _delete})
        button->setVisible(!busy);
}

void SelectionBar::setTint(const QColor &colour)
{
    _tint = colour;
    update();
}

void SelectionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid colour, such as a default-constructed QColor, selects the built-in tint, so
    // setTint(QColor()) resets the bar.
    const QColor tint = _tint.isValid() ? _tint : QColor(0x7C, 0x5C, 0xFC);
    p.setPen(QPen(withAlpha(tint, kBarOutline), 1));
    p.setBrush(withAlpha(tint, kBarFill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}
