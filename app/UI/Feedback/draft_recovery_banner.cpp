/*
 * Shows a one-line notice with a link and a close button, and passes both actions to callbacks
 * given by the owner. Link and button go through the same click methods that code can call
 * directly, so both routes behave alike. The banner neither hides nor deletes itself; that is left
 * to the callbacks.
 */
#include "UI/Feedback/draft_recovery_banner.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

DraftRecoveryBanner::DraftRecoveryBanner(QString ageText, std::function<void()> onClear,
                                         std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), _age(std::move(ageText)), _onClear(std::move(onClear)), _onDismiss(std::move(onDismiss))
{
    setObjectName(u"draftRecoveryBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(AppIcon::history, ColorRole::success, 18));
    _text = new QLabel;
    _text->setObjectName(u"draftRecoveryText"_s);
    style::setClass(_text, u"body-sm text-primary"_s);
    _text->setTextFormat(Qt::RichText);
    refreshText();
    // The link's colour is written into the text, so a theme change writes it again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, &DraftRecoveryBanner::refreshText);
    _text->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The address is not looked at, because the text holds a single link.
    connect(_text, &QLabel::linkActivated, this, [this] { clickClear(); });
    row->addWidget(_text, 1);
    _close = new QToolButton;
    _close->setObjectName(u"draftDismiss"_s);
    _close->setToolTip(u"Dismiss"_s);
    _close->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 16));
    _close->setIconSize(QSize(16, 16));
    connect(_close, &QToolButton::clicked, this, [this] { clickDismiss(); });
    row->addWidget(_close);
}

void DraftRecoveryBanner::refreshText()
{
    // The label renders rich text, so the age is escaped to keep its characters from acting as
    // markup. Both values are filled in by one arg call, so a "%2" inside the age would stay as it
    // is.
    _text->setText(u"<span style=\"font-weight:600\">Draft restored </span>from %1 · "
                   "<a href=\"clear\" style=\"color:%2; text-decoration:underline\">Clear Draft</a>"_s
                       .arg(_age.toHtmlEscaped(), colorFor(ColorRole::error).name()));
    // The border and fill use the theme's success colour too, so they are repainted along with the
    // new text.
    update();
}

void DraftRecoveryBanner::clickClear()
{
    // Calling an empty std::function throws, so a missing callback makes the click do nothing.
    if (_onClear)
        _onClear();
}

void DraftRecoveryBanner::clickDismiss()
{
    if (_onDismiss)
        _onDismiss();
}

void DraftRecoveryBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor success = colorFor(ColorRole::success);
    // Border and fill are the same colour at 35 % and 12 %, so the background shows through both.
    p.setPen(QPen(color_math::withOpacity(success, 0.35), 1));
    p.setBrush(color_math::withOpacity(success, 0.12));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
