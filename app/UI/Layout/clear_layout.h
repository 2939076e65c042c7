#pragma once

class QLayout;
class QWidget;

namespace layout_utils {

// Empties a layout that a view rebuilds: its widgets are hidden at once (so finders and
// painting no longer see them) and deleted on the event loop, which makes it safe to call from a
// slot of one of them.
void clearLayout(QLayout *layout);

// Takes one widget out of a view that rebuilds: hidden and unparented at once, deleted on the
// event loop.
void retire(QWidget *widget);

} // namespace layout_utils
