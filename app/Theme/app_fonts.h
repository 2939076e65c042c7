#pragma once

#include <QString>

enum class FontRole { body, display, mono, script };

// The bundled typefaces, loaded once at start. A face that cannot be loaded falls back to the
// system's sans (or monospace) family with one diagnostic line.
namespace AppFonts {

// Registers the bundled font files; safe to call more than once.
void load();
// The family to use for a role: the bundled one when it loaded, else the system fallback.
QString family(FontRole role);
// Whether the bundled family of the role was loaded.
bool isBundled(FontRole role);

} // namespace AppFonts
