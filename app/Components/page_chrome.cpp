/*
 * Builds two ready-styled pieces of page frame from plain Qt widgets and theme icons. Each
 * function gives its widget the parent passed in and returns it, leaving the caller to place it in
 * a layout.
 */
#include "Components/page_chrome.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace page_chrome {

QWidget *backTitleBar(QWidget *page, const QString &title, const QString &objectName)
{
    auto *bar = new QWidget(page);
    if (!objectName.isEmpty())
        bar->setObjectName(objectName);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"backButton"_s);
    back->setAccessibleName(u"Back"_s);
    back->setIcon(icons::icon(AppIcon::chevronLeft, ColorRole::textPrimary));
    back->setCursor(Qt::PointingHandCursor);
    style::addClass(back, u"ghost"_s);
    // The page is the connection's context object, so the handler that captures it is disconnected
    // when the page is destroyed.
    QObject::connect(back, &QToolButton::clicked, page, [page] { animations::safePop(page); });
    row->addWidget(back);
    auto *heading = new QLabel(title, bar);
    // A title may hold any characters; plain text keeps markup in it from being rendered.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    style::addClass(heading, u"title-lg"_s);
    row->addWidget(heading, 1);
    // As wide as the back button, so the title sits in the middle of the bar.
    row->addSpacing(back->sizeHint().width());
    return bar;
}

QToolButton *ghostIconButton(AppIcon icon, const QString &tooltip, const QString &objectName, QWidget *parent,
                             const QString &classes)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    // An icon-only button has no text for a screen reader, so the tooltip doubles as its name.
    button->setAccessibleName(tooltip);
    button->setIcon(icons::icon(icon, ColorRole::textSecondary));
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"ghost"_s);
    style::addClass(button, classes);
    return button;
}

} // namespace page_chrome
