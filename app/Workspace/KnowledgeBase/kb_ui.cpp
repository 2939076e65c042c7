/*
 * Builds the labels, icon buttons, badges and cards of the knowledge-base screens, so that they
 * share one look. The caller passes a parent, which then owns the widget, or places the widget in
 * a layout itself.
 */
#include "Workspace/KnowledgeBase/kb_ui.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/accent_ink.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kb_ui {

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    style::setClass(l, classes);
    // Titles and error texts come from the backend; plain text keeps any markup in them from being
    // rendered.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

QToolButton *iconButton(AppIcon icon, const QColor &color, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    // The button shows only an icon, so the tooltip doubles as the name a screen reader speaks.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    return button;
}

QLabel *badge(const QString &text, const QColor &color, QWidget *parent)
{
    // The outline sits inside the padding, as a style sheet's border would.
    return new AccentLabel(text, color,
                         {.fill = 0.12, .border = 0.30, .padding = QMargins(9, 4, 9, 4), .fontSize = 11, .fontWeight = 700},
                         parent);
}

QWidget *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    style::addClass(frame, u"card"_s);
    return frame;
}

} // namespace kb_ui
