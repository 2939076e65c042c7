#include "Components/login_field.h"

#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/icon_view.h"
#include "UI/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

LoginField::LoginField(QString hint, QList<QWidget *> trailing, QWidget *parent) : QFrame(parent)
{
    setObjectName(u"loginField"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(AppIcon::edit, ColorRole::textTertiary, 20, this));
    _edit = new QLineEdit(this);
    style::addClass(_edit, u"bare"_s);
    _edit->setPlaceholderText(hint);
    _edit->setMaxLength(kMaxLength);
    _edit->setFont(AppTypography::bodyMdMedium().font());
    _edit->setMinimumHeight(48);
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1);
    for (auto *control : trailing)
        row->addWidget(control);
    eventFilter(_edit, nullptr);
}

bool LoginField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (!event || event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const auto colors = AppThemeContext::colors(this);
        const bool focused = event && event->type() == QEvent::FocusIn;
        setStyleSheet(u"QFrame#loginField { background: %1; border: %2; border-radius: 12px; }"_s
                          .arg(colors.surface.name(), focused ? u"1.5px solid %1"_s.arg(colors.primary.name())
                                                              : u"1px solid %1"_s.arg(colors.cardBorder.name())));
    }
    return event ? QFrame::eventFilter(watched, event) : false;
}
