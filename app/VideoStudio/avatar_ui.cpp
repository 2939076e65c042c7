/*
 * Shared pieces of the avatar screens: the page frame, labels and buttons, date and link helpers,
 * the pull gesture, layout clearing and the picture widget. The pull gesture is an event filter on
 * the scroll area's viewport that adds up wheel movement at the top and then calls the page back.
 * AvatarImage gets its picture from the loader's cache, a download or raw bytes, scales it once to
 * cover the decode size, and crops it to the shape while painting. A null picture means that the
 * placeholder is painted.
 */
#include "VideoStudio/avatar_ui.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/local_time.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace avatar_ui {

QString errorText(const std::exception_ptr &error)
{
    return error_text::sentence(error);
}

PageFrame *scaffold(QWidget *page, const QString &title, QWidget *body, qreal maxWidth, QWidget *trailing)
{
    // The page's object name is handed to the frame, so a page must set its name before it calls
    // scaffold.
    auto *frame = new PageFrame(page, page->objectName(), {.title = title, .maxWidth = maxWidth});
    frame->body()->addWidget(body);
    if (trailing)
        frame->addTitleAction(trailing);
    return frame;
}

QLabel *text(const QString &text, const QString &classes, QWidget *parent)
{
    return long_form_ui::label(text, classes, parent);
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"text"_s);
    return button;
}

QString shortDate(const QString &iso)
{
    return local_time::display(iso, u"d MMM yyyy", {});
}

bool openVideo(QWidget *screen, const std::optional<QString> &link)
{
    // Without a link nothing is opened and the result is false.
    return link && link_opener::openLink(screen, *link, link_opener::Kind::file);
}

namespace {

constexpr int kPullToRefresh = 240;   // wheel units pulled past the top that start a reload

class PullFilter final : public QObject {
public:
    // The scroll area is the parent, so the filter lives exactly as long as the _scroll pointer it
    // keeps.
    PullFilter(QScrollArea *scroll, std::function<void()> action, std::function<bool()> enabled)
        : QObject(scroll), _scroll(scroll), _action(std::move(action)), _enabled(std::move(enabled))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        auto *wheel = static_cast<QWheelEvent *>(event);
        auto *bar = _scroll->verticalScrollBar();
        // The enabled callback is asked last, only for an upward turn at the very top. Without a
        // callback the gesture is always on.
        if (bar->value() == bar->minimum() && wheel->angleDelta().y() > 0 && (!_enabled || _enabled())) {
            // A common mouse wheel sends 120 per notch, so two notches reach 240; the smaller
            // steps of a touchpad add up the same way.
            _pulled += wheel->angleDelta().y();
            if (_pulled >= kPullToRefresh) {
                // Cleared before the action runs, so the next reload needs a full pull again.
                _pulled = 0;
                _action();
            }
        } else {
            // One wheel event that goes down, comes away from the top or arrives while disabled
            // discards the sum: 120 up, then a notch down, and the full 240 is needed again.
            _pulled = 0;
        }
        // The event is passed on in every case, so normal scrolling is unaffected by the gesture.
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea *_scroll;
    std::function<void()> _action;
    std::function<bool()> _enabled;
    int _pulled = 0;
};

} // namespace

void onPullToRefresh(QWidget *page, std::function<void()> action, std::function<bool()> enabled)
{
    // On a page without such a scroll area nothing is installed and both callbacks are dropped.
    if (auto *scroll = scrollOf(page))
        scroll->viewport()->installEventFilter(new PullFilter(scroll, std::move(action), std::move(enabled)));
}

QScrollArea *scrollOf(QWidget *page)
{
    return page->findChild<QScrollArea *>(u"pageScroll"_s);
}

void clear(QLayout *layout)
{
    // takeAt gives the item to the caller, hence the delete at the end. An inner layout is its own
    // item, and deleting it would leave its widgets alive, so it is emptied first.
    while (auto *item = layout->takeAt(0)) {
        // Later, not now: the widget may be the one whose click is being handled.
        if (auto *widget = item->widget()) {
            // deleteLater waits for the event loop; hiding keeps the old widget from showing
            // beside its replacement until then.
            widget->hide();
            widget->deleteLater();
        }
        else if (auto *inner = item->layout())
            clear(inner);
        delete item;
    }
}

} // namespace avatar_ui

AvatarImage::AvatarImage(std::optional<QString> link, AppIcon placeholder, Shape shape, QSize decodeSize,
                         QWidget *parent)
    : QWidget(parent)
    , _placeholder(placeholder)
    , _shape(shape)
    , _decodeSize(decodeSize)
{
    // The load comes after the initializers because a cached picture is scaled to _decodeSize
    // right here.
    if (link && !link->isEmpty())
        load(*link);
}

void AvatarImage::load(const QString &link)
{
    if (const auto cached = NetworkImageLoader::instance().cached(link)) {
        // The picture covers the decode size and may exceed it on one side: 400 x 800 for a 200 x
        // 200 target becomes 200 x 400. The excess is cut off in paintEvent.
        _picture = cached->scaled(_decodeSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return;
    }
    QPointer self = this;
    // The lambda captures nothing and takes its values as parameters, because those are copied
    // into the coroutine's frame. Captures would be gone with the temporary lambda at the first
    // wait.
    detached_task::runDetached([](QPointer<AvatarImage> self, QString link) -> QCoro::Task<> {
        QPixmap picture;
        try {
            picture = co_await NetworkImageLoader::instance().load(link);
        } catch (const std::exception &) {
            co_return;   // the placeholder stays
        }
        // The widget can be deleted while the download runs, for example when a list is rebuilt.
        if (!self)
            co_return;
        self->_picture = picture.scaled(self->_decodeSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        self->update();
    }(self, link), u"AvatarImage::load"_s);
}

void AvatarImage::setBytes(const QByteArray &bytes)
{
    QPixmap picture;
    picture.loadFromData(bytes);
    // Bytes that can't be decoded clear the earlier picture too, which brings the placeholder
    // back.
    _picture = picture.isNull() ? QPixmap()
                                : picture.scaled(_decodeSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    update();
}

void AvatarImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    QPainterPath clip;
    const qreal radius = 12;
    switch (_shape) {
    case Shape::round: {
        // The largest centred circle: in an area of 200 x 260 it has a diameter of 200 and starts
        // 30 below the top.
        const qreal side = qMin(area.width(), area.height());
        clip.addEllipse(QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side));
        break;
    }
    case Shape::rounded:
        clip.addRoundedRect(area, radius, radius);
        break;
    case Shape::roundedTop:
        // The rounded box reaches 12 below the widget, so its lower corners lie outside; cutting
        // it back to the area leaves the bottom corners square.
        clip.addRoundedRect(area.adjusted(0, 0, 0, radius), radius, radius);
        clip = clip.intersected([&] { QPainterPath box; box.addRect(area); return box; }());
        break;
    }
    p.setClipPath(clip);
    const auto colors = AppThemeContext::colors(this);
    if (_picture.isNull()) {
        QColor fill = colors.accent;
        fill.setAlphaF(0.12);
        // The opaque theme surface goes under the 12% accent tint, so the tint does not mix with
        // whatever lies behind the widget.
        p.fillRect(area, colors.surface);
        p.fillRect(area, fill);
        if (_placeholderIcon) {
            const qreal side = qMin(area.width(), area.height()) * 0.42;
            icons::paint(p, QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side),
                         _placeholder, colors.textTertiary);
        }
        // The caption belongs to a picture, so the placeholder is painted without it.
        return;
    }
    const QSizeF source = _picture.deviceIndependentSize();
    // The larger ratio makes the picture fill the area without distortion. For a 200 x 400 picture
    // in 240 x 280 it is max(1.2, 0.7) = 1.2, so 240 x 480 is drawn and 100 is cut off at the top
    // and at the bottom.
    const qreal scale = qMax(area.width() / source.width(), area.height() / source.height());
    const QSizeF drawn = source * scale;
    p.drawPixmap(QRectF(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height()),
                 _picture, QRectF(QPointF(0, 0), _picture.size()));
    if (!_caption.isEmpty()) {
        // A fixed dark strip: the label must read on any photo, whatever the theme.
        const QRectF strip(area.left(), area.bottom() - 26, area.width(), 26);
        p.fillRect(strip, QColor(0, 0, 0, 140));
        p.setPen(Qt::white);
        p.drawText(strip, Qt::AlignCenter, _caption);
    }
}
