#pragma once

#include <QString>

enum class FontRole { body, display, mono, script };

// The bundled typefaces. The faces of the first screen are loaded at start, the others once
// it is painted or when first asked for. A face that cannot be loaded falls back to the
// system's sans (or monospace) family with one diagnostic line.
namespace AppFonts {

// Registers the bundled files of the first screen's faces (body, display); safe to call more
// than once.
void load();
// Registers the files of the remaining faces (mono, script); safe to call more than once.
void loadRest();
// The family to use for a role: the bundled one when it loaded, else the system fallback.
// Registers the role's files first if they are not yet.
QString family(FontRole role);
// The family a role will use, without registering its files: for style rules, which are read
// only when a widget that uses them is laid out.
QString familyName(FontRole role);
// Whether the family of the role is there, bundled or installed on the system.
bool isBundled(FontRole role);

} // namespace AppFonts
