/*
 * Builds a framed single-line input whose frame, not the line edit, shows the focus. The edit's
 * focus events pass through eventFilter(), which switches the "focused" style class on the frame.
 */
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
    style::addClass(this, u"field-box"_s);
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
    // A null event stands for "not focused" and sets the initial look through the same path as
    // later changes.
    eventFilter(_edit, nullptr);
}

bool LoginField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (!event || event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        style::toggleClass(this, u"focused"_s, event && event->type() == QEvent::FocusIn);
    }
    // The event is passed on rather than consumed, so the edit still handles its own focus. The
    // null call must not reach the base class.
    return event ? QFrame::eventFilter(watched, event) : false;
}
