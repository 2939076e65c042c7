#pragma once

#include <QString>

class QFont;

enum class FontRole { body, display, mono, script };

// The bundled typefaces. The faces of the first screen are loaded at start, the others when
// first asked for: registering a face empties every loaded font, so it is done only by the
// screen that shows it. A face that cannot be loaded falls back to the
// system's sans (or monospace) family with one diagnostic line.
namespace AppFonts {

// Registers the bundled files of the first screen's faces (body, display, mono); safe to call
// more than once.
void load();
// The family to use for a role: the bundled one when it loaded, else the system fallback.
// Registers the role's files first if they are not yet.
QString family(FontRole role);
// The family a role will use, without registering its files: for style rules, which are read
// only when a widget that uses them is laid out; that widget's screen calls family() first.
QString familyName(FontRole role);
// Whether the family of the role is there, bundled or installed on the system.
bool isBundled(FontRole role);
// The application's default font: the body family at 14 logical pixels, unhinted.
QFont baseFont();

} // namespace AppFonts
