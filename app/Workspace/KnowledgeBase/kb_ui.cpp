#include "Workspace/KnowledgeBase/kb_ui.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "animations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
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

PageFrame pageFrame(QWidget *page, const QString &name, const QString &title, bool centredTitle)
{
    page->setObjectName(name);
    style::addClass(page, u"page"_s);
    page->setAttribute(Qt::WA_StyledBackground);
    PageFrame frame;
    frame.column = new QVBoxLayout(page);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    auto *bar = new QWidget(page);
    bar->setFixedHeight(56);
    frame.bar = new QHBoxLayout(bar);
    frame.bar->setContentsMargins(8, 8, 12, 8);
    auto *back = iconButton(AppIcon::chevronLeft, AppThemeContext::colors(page).textPrimary, u"Back"_s, name + u"Back"_s, bar);
    QObject::connect(back, &QToolButton::clicked, page, [page] { animations::safePop(page); });
    frame.bar->addWidget(back);
    auto *heading = label(title, u"heading-sm"_s, bar);
    heading->setAlignment(centredTitle ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    frame.bar->addWidget(heading, 1);
    frame.column->addWidget(bar);
    return frame;
}

QWidget *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    style::addClass(frame, u"card"_s);
    return frame;
}

} // namespace kb_ui
