/*
 * Shows a linked picture that fills a rounded box, with a plain surface and an optional film icon
 * until there is one. setLink() clears the old picture and starts a load that runs on its own; the
 * result is stored only if the widget still exists and still wants that link, and paintEvent()
 * draws whatever is there.
 */
#include "Components/cover_picture.h"

#include "Services/Backend/network_image_loader.h"
#include "Theme/app_theme.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

CoverPicture::CoverPicture(bool filmIcon, int radius, QWidget *parent)
    : QWidget(parent), _filmIcon(filmIcon), _radius(radius)
{
    setObjectName(u"coverPicture"_s);
}

void CoverPicture::setLink(const QString &link)
{
    // The same link is skipped only once its picture is here, so setting it again after a failed
    // load tries anew.
    if (link == _link && (!_picture.isNull() || link.isEmpty()))
        return;
    _link = link;
    _picture = {};
    update();
    if (link.isEmpty())
        return;
    detached_task::runDetached(
        [](QPointer<CoverPicture> self, QString link) -> QCoro::Task<> {
            // The widget and link are parameters, not captures, because the lambda is gone before
            // the load resumes.
            QPixmap picture;
            try {
                picture = co_await NetworkImageLoader::instance().load(link);
            } catch (...) {
                co_return;   // the placeholder stays
            }
            // A newer link may have been set while this one loaded.
            if (self && self->_link == link) {
                self->_picture = picture;
                self->update();
            }
        }(this, link),
        u"CoverPicture.load"_s);
}

void CoverPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.setClipPath(clip);
    const AppColors colors = AppThemeContext::colors(this);
    if (_picture.isNull()) {
        painter.fillRect(rect(), colors.surface);
        if (_filmIcon) {
            // A third of the shorter side, at most 40: a 90 by 60 box gets 20.
            const int side = std::min(40, std::min(width(), height()) / 3);
            icons::paint(painter, QRectF(rect().center().x() - side / 2.0, rect().center().y() - side / 2.0, side, side),
                         AppIcon::video, colors.textTertiary);
        }
        return;
    }
    // Cover the box: scale until both sides fill it, then crop the middle.
    const QSizeF scaled = QSizeF(_picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // A 400 by 200 picture in a 100 by 100 box scales to 200 by 100 and starts at x = -50, losing
    // 50 on each side.
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter.drawPixmap(target, _picture, QRectF(_picture.rect()));
}
