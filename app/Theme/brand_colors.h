#pragma once

#include <QString>
#include <QStringList>

// Colours that are data rather than the theme's look: what a brand starts with, the swatches a
// brand colour is picked from and the colours a video prompt asks for. They are stored, shown and
// sent as "#RRGGBB" text, so they stay the same in either theme.
namespace brand_colors {

// A workspace's brand colour until one is chosen.
QString workspaceDefault();
// The motion studio's brand colour when the workspace has none; the hints' example too.
QString motionDefault();
const QStringList &swatches();
// The caption highlight a polished video prompt asks for, from and to.
QString captionAccentFrom();
QString captionAccentTo();

} // namespace brand_colors
