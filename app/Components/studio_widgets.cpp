/*
 * Builds page parts and takes them down again. The card, banner and button builders return widgets
 * without a parent, so the caller must put each into a layout or under a widget that will own it.
 * Nothing is kept between calls: a press handler lives in its button's connection and goes with
 * the button. A screen that changes its content empties the old layout with clearLayout and then
 * adds newly built parts to it.
 */
#include "Components/studio_widgets.h"

#include "Components/long_form_common.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace studio_ui {

void closePage(QWidget *context)
{
    if (auto *navigator = PageNavigator::of(context); navigator && navigator->canPop())
        navigator->pop();
}

QVBoxLayout *scrollingBody(QWidget *page, QVBoxLayout *pageLayout, qreal maxWidth)
{
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(u"pageScroll"_s);
    // Lets the body follow the viewport's width. The horizontal bar is off, so content that cannot
    // shrink to that width would have no bar to reach it by.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(16);
    scroll->setWidget(new ResponsiveBody(column, maxWidth));
    pageLayout->addWidget(scroll, 1);
    return layout;
}

// Writes the inner layout through `layout` without a check, so the pointer must not be null.
// Content goes into that layout, while the returned frame is what the caller places.
QFrame *card(QVBoxLayout **layout, const QString &objectName, int spacing)
{
    auto *frame = new QFrame;
    if (!objectName.isEmpty())
        frame->setObjectName(objectName);
    style::setClass(frame, u"card"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(spacing);
    *layout = column;
    return frame;
}

QWidget *banner(AppIcon icon, const QString &title, const QString &line, ColorRole iconRole)
{
    auto *frame = new QFrame;
    style::setClass(frame, u"tinted"_s);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(new IconView(icon, iconRole, 28), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(long_form_ui::label(title, u"title-sm"_s));
    texts->addWidget(long_form_ui::label(line, u"body-sm"_s));
    row->addLayout(texts, 1);
    return frame;
}

QPushButton *textButton(AppIcon icon, const QString &text, std::function<void()> onPressed)
{
    auto *button = new QPushButton(text);
    button->setAccessibleName(text);
    style::setClass(button, u"text small"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(icon, ColorRole::primary));
    // The lambda drops the checked flag that clicked carries. onPressed must hold a function,
    // since calling an empty std::function throws.
    QObject::connect(button, &QPushButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

QToolButton *iconButton(AppIcon icon, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new QToolButton;
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(icon, ColorRole::textPrimary));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    QObject::connect(button, &QToolButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

void clearLayout(QLayout *layout)
{
    while (auto *item = layout->takeAt(0)) {
        if (auto *widget = item->widget()) {
            // Hidden before it loses its parent, because a widget without a parent counts as a
            // window of its own.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (auto *inner = item->layout()) {
            // Deleting a nested layout does not delete the widgets it manages, so they are taken
            // out first.
            clearLayout(inner);
        }
        // Frees the layout item, a spacer or the emptied inner layout; a widget is not owned by
        // its item and goes through deleteLater above.
        delete item;
    }
}

QLabel *heading(const QString &text)
{
    return long_form_ui::label(text, u"title-sm"_s);
}

} // namespace studio_ui
