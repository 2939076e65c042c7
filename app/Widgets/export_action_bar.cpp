/*
 * Shows a wrapping row of copy, download and share buttons for one generated result.
 * ExportActionBar holds the texts and gives each _ExportBtn a callback that passes them to
 * ExportService at the moment of the click. The buttons measure and paint themselves, so sizeHint
 * and paintEvent must agree on the same paddings and font.
 */
#include "Widgets/export_action_bar.h"

#include "Components/export_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// The first four values are used by both sizeHint and paintEvent, and changing them in one place
// alone would clip or shift the label.
constexpr int kIconSize = 14;
constexpr int kPadH = 12;
constexpr int kPadV = 8;
constexpr int kGap = 6;
constexpr int kSpacing = 8;

// Three finder squares and a few modules on a 14-unit grid.
void paintQrCode(QPainter &p, const QRectF &box, const QColor &color)
{
    // Scales the painter so that 14 units fill the box. Saving and restoring it keeps the scale,
    // pen and brush from reaching the label drawn afterwards.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 14.0, box.height() / 14.0);
    p.setPen(QPen(color, 1.2));
    p.setBrush(Qt::NoBrush);
    // Half of the 1.2 pen lies outside each square, so the outlines run from 0.6 - 0.6 = 0 to 13.4
    // + 0.6 = 14 and just touch the box edges.
    for (const QPointF &corner : {QPointF(0.6, 0.6), QPointF(8.4, 0.6), QPointF(0.6, 8.4)}) {
        p.drawRect(QRectF(corner, QSizeF(5, 5)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPointF &corner : {QPointF(2.1, 2.1), QPointF(9.9, 2.1), QPointF(2.1, 9.9)})
        p.drawRect(QRectF(corner, QSizeF(2, 2)));
    for (const QPointF &module : {QPointF(8.5, 8.5), QPointF(11.5, 8.5), QPointF(10, 10), QPointF(8.5, 11.5),
                                  QPointF(11.5, 11.5)})
        p.drawRect(QRectF(module, QSizeF(2, 2)));
    p.restore();
}
} // namespace

_ExportBtn::_ExportBtn(ColorRole color, ExportIcon icon, QString label, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), _color(color), _icon(icon)
{
    setText(label);
    setObjectName(u"exportButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        // Calling an empty std::function would throw, so a button without a callback does nothing.
        if (onTap)
            onTap();
    });
    // The colour role is resolved at each paint, so a repaint is enough to follow a theme change.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

QFont _ExportBtn::labelFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

// A label 30 pixels wide gives 2 * 12 + 14 + 6 + 30 = 74 in width. The height follows the taller
// of icon and text.
QSize _ExportBtn::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int width = kPadH * 2 + kIconSize + kGap + metrics.horizontalAdvance(text());
    const int height = kPadV * 2 + std::max(kIconSize, metrics.height());
    return QSize(width, height);
}

void _ExportBtn::paintEvent(QPaintEvent *)
{
    const QColor color = colorFor(_color);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_math::withOpacity(color, isDown() ? 0.5 : 0.3), 1));
    p.setBrush(color_math::withOpacity(color, isDown() ? 0.18 : 0.1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QRectF iconRect(kPadH, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (_icon == ExportIcon::qrCode)
        paintQrCode(p, iconRect, color);
    else
        icons::paint(p, iconRect, _icon == ExportIcon::copy ? AppIcon::copy : AppIcon::download, color);
    p.setPen(color);
    p.setFont(labelFont());
    // The text gets what sizeHint reserved for it: from a width of 74, 74 - 24 - 14 - 6 = 30
    // pixels remain.
    p.drawText(QRectF(kPadH + kIconSize + kGap, 0, width() - kPadH * 2 - kIconSize - kGap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

ExportActionBar::ExportActionBar(QString result, QString fileName, QString title, std::optional<QString> projectId,
                                 QWidget *parent)
    : QWidget(parent), _result(std::move(result)), _fileName(std::move(fileName)), _title(std::move(title)),
      _projectId(std::move(projectId))
{
    setObjectName(u"exportActionBar"_s);
    auto *flow = new FlowLayout(this, kSpacing, kSpacing);
    // The callbacks read the members through this guarded pointer when clicked, so they hold no
    // copies of the texts.
    QPointer<ExportActionBar> self(this);
    flow->addWidget(new _ExportBtn(ColorRole::primary, ExportIcon::copy, u"Copy"_s, [self] {
        if (self)
            ExportService::copyText(self, self->_result);
    }));
    flow->addWidget(new _ExportBtn(ColorRole::info, ExportIcon::download, u"Download"_s, [self] {
        if (self)
            ExportService::downloadText(self, self->_fileName, self->_result);
    }));
    // The share service opens the public preview for a project and copies otherwise.
    flow->addWidget(new _ExportBtn(ColorRole::secondary, ExportIcon::qrCode, u"Share"_s, [self] {
        if (self)
            ExportService::shareText(self, self->_title, self->_result, self->_projectId);
    }));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapping makes the height depend on the width, and a parent layout asks for that only if the
    // policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Looks among the child buttons for an exact, case-sensitive label such as "Copy", and gives null
// if none has it.
_ExportBtn *ExportActionBar::button(const QString &label) const
{
    for (auto *button : findChildren<_ExportBtn *>()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}
