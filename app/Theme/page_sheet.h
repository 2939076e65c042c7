#pragma once

class QWidget;

// A page's own sheet: the rules only its widgets use (a wing's classes, the tones its widgets
// carry), so that the application's sheet, which every widget of every screen is matched
// against when it is polished, holds none of them.
namespace page_sheet {

// The page carries `rules` (written with the theme's {tokens}; may be null) and the rules of each
// tone given to a widget on it, as its own sheet, written again on every theme switch.
void attach(QWidget *page, const char *rules);

// The widget's tone (style::setTone) reaches it: through the page it stands on, or once it is
// placed on one; a window shown on no page carries the tone's rules itself.
void noteTone(QWidget *widget);

} // namespace page_sheet
