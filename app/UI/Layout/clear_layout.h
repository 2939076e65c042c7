#pragma once

class QLayout;

namespace layout_utils {

// Empties a layout that a view rebuilds: its widgets are hidden at once (so finders and
// painting no longer see them) and deleted on the event loop, which makes it safe to call from a
// slot of one of them.
void clearLayout(QLayout *layout);

} // namespace layout_utils
