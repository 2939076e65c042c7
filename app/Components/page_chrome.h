#pragma once

#include "UI/icons.h"

class QString;
class QToolButton;
class QWidget;

// Small pieces of a page's frame that the workspace screens share.
namespace page_chrome {

// A 56-pixel bar: a back button that closes the page and the page's title centred across the bar.
QWidget *backTitleBar(QWidget *page, const QString &title, const QString &objectName = {});

// A 16-pixel icon in the secondary text colour on a ghost button, its tooltip also its accessible name.
// `classes` are added to "ghost" (for example "small").
QToolButton *ghostIconButton(AppIcon icon, const QString &tooltip, const QString &objectName, QWidget *parent,
                             const QString &classes = {});

} // namespace page_chrome
