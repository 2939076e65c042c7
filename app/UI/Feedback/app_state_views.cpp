#include "UI/Feedback/app_state_views.h"

#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shimmer.h"
#include "UI/icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The round badge of the error view: error colour at 10 % with the outlined error mark.
class ErrorBadge final : public QWidget {
public:
    ErrorBadge() { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Read on each paint, so a repaint after a theme change picks up the new colour.
        const QColor error = AppThemeContext::colors().error;
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(error, 0.10));
        p.drawEllipse(rect());
        // Centred in the 64 pixel badge: (64 - 28) / 2 = 18 on each side.
        icons::paint(p, QRectF(18, 18, 28, 28), AppIcon::errorOutline, error);
    }
};

} // namespace

AppLoadingView::AppLoadingView(const QString &message, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height equally, which centres the group
    // vertically.
    layout->addStretch();
    layout->addWidget(new ProgressSpinner(26, 2.4, ColorRole::primary), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    _message = new QLabel(message);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    style::addClass(_message, u"body-md text-secondary"_s);
    layout->addWidget(_message);
    layout->addStretch();
}

QString AppLoadingView::message() const { return _message->text(); }

// Delegates with the standard hint; hint() is static, so it can be called before the object is
// constructed.
AppErrorView::AppErrorView(const QString &message, QWidget *parent)
    : AppErrorView(message, hint(), parent)
{
}

AppErrorView::AppErrorView(const QString &message, const QString &hintText, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"appErrorView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch();
    layout->addWidget(new ErrorBadge, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    _message = new QLabel(message);
    _message->setTextFormat(Qt::PlainText);   // an error can quote what the user typed
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    style::addClass(_message, u"heading-sm text-primary"_s);
    layout->addWidget(_message);
    layout->addSpacing(6);
    auto *hintLabel = new QLabel(hintText);
    hintLabel->setAlignment(Qt::AlignCenter);
    hintLabel->setWordWrap(true);
    style::addClass(hintLabel, u"body-md text-tertiary"_s);
    layout->addWidget(hintLabel);
    layout->addStretch();
}

// Shown when the caller gives no hint of its own, so it has to suit any such failure.
QString AppErrorView::hint() { return u"Check your connection and try again — nothing was lost."_s; }

QString AppErrorView::message() const { return _message->text(); }

AppSkeleton::AppSkeleton(int width, int height, qreal borderRadius, QWidget *parent)
    : QWidget(parent), _radius(borderRadius)
{
    setFixedSize(width, height);
    // The corners outside the rounded shape are not painted, so what lies behind must show
    // through.
    setAttribute(Qt::WA_TranslucentBackground);
    ShimmerClock::instance().subscribe(this);
}

void AppSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPainterPath shape;
    // At most half the shorter side: a block of 200 by 12 with radius 10 gets min(10, 6) = 6,
    // which makes its ends full half circles.
    const qreal r = qMin(_radius, qMin<qreal>(width(), height()) / 2);
    shape.addRoundedRect(QRectF(rect()), r, r);
    shimmer::paint(p, shape, QRectF(rect()));
}
