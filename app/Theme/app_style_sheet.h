#pragma once

#include "Theme/app_colors.h"

#include <QString>
#include <QStringList>

// The one style sheet of the application, generated from a colour set and the type scale.
namespace app_style_sheet {

// Which rules a sheet holds: every screen's, or only those of the base and shared rules that can
// match a widget of the first screen (the introduction).
enum class Rules { all, firstScreen };

// The style sheet text; images (check marks, switch tracks, arrows) are written as PNG files
// into assetDir, which the sheet references.
QString build(const AppColors &colors, const QString &assetDir, Rules rules = Rules::all);
// A page's own sheet (page_sheet): the rules of the named tones, then `rules`, in these colours.
QString pageSheet(const AppColors &colors, const char *rules, const QStringList &tones);
// Whether the name is a tone: an accent's name or a theme colour's ("primary", "text2", …).
bool isTone(const QString &name);
// The folder of the images for these colours, without writing them.
QString assetFolder(const AppColors &colors);
// Writes the images that build() references for these colours; returns the folder.
QString writeAssets(const AppColors &colors);

} // namespace app_style_sheet
