#include "Workspace/KnowledgeBase/kb_ui.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kb_ui {

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    style::setClass(l, classes);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

QLabel *coloured(const QString &text, const QString &classes, const QColor &color, QWidget *parent)
{
    auto *l = label(text, classes, parent);
    l->setStyleSheet(u"color: %1;"_s.arg(color.name(QColor::HexArgb)));
    return l;
}

QToolButton *iconButton(AppIcon icon, const QColor &color, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    return button;
}

QLabel *badge(const QString &text, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QColor fill = color;
    fill.setAlphaF(0.12);
    QColor border = color;
    border.setAlphaF(0.30);
    l->setStyleSheet(u"QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 8px; "
                     "font-size: 11px; font-weight: 700; }"_s
                         .arg(color.name(QColor::HexArgb), fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    return l;
}

QWidget *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    style::addClass(frame, u"card"_s);
    return frame;
}

} // namespace kb_ui
