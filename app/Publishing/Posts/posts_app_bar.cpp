/*
 * Builds the bar of the post pages as a row: the back button, a title that takes the spare width,
 * and an action button or a gap in its place. The page is the bar's parent and also the context of
 * the back connection, so it must not be null and both end with it.
 */
#include "Publishing/Posts/posts_app_bar.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBarHeight = 56;
// Also the width of the gap that replaces a missing action, so the title stays balanced when the
// buttons change size.
constexpr int kButton = 40;

QToolButton *barButton(AppIcon icon, const QString &name, QWidget *bar)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, ColorRole::textPrimary));
    button->setAutoRaise(true);
    button->setFixedSize(kButton, kButton);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

namespace posts_ui {

QWidget *appBar(QWidget *page, const QString &title, std::optional<AppIcon> action, QToolButton **actionButton)
{
    auto *bar = new QWidget(page);
    bar->setObjectName(u"postsAppBar"_s);
    bar->setFixedHeight(kBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    QToolButton *back = barButton(AppIcon::chevronLeft, u"backButton"_s, bar);
    back->setAccessibleName(u"Back"_s);
    QObject::connect(back, &QToolButton::clicked, page, [page] { animations::safePop(page); });
    row->addWidget(back);
    auto *heading = new QLabel(title, bar);
    heading->setObjectName(u"pageTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    style::addClass(heading, u"title-md"_s);
    row->addWidget(heading, 1);
    // The button goes back to the caller unconnected. Without an action the out pointer is not
    // written, so a caller that reads it has to initialise it.
    if (action) {
        QToolButton *button = barButton(*action, u"barAction"_s, bar);
        row->addWidget(button);
        if (actionButton)
            *actionButton = button;
    } else {
        row->addSpacing(kButton);
    }
    return bar;
}

} // namespace posts_ui
