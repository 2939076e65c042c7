#include "Workspace/Calendar/calendar_style.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Workspace/Calendar/calendar_logic.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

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

AppIcon platformIcon(const QString &id)
{
    if (id == u"linkedin") return AppIcon::briefcase;
    if (id == u"instagram") return AppIcon::camera;
    if (id == u"twitter") return AppIcon::hashTag;
    if (id == u"tiktok") return AppIcon::musicNote;
    if (id == u"youtube") return AppIcon::playScreen;
    if (id == u"reddit") return AppIcon::forum;
    return AppIcon::globe;
}

void paintChip(QPainter &p, const QRect &rect, const SocialPost &post, const QColor &status, const QFont &font)
{
    const AppColors c = calendar_style::colors();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color_math::withOpacity(status, 0.14));
    p.drawRoundedRect(rect, 4, 4);
    p.setBrush(status);
    p.drawRect(QRect(rect.left(), rect.top(), 3, rect.height()));
    icons::paint(p, QRectF(rect.left() + 6, rect.center().y() - 6, 12, 12), platformIcon(post.platform), status);
    p.setFont(font);
    p.setPen(c.textPrimary);
    const QRect textRect = rect.adjusted(22, 0, -4, 0);
    const QString text = post.text.trimmed().isEmpty() ? u"Untitled"_s : post.text.simplified();
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    p.restore();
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

} // namespace calendar_style
