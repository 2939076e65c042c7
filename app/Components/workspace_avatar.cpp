/*
 * Draws a workspace's picture as a rounded square, either its logo or a tinted icon. The
 * constructor fixes size and colour and starts the logo load: a cached logo is there at once,
 * while a fetched one arrives later in a detached coroutine that removes the spinner and asks for
 * a repaint. Painting reads only the resulting state, and a null logo means the fallback.
 */
#include "Components/workspace_avatar.h"

#include "Models/workspace.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_colors.h"
#include "Theme/color_role.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor kFallbackWorkspaceColour(0x7C, 0x5C, 0xFC);
constexpr qreal kRadiusShare = 0.3;

} // namespace

WorkspaceAvatar::WorkspaceAvatar(const Workspace &workspace, int size, QWidget *parent)
    : QWidget(parent)
    , _colour(workspace_model::parseHexColor(workspace.brandColor).value_or(kFallbackWorkspaceColour))
    , _size(size)
{
    setFixedSize(size, size);
    if (workspace.logoUrl && !workspace.logoUrl->isEmpty())
        loadLogo(*workspace.logoUrl);
}

int WorkspaceAvatar::decodeSizeFor(int size)
{
    // The bounds apply after the factor: 38 gives 95, 20 gives 50 and so 64, 120 gives 300 and so
    // 256.
    return std::clamp(int(std::lround(size * 2.5)), 64, 256);
}

void WorkspaceAvatar::loadLogo(const QString &address)
{
    if (const auto cached = NetworkImageLoader::instance().cached(address)) {
        _logo = *cached;
        return;
    }
    _loading = true;
    const int diameter = std::max(6, int(std::lround(_size * 0.4)));
    _spinner = new ProgressSpinner(diameter, 2, ColorRole::primary, this);
    _spinner->setFixedColor(_colour);
    _spinner->setGeometry((_size - diameter) / 2, (_size - diameter) / 2, diameter, diameter);

    // The lambda captures nothing: its arguments are copied into the coroutine's frame, whereas
    // captures would die with the lambda object when this method returns.
    auto load = [](QPointer<WorkspaceAvatar> self, QString address) -> QCoro::Task<> {
        QPixmap logo;
        try {
            logo = co_await NetworkImageLoader::instance().load(address);
        } catch (const AppError &) {
            // A logo that cannot be fetched leaves the icon square.
        }
        // The avatar may be gone when the load ends, so no member is touched before this check.
        if (!self)
            co_return;
        self->_loading = false;
        delete self->_spinner;
        self->_spinner = nullptr;
        const int pixels = decodeSizeFor(self->_size);
        // The shorter side becomes the decode size and the longer one overflows: 200 by 100 at 95
        // pixels becomes 190 by 95.
        if (!logo.isNull())
            self->_logo = logo.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        self->update();
    };
    detached_task::runDetached(load(QPointer(this), address), u"WorkspaceAvatar.load"_s);
}

QPixmap WorkspaceAvatar::_fallbackIcon(const QColor &colour, qreal radius, int size, bool loading)
{
    // Twice the pixels at a ratio of 2, so the drawing below stays in logical units.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_math::withOpacity(colour, 0.15));
    painter.drawRoundedRect(QRectF(0, 0, size, size), radius, radius);
    // While loading, the spinner child stands where the icon would.
    if (!loading) {
        const qreal inner = size / 2.0;
        icons::paint(painter, QRectF((size - inner) / 2, (size - inner) / 2, inner, inner), AppIcon::business, colour);
    }
    return pixmap;
}

void WorkspaceAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal radius = _size * kRadiusShare;
    if (_logo.isNull()) {
        painter.drawPixmap(0, 0, _fallbackIcon(_colour, radius, _size, _loading));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, _size, _size), radius, radius);
    painter.setClipPath(clip);
    // Centre-crop the decoded logo into the square.
    const QSizeF source = _logo.deviceIndependentSize();
    // The larger ratio covers the square: a 190 by 95 logo on 38 scales by 0.4 to 76 by 38, and
    // its left edge at -19 centres the overflow.
    const qreal scale = std::max(_size / source.width(), _size / source.height());
    const QSizeF drawn = source * scale;
    painter.drawPixmap(QRectF((_size - drawn.width()) / 2, (_size - drawn.height()) / 2, drawn.width(), drawn.height()),
                       _logo, QRectF(QPointF(0, 0), _logo.size()));
}
