#pragma once

#include "Routes/page_registry.h"

#include <QString>

class QWidget;

namespace pages {

// Closes the page that holds the context and pushes the named page in its place on the same
// navigator, so going back from the new page returns to the one below. Nothing happens when
// the page is not registered or the context is in no navigator.
void replaceCurrent(QWidget *context, const QString &name, const PageArgs &args = PageArgs());

} // namespace pages
