#pragma once

class QAbstractScrollArea;

// The studio's scrolling: content springs back when pulled past its ends, stays scrollable
// when it fits, and can be dragged by touch, pen and (where nothing inside needs the drag) the
// mouse.
namespace AppScrollBehavior {

struct Options {
    bool mouseDrag = true;   // off for areas whose content drags itself (lists, editors)
};

void apply(QAbstractScrollArea *area, Options options);
inline void apply(QAbstractScrollArea *area) { apply(area, Options{}); }
// Applies the behaviour to every scroll area as it appears: plain scroll areas get mouse
// dragging too; text editors and item views keep the mouse for selection and drag and drop.
// A scroll area with the style class "no-drag-scroll" is left without mouse dragging.
void installEverywhere();

} // namespace AppScrollBehavior
