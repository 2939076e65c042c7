/*
 * Widgets and helpers for the video tool screens: an upload tile that swaps between a prompt and a
 * picked file name, a painted colour dot, a tappable chip, and a layout that moves its right-hand
 * widgets between a side column and a single column as its width crosses kDesktopWidth. The tile
 * and the chip only run the callback given at construction; the tile's owner reports a picked name
 * back through setVideoName. Two free functions open web links and print decimals.
 */
#include "Media/media_video_widgets.h"

#include "Components/media_widgets.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "Utils/web_link.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>

using namespace Qt::StringLiterals;
using media_widgets::label;

namespace media_video {

VideoUploadTile::VideoUploadTile(Texts texts, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), _texts(std::move(texts)), _onTap(std::move(onTap))
{
    setObjectName(u"videoUploadTile"_s);
    style::addClass(this, u"upload-tile"_s);
    setCursor(Qt::PointingHandCursor);
    // A height of zero or less leaves the tile to size itself from its content.
    if (_texts.height > 0)
        setFixedHeight(_texts.height);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 16, 18, 16);

    _empty = new QWidget(this);
    auto *empty = new QVBoxLayout(_empty);
    empty->setContentsMargins(0, 8, 0, 8);
    empty->setSpacing(6);
    auto *icon = new IconView(AppIcon::upload, ColorRole::primary, 28, _empty);
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = label(_texts.emptyTitle, u"title-sm"_s, _empty);
    title->setAlignment(Qt::AlignCenter);
    empty->addWidget(title);
    auto *hint = label(_texts.emptyHint, u"caption"_s, _empty);
    hint->setAlignment(Qt::AlignCenter);
    empty->addWidget(hint);
    stack->addWidget(_empty);

    _picked = new QWidget(this);
    auto *row = new QHBoxLayout(_picked);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *badge = new QLabel(_picked);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    style::addClass(badge, u"tool-badge large"_s);
    auto *mark = new QHBoxLayout(badge);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->addWidget(new IconView(AppIcon::video, ColorRole::primary, 22, badge), 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // The multi-line label is capped by height: with 20-pixel lines and nameLines at 2 it stops at
    // 44 pixels. The two branches create different types, which is why setVideoName and shownName
    // cast before touching the text.
    if (_texts.nameLines > 1) {
        _name = label({}, u"title-sm"_s, _picked, true);
        _name->setMaximumHeight(_name->fontMetrics().lineSpacing() * _texts.nameLines + 4);
    } else {
        _name = new ElidedLabel({}, _picked);
        style::setClass(_name, u"title-sm"_s);
    }
    _name->setObjectName(u"videoName"_s);
    lines->addWidget(_name);
    lines->addWidget(label(_texts.changeHint, u"caption"_s, _picked, false));
    row->addLayout(lines, 1);
    row->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 22, _picked));
    stack->addWidget(_picked);
    // Needs _empty, _picked and _name to exist, so it comes last; it starts the tile on the
    // prompt.
    setVideoName(std::nullopt);
}

// Only the presence of the optional counts, so an empty string still shows the picked row.
void VideoUploadTile::setVideoName(const std::optional<QString> &name)
{
    _empty->setVisible(!name);
    _picked->setVisible(name.has_value());
    if (auto *elided = qobject_cast<ElidedLabel *>(_name))
        elided->setFullText(name.value_or(QString()));
    else
        _name->setText(name.value_or(QString()));
    style::toggleClass(this, u"picked"_s, name.has_value());
}

QString VideoUploadTile::shownName() const
{
    // Asks for visibility relative to the tile, so the name is reported even while the tile itself
    // is not on screen.
    if (!_picked->isVisibleTo(this))
        return {};
    if (auto *elided = qobject_cast<ElidedLabel *>(_name))
        return elided->fullText();
    return _name->text();
}

void VideoUploadTile::tap()
{
    // Calling an empty std::function would throw, so a tile without a callback ignores taps.
    if (_onTap)
        _onTap();
}

void VideoUploadTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release inside the tile, so dragging off before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

ColourSwatch::ColourSwatch(QColor colour, qreal glowOpacity, QWidget *parent)
    : QAbstractButton(parent), _colour(colour), _glow(glowOpacity)
{
    setFixedSize(34, 34);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(colour.name());
}

void ColourSwatch::setSelected(bool selected)
{
    _selected = selected;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (_selected) {
        QColor glow = _colour;
        // A glow opacity of 0.5 gives an alpha of 0.3. The glow's radius of 17 fills the 34-pixel
        // square and shows as a 3-pixel ring around the dot of radius 14 drawn over it.
        glow.setAlphaF(float(_glow * 0.6));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 17, 17);
    }
    p.setPen(_selected ? QPen(c.primary, 2.5) : QPen(c.cardBorder, 1));
    p.setBrush(_colour);
    p.drawEllipse(centre, 14, 14);
    if (_selected) {
        // A black check would vanish on a black dot, so it turns white there.
        const QColor mark = _colour == Qt::black ? Qt::white : Qt::black;
        icons::paint(p, QRectF(centre - QPointF(8, 8), QSizeF(16, 16)), AppIcon::check, mark);
    }
}

ResultChip::ResultChip(AppIcon icon, const QString &text, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), _label(text), _onTap(std::move(onTap))
{
    setObjectName(u"resultChip"_s);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    style::setClass(this, u"surface radius-sm"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 14, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(icon, ColorRole::primary, 16, this));
    row->addWidget(media_widgets::label(text, u"label-md"_s, this, false));
}

void ResultChip::tap()
{
    if (_onTap)
        _onTap();
}

void ResultChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

namespace {

// The cast is unchecked: scrollingColumn must really return a QScrollArea.
QScrollArea *scrollOf(QWidget *content)
{
    return static_cast<QScrollArea *>(media_widgets::scrollingColumn(content));
}

QWidget *columnWidget(QVBoxLayout *&layout, const QMargins &margins)
{
    auto *w = new QWidget;
    layout = new QVBoxLayout(w);
    layout->setContentsMargins(margins);
    layout->setSpacing(16);
    return w;
}

} // namespace

AdaptiveToolLayout::AdaptiveToolLayout(QList<QWidget *> left, QList<QWidget *> right, int rightWidth,
                                       QList<QWidget *> desktopOnly, QWidget *parent)
    : QWidget(parent), _rightWidth(rightWidth)
{
    for (auto *w : left)
        _left.append(w);
    for (auto *w : right)
        _right.append(w);
    for (auto *w : desktopOnly)
        _desktopOnly.append(w);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QVBoxLayout *unused = nullptr;
    _leftColumn = columnWidget(unused, QMargins(28, 28, 28, 40));
    _rightColumn = columnWidget(unused, QMargins(8, 28, 28, 40));
    _leftScroll = scrollOf(_leftColumn);
    _rightScroll = scrollOf(_rightColumn);
    row->addWidget(_leftScroll, 1);
    row->addWidget(_rightScroll);
    // Gives the widgets a first arrangement from the current width; resizeEvent corrects it once
    // the real size is known.
    arrange(width() >= kDesktopWidth);
}

void AdaptiveToolLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool desktop = event->size().width() >= kDesktopWidth;
    // Rearranges only when the width changes sides of the threshold, so ordinary resizing does not
    // reparent anything.
    if (desktop != _desktop || !_arranged)
        arrange(desktop);
}

void AdaptiveToolLayout::arrange(bool desktop)
{
    _desktop = desktop;
    _arranged = true;
    auto *leftLayout = static_cast<QVBoxLayout *>(_leftColumn->layout());
    auto *rightLayout = static_cast<QVBoxLayout *>(_rightColumn->layout());
    // takeAt hands over the layout item, not the widget behind it, so deleting items clears the
    // old order and stretches while the widgets live on in their column.
    while (auto *item = leftLayout->takeAt(0))
        delete item;
    while (auto *item = rightLayout->takeAt(0))
        delete item;
    for (const auto &w : std::as_const(_left))
        if (w)
            leftLayout->addWidget(w);
    // In the narrow form the right-hand widgets continue below the left ones in the same column.
    QVBoxLayout *target = desktop ? rightLayout : leftLayout;
    // A widget that was never shown also reports isHidden, so the explicit show/hide flag is
    // tested with it: a fresh widget becomes visible, one the page hid does not.
    for (const auto &w : std::as_const(_right))
        if (w) {
            // Moving a widget hides it; one its page had hidden stays hidden.
            const bool hiddenByPage = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
            w->setParent(desktop ? _rightColumn : _leftColumn);
            target->addWidget(w);
            w->setVisible(!hiddenByPage);
        }
    // Runs after the loop above, so a widget that is also in the right-hand list ends up following
    // the desktop flag.
    for (const auto &w : std::as_const(_desktopOnly))
        if (w)
            w->setVisible(desktop);
    // The earlier stretches went with the deleted items; new ones keep the widgets packed at the
    // top.
    leftLayout->addStretch(1);
    rightLayout->addStretch(1);
    _rightScroll->setVisible(desktop);
    // The extra 36 is the right column's side margins, 8 plus 28, so a _rightWidth of 320 makes a
    // 356-pixel pane.
    _rightScroll->setFixedWidth(_rightWidth + 36);
    leftLayout->setContentsMargins(desktop ? QMargins(28, 28, 20, 40) : QMargins(20, 24, 20, 40));
}

// False means the link is not a web link, the launcher threw, or the launcher itself returned
// false.
bool openLink(const QString &link)
{
    const QUrl url(link);
    if (!web_link::isWebLink(url))
        return false;
    try {
        return engine::facility<engine::UrlLauncher>().launch(url);
    } catch (const std::exception &) {
        return false;
    }
}

QString decimalText(double value)
{
    // Uses the fewest digits that read back as the same double: 0.5 stays 0.5, 2 gains a decimal
    // and becomes 2.0, and 1e+20 keeps its exponent form untouched.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

} // namespace media_video
