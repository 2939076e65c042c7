/*
 * Turns an icon's identifier and a colour into painted output: onto a painter, into a pixmap, or
 * as a QIcon. Each icon is a fragment of SVG; svgDocument writes the colour into it and wraps it
 * in a root element, and rendererFor parses the result once per thread, icon and opaque colour.
 * Transparency stays out of the SVG and is applied as painter opacity in icons::paint, which the
 * pixmap and engine paths also go through. Finished pixmaps are kept in QPixmapCache. An icon made
 * from a colour is fixed, while one made from a role looks its colour up again when painted.
 */
#include "UI/icons.h"

#include "Theme/app_colors.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Line icons on a 24-unit grid: strokes in the icon's colour ("currentColor"); badges are
// filled shapes with a white mark on top.
const char *svgBody(AppIcon icon)
{
    // There is no default label, so a compiler that checks switches over enums can point out an
    // enumerator that has no drawing yet.
    switch (icon) {
    // Lower-case path letters are steps from the current point, upper-case ones are grid
    // positions: from 5,12.5 the step l4.5 4.5 reaches 9.5,17, and L19 7.5 goes to that very
    // point.
    case AppIcon::check: return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case AppIcon::close: return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    case AppIcon::checkCircle:
        // The disc switches its stroke off, since the inherited 2-unit line would grow its radius
        // from 10 to 11. The mark's white is written out, so replacing currentColor leaves it
        // alone, and it comes second because later elements paint over earlier ones.
        return R"(<circle cx="12" cy="12" r="10" fill="currentColor" stroke="none"/><path d="M7.5 12.3l3 3 6-6.3" stroke="#FFFFFF"/>)";
    case AppIcon::errorCircle:
        // The stem ends at 13 and its round cap reaches 14; the dot, without a stroke, starts at
        // 16.6 - 1.3 = 15.3, so a gap stays between them.
        return R"(<circle cx="12" cy="12" r="10" fill="currentColor" stroke="none"/><path d="M12 7v6" stroke="#FFFFFF"/><circle cx="12" cy="16.6" r="1.3" fill="#FFFFFF" stroke="none"/>)";
    case AppIcon::infoCircle:
        return R"(<circle cx="12" cy="12" r="10" fill="currentColor" stroke="none"/><path d="M12 11v6" stroke="#FFFFFF"/><circle cx="12" cy="7.6" r="1.3" fill="#FFFFFF" stroke="none"/>)";
    case AppIcon::warning:
        // The thin outline in the fill's own colour rounds the triangle's corners and adds half a
        // unit all round.
        return R"(<path d="M10.3 3.9a2 2 0 0 1 3.4 0l8 13.6A2 2 0 0 1 20 20.5H4a2 2 0 0 1-1.7-3l8-13.6z" fill="currentColor" stroke="currentColor" stroke-width="1"/><path d="M12 9v4.5" stroke="#FFFFFF"/><circle cx="12" cy="17" r="1.2" fill="#FFFFFF" stroke="none"/>)";
    case AppIcon::errorOutline:
        // Here the dot keeps the inherited stroke, which adds one unit to its radius: 0.6 is drawn
        // as 1.6. The same holds for the other small filled circles that do not set stroke to
        // none.
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5"/><circle cx="12" cy="16.3" r="0.6" fill="currentColor"/>)";
    case AppIcon::infoOutline:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5"/><circle cx="12" cy="7.8" r="0.6" fill="currentColor"/>)";
    case AppIcon::lightbulb:
        return R"(<path d="M9 18h6M10 21h4"/><path d="M12 3a6 6 0 0 0-3.6 10.8c.7.6 1.1 1.3 1.1 2.2V16h5v-.1c0-.9.4-1.6 1.1-2.2A6 6 0 0 0 12 3z"/>)";
    case AppIcon::visibility:
        return R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>)";
    case AppIcon::visibilityOff:
        // The eye is drawn as separate arcs with gaps, because the slash from 3.5,3.5 to 20.5,20.5
        // is a plain line and cannot erase anything beneath it.
        return R"(<path d="M9.9 5.7A9 9 0 0 1 12 5.5c6 0 9.5 6.5 9.5 6.5a16 16 0 0 1-2.6 3.4M6.4 7.1A15.6 15.6 0 0 0 2.5 12S6 18.5 12 18.5a9 9 0 0 0 4.6-1.2"/><path d="M9.9 9.9a3 3 0 0 0 4.2 4.2"/><path d="M3.5 3.5l17 17"/>)";
    case AppIcon::refresh:
        // The arc's tail ends at 19.5,9, the same point as the corner of the arrowhead, so the two
        // paths have to be moved together.
        return R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3L19.5 9"/><path d="M19.5 4.5V9H15"/>)";
    case AppIcon::copy:
        // Shapes are unfilled and hide nothing, so the sheet behind is an open path: it starts on
        // the front sheet's top edge at y 8.5 and stops at its left edge at x 8.5.
        return R"(<rect x="8.5" y="8.5" width="12" height="12" rx="2.5"/><path d="M15.5 8.5V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v7.5a2 2 0 0 0 2 2h2.5"/>)";
    case AppIcon::globe:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/><path d="M12 3c2.5 2.5 3.8 5.5 3.8 9s-1.3 6.5-3.8 9c-2.5-2.5-3.8-5.5-3.8-9S9.5 5.5 12 3z"/>)";
    case AppIcon::briefcase:
        return R"(<rect x="3" y="7" width="18" height="13" rx="2.5"/><path d="M8.5 7V5.5A1.5 1.5 0 0 1 10 4h4a1.5 1.5 0 0 1 1.5 1.5V7"/><path d="M3 12.5h18"/>)";
    case AppIcon::camera:
        return R"(<path d="M4.5 7.5h2.8l1.6-2.5h6.2l1.6 2.5h2.8a1.5 1.5 0 0 1 1.5 1.5v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5V9a1.5 1.5 0 0 1 1.5-1.5z"/><circle cx="12" cy="13.5" r="3.5"/>)";
    case AppIcon::playScreen:
        return R"(<rect x="2.5" y="5" width="19" height="14" rx="4"/><path d="M10.2 9.3v5.4l4.6-2.7z" fill="currentColor"/>)";
    case AppIcon::hashTag:
        return R"(<path d="M5 9h15M4 15h15M10.5 3.5 8.5 20.5M15.5 3.5l-2 17"/>)";
    case AppIcon::forum:
        return R"(<path d="M4.5 4h9.5A1.5 1.5 0 0 1 15.5 5.5v6.5a1.5 1.5 0 0 1-1.5 1.5H8.5L5 16.5v-3H4.5A1.5 1.5 0 0 1 3 12V5.5A1.5 1.5 0 0 1 4.5 4z"/><path d="M18.5 8.5h1A1.5 1.5 0 0 1 21 10v6.5a1.5 1.5 0 0 1-1.5 1.5H19v3l-3.5-3H11a1.5 1.5 0 0 1-1.5-1.5v-.5"/>)";
    case AppIcon::musicNote:
        return R"(<path d="M9 17.5V5.5l11-2v12"/><circle cx="6.5" cy="17.5" r="2.5"/><circle cx="17.5" cy="15.5" r="2.5"/>)";
    case AppIcon::thumbUp:
        return R"(<path d="M7.5 10.5v10"/><path d="M7.5 10.5l3.6-6.8a1.9 1.9 0 0 1 3.5 1.3l-.8 4h5.1a2 2 0 0 1 2 2.3l-1.2 7.2a2 2 0 0 1-2 1.7H7.5"/><path d="M3 10.5h4.5v10H3z"/>)";
    case AppIcon::verified:
        // The outline alternates between eight tips 10 units from the centre and eight notches at
        // about 8.3. Its stroke adds 0.6, which keeps the tips at 10.6, inside the 12 units
        // available.
        return R"(<path d="M12 2 L15.18 4.33 L19.07 4.93 L19.67 8.82 L22 12 L19.67 15.18 L19.07 19.07 L15.18 19.67 L12 22 L8.82 19.67 L4.93 19.07 L4.33 15.18 L2 12 L4.33 8.82 L4.93 4.93 L8.82 4.33Z" fill="currentColor" stroke="currentColor" stroke-width="1.2"/><path d="M8 12.2l2.7 2.7 5.3-5.4" stroke="#FFFFFF"/>)";
    // Left and right mirror each other about x = 12: 14.5 and 8 here become 9.5 and 16 in the next
    // one.
    case AppIcon::chevronLeft: return R"(<path d="M14.5 5.5L8 12l6.5 6.5"/>)";
    case AppIcon::chevronRight: return R"(<path d="M9.5 5.5L16 12l-6.5 6.5"/>)";
    case AppIcon::chevronDown: return R"(<path d="M6 9.5l6 6 6-6"/>)";
    case AppIcon::chevronUp: return R"(<path d="M6 14.5l6-6 6 6"/>)";
    case AppIcon::sparkles:
        // Both stars are filled and also stroked, with thinner lines than the inherited 2, which
        // would fatten the narrow points.
        return R"(<path d="M11 3.5l1.7 4.8 4.8 1.7-4.8 1.7L11 16.5l-1.7-4.8L4.5 10l4.8-1.7z" fill="currentColor" stroke-width="1.2"/><path d="M18 14.5l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z" fill="currentColor" stroke-width="1"/>)";
    case AppIcon::build:
        return R"(<path d="M14.5 4.2a4.8 4.8 0 0 0-4.1 6.5l-6.2 6.2a2 2 0 0 0 2.9 2.9l6.2-6.2a4.8 4.8 0 0 0 6.5-4.1l-2.9 2.9-2.8-.5-.5-2.8z"/>)";
    case AppIcon::diagnostics: return R"(<path d="M3 12.5h4l2.5-6 4 11 2.5-5H21"/>)";
    case AppIcon::search: return R"(<circle cx="11" cy="11" r="6.5"/><path d="M20 20l-4.2-4.2"/>)";
    case AppIcon::settings:
        // Eight teeth of four points each: the outer points lie 9.5 units from the centre and the
        // inner ones 7.3. With half of the 1.6 stroke the gear reaches 10.3, within the box.
        return R"(<path d="M21.45 12.93 L21.09 14.76 L18.44 15.44 L17.64 16.63 L18.03 19.34 L16.48 20.38 L14.12 18.99 L12.72 19.26 L11.07 21.45 L9.24 21.09 L8.56 18.44 L7.37 17.64 L4.66 18.03 L3.62 16.48 L5.01 14.12 L4.74 12.72 L2.55 11.07 L2.91 9.24 L5.56 8.56 L6.36 7.37 L5.97 4.66 L7.52 3.62 L9.88 5.01 L11.28 4.74 L12.93 2.55 L14.76 2.91 L15.44 5.56 L16.63 6.36 L19.34 5.97 L20.38 7.52 L18.99 9.88 L19.26 11.28Z" stroke-width="1.6"/><circle cx="12" cy="12" r="3"/>)";
    case AppIcon::plus: return R"(<path d="M12 5v14M5 12h14"/>)";
    case AppIcon::mic:
        return R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21"/>)";
    case AppIcon::history:
        // The arrowhead's corner, 4 + 4.5 = 8.5 down at x 3.8, is also where the arc's tail ends.
        return R"(<path d="M3.8 12a8.2 8.2 0 1 0 2.4-5.8L3.8 8.5"/><path d="M3.8 4v4.5h4.5"/><path d="M12 7.5V12l3 2"/>)";
    case AppIcon::magicWand:
        return R"(<path d="M4 20L15 9"/><path d="M13.5 7.5l3 3"/><path d="M17.5 3v3M16 4.5h3M20.5 9v2.5M19.25 10.25h2.5M10 3.5v2M9 4.5h2"/>)";
    case AppIcon::home:
        return R"(<path d="M3.5 10.5L12 3.5l8.5 7V19a1.5 1.5 0 0 1-1.5 1.5h-4v-6h-6v6H5A1.5 1.5 0 0 1 3.5 19z"/>)";
    case AppIcon::folder:
        return R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)";
    case AppIcon::business:
        return R"(<path d="M4 20.5V5a1.5 1.5 0 0 1 1.5-1.5h7A1.5 1.5 0 0 1 14 5v15.5M14 9.5h4.5A1.5 1.5 0 0 1 20 11v9.5M2.5 20.5h19M7.5 7.5h3M7.5 11h3M7.5 14.5h3M17 13.5v.5M17 17v.5"/>)";
    case AppIcon::calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
    case AppIcon::explore:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M15.5 8.5l-2 5-5 2 2-5z" fill="currentColor"/>)";
    case AppIcon::trash:
        return R"(<path d="M4 6.5h16M9.5 6.5V4.5h5v2M6 6.5l1 13a1.5 1.5 0 0 0 1.5 1.5h7a1.5 1.5 0 0 0 1.5-1.5l1-13M10 10.5v6M14 10.5v6"/>)";
    case AppIcon::edit:
        return R"(<path d="M4 20h4L19 9a2.8 2.8 0 0 0-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>)";
    case AppIcon::download: return R"(<path d="M12 4v11M7 10.5l5 5 5-5M4.5 20h15"/>)";
    case AppIcon::upload: return R"(<path d="M12 15.5v-11M7 9l5-5 5 5M4.5 20h15"/>)";
    case AppIcon::link:
        return R"(<path d="M10 14a4.5 4.5 0 0 0 6.4 0l3-3a4.5 4.5 0 0 0-6.4-6.4l-1 1"/><path d="M14 10a4.5 4.5 0 0 0-6.4 0l-3 3a4.5 4.5 0 0 0 6.4 6.4l1-1"/>)";
    case AppIcon::linkOff:
        // The two halves of the chain stop short of each other, leaving the middle to the slash
        // from 4,4 to 20,20.
        return R"(<path d="M13.5 5.6l1-1a4.5 4.5 0 0 1 6.4 6.4l-3 3M10.5 18.4l-1 1a4.5 4.5 0 0 1-6.4-6.4l3-3"/><path d="M4 4l16 16"/>)";
    case AppIcon::cloudOff:
        return R"(<path d="M8.8 6.1A6 6 0 0 1 17.4 9.6a4.5 4.5 0 0 1 3 7.4M15.5 18.5H6.5a4 4 0 0 1-.9-7.9 6 6 0 0 1 .4-1.4"/><path d="M3.5 3.5l17 17"/>)";
    case AppIcon::image:
        return R"(<rect x="3.5" y="3.5" width="17" height="17" rx="3"/><circle cx="9" cy="9" r="1.8"/><path d="M20.5 15.5l-5-5-10 10"/>)";
    case AppIcon::video:
        return R"(<rect x="2.5" y="6" width="13.5" height="12" rx="2.5"/><path d="M16 10.5l5.5-3.2v9.4L16 13.5"/>)";
    case AppIcon::send: return R"(<path d="M21 3L10.5 13.5M21 3l-6.5 18-4-7.5-7.5-4z"/>)";
    case AppIcon::star:
        return R"(<path d="M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z"/>)";
    case AppIcon::heart:
        return R"(<path d="M12 20s-7.5-4.6-9-9.2C2 7.6 4.1 4.5 7.3 4.5c2 0 3.5 1.1 4.7 2.8 1.2-1.7 2.7-2.8 4.7-2.8 3.2 0 5.3 3.1 4.3 6.3-1.5 4.6-9 9.2-9 9.2z"/>)";
    case AppIcon::moreHorizontal:
        // With the stroke each dot has a radius of 2.4; centres 6.5 apart leave 1.7 units between
        // neighbours.
        return R"(<circle cx="5.5" cy="12" r="1.4" fill="currentColor"/><circle cx="12" cy="12" r="1.4" fill="currentColor"/><circle cx="18.5" cy="12" r="1.4" fill="currentColor"/>)";
    case AppIcon::logout:
        return R"(<path d="M9.5 20.5H5.5A1.5 1.5 0 0 1 4 19V5a1.5 1.5 0 0 1 1.5-1.5h4M16 16.5l4.5-4.5L16 7.5M20.5 12H9.5"/>)";
    case AppIcon::lock:
        return R"(<rect x="4.5" y="10.5" width="15" height="10" rx="2.5"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/><path d="M12 14.5v2"/>)";
    case AppIcon::user:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)";
    case AppIcon::trendingUp: return R"(<path d="M3 17.5l6-6 4 4 8-8"/><path d="M15 7.5h6v6"/>)";
    case AppIcon::radar:
        // The inner ring covers three quarters of a circle and leaves the upper right open, where
        // the line from the centre runs out to the outer ring: 6.4 across and 6.4 up is about 9
        // units.
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5a4.5 4.5 0 1 0 4.5 4.5"/><path d="M12 12l6.4-6.4"/><circle cx="12" cy="12" r="1.2" fill="currentColor"/>)";
    case AppIcon::pdfFile:
        // The letters are only 4 units high, so they have a stroke of 1.3; at the inherited 2
        // their openings would nearly fill in. The sheet and its folded corner are the same paths
        // as in uploadFile and videoFile, so a change to one belongs in all three.
        return R"(<path d="M14 3H6.5A1.5 1.5 0 0 0 5 4.5v15A1.5 1.5 0 0 0 6.5 21h11a1.5 1.5 0 0 0 1.5-1.5V8z"/><path d="M14 3v5h5"/><path d="M8 17.5v-4h1.3a1.2 1.2 0 0 1 0 2.4H8M12 17.5v-4h.8a2 2 0 0 1 0 4zM16.5 13.5H15v4M15 15.5h1.3" stroke-width="1.3"/>)";
    case AppIcon::swapVertical: return R"(<path d="M8 20V5M4 8.5L8 4.5l4 4M16 4v15M12 15.5l4 4 4-4"/>)";
    case AppIcon::list:
        return R"(<path d="M9 6.5h11M9 12h11M9 17.5h11"/><circle cx="4.5" cy="6.5" r="0.9" fill="currentColor"/><circle cx="4.5" cy="12" r="0.9" fill="currentColor"/><circle cx="4.5" cy="17.5" r="0.9" fill="currentColor"/>)";
    case AppIcon::addCircle: return R"(<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>)";
    case AppIcon::uploadFile:
        return R"(<path d="M14 3H6.5A1.5 1.5 0 0 0 5 4.5v15A1.5 1.5 0 0 0 6.5 21h11a1.5 1.5 0 0 0 1.5-1.5V8z"/><path d="M14 3v5h5"/><path d="M12 17.5v-6M9.5 14l2.5-2.5 2.5 2.5"/>)";
    case AppIcon::editNote:
        return R"(<path d="M4 6.5h10M4 11h10M4 15.5h5"/><path d="M13 20h2.5l6-6a1.8 1.8 0 0 0-2.5-2.5l-6 6z"/>)";
    case AppIcon::notes: return R"(<path d="M4 6.5h16M4 11h16M4 15.5h16M4 20h10"/>)";
    case AppIcon::article:
        return R"(<rect x="4.5" y="3" width="15" height="18" rx="2"/><path d="M8 8h8M8 12h8M8 16h5"/>)";
    case AppIcon::calculator:
        return R"(<rect x="5" y="2.5" width="14" height="19" rx="2.5"/><path d="M8 6.5h8v3H8z"/><circle cx="8.8" cy="13.5" r="0.8" fill="currentColor"/><circle cx="12" cy="13.5" r="0.8" fill="currentColor"/><circle cx="15.2" cy="13.5" r="0.8" fill="currentColor"/><circle cx="8.8" cy="17.5" r="0.8" fill="currentColor"/><circle cx="12" cy="17.5" r="0.8" fill="currentColor"/><circle cx="15.2" cy="17.5" r="0.8" fill="currentColor"/>)";
    // The arc and arrowhead are those of refresh mirrored about x = 12 (19.5 becomes 4.5, 17.3
    // becomes 6.7), with clock hands added.
    case AppIcon::restore: return R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4.5 9"/><path d="M4.5 4.5V9H9"/><path d="M12 8v4.5l3 2"/>)";
    case AppIcon::atSign:
        return R"(<circle cx="12" cy="12" r="3.8"/><path d="M15.8 8.5v5.3a2.6 2.6 0 0 0 5.2 0V12a9 9 0 1 0-3.6 7.2"/>)";
    case AppIcon::playCircle: return R"(<circle cx="12" cy="12" r="9"/><path d="M10 8.5l5.5 3.5-5.5 3.5z"/>)";
    case AppIcon::tableChart:
        return R"(<rect x="3.5" y="4" width="17" height="16" rx="2"/><path d="M3.5 9h17M3.5 14.5h17M9.5 9v11"/>)";
    case AppIcon::grid:
        return R"(<rect x="3.5" y="3.5" width="7" height="7" rx="1.5"/><rect x="13.5" y="3.5" width="7" height="7" rx="1.5"/><rect x="3.5" y="13.5" width="7" height="7" rx="1.5"/><rect x="13.5" y="13.5" width="7" height="7" rx="1.5"/>)";
    case AppIcon::palette:
        return R"(<path d="M12 3a9 9 0 0 0 0 18c1.4 0 2-1 2-2 0-1.5-1.2-1.8-1.2-3 0-1 .8-1.8 1.8-1.8H17a4 4 0 0 0 4-4C21 6.4 17 3 12 3z"/><circle cx="7.5" cy="11.5" r="1.1" fill="currentColor"/><circle cx="10" cy="7.3" r="1.1" fill="currentColor"/><circle cx="15" cy="7.5" r="1.1" fill="currentColor"/>)";
    case AppIcon::inventory:
        return R"(<path d="M3.5 4h17v4.5h-17z"/><path d="M5 8.5v10A1.5 1.5 0 0 0 6.5 20h11a1.5 1.5 0 0 0 1.5-1.5v-10"/><path d="M10 12.5h4"/>)";
    case AppIcon::helpCircle:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.6 2.2c-.7.4-1.1.9-1.1 1.7v.6"/><circle cx="12" cy="17" r="0.6" fill="currentColor"/>)";
    case AppIcon::openInNew:
        return R"(<path d="M19 13.5V18a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h4.5"/><path d="M14 4h6v6M20 4l-9 9"/>)";
    case AppIcon::moreVertical:
        // The dots of moreHorizontal turned upright, with the same spacing and size.
        return R"(<circle cx="12" cy="5.5" r="1.4" fill="currentColor"/><circle cx="12" cy="12" r="1.4" fill="currentColor"/><circle cx="12" cy="18.5" r="1.4" fill="currentColor"/>)";
    case AppIcon::clock: return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)";
    case AppIcon::viewMonth:
        return R"(<rect x="3.5" y="4" width="17" height="16" rx="2.5"/><path d="M3.5 9.5h17M3.5 14.8h17M9.2 9.5V20M14.8 9.5V20"/>)";
    case AppIcon::viewWeek: return R"(<rect x="3.5" y="4" width="17" height="16" rx="2.5"/><path d="M9.2 4v16M14.8 4v16"/>)";
    case AppIcon::viewDay: return R"(<rect x="3.5" y="4" width="17" height="6.5" rx="2"/><rect x="3.5" y="13.5" width="17" height="6.5" rx="2"/>)";
    case AppIcon::viewAgenda:
        return R"(<path d="M9 6h11.5M9 12h11.5M9 18h11.5"/><circle cx="4.5" cy="6" r="1.2" fill="currentColor"/><circle cx="4.5" cy="12" r="1.2" fill="currentColor"/><circle cx="4.5" cy="18" r="1.2" fill="currentColor"/>)";
    case AppIcon::flash: return R"(<path d="M13.5 2.5L5 13.5h6.5l-1 8 8.5-11h-6.5z"/>)";
    case AppIcon::layers:
        return R"(<path d="M12 3l9 4.8-9 4.8-9-4.8z"/><path d="M3 12l9 4.8 9-4.8M3 16.2l9 4.8 9-4.8"/>)";
    case AppIcon::viewCarousel: return R"(<rect x="7" y="4.5" width="10" height="15" rx="2"/><path d="M3 7.5v9M21 7.5v9"/>)";
    case AppIcon::storefront:
        // The awning's lower edge is three half circles of radius 3, each stepping 6 units left:
        // 21, 15, 9, 3.
        return R"(<path d="M4.5 11v8.5A1.5 1.5 0 0 0 6 21h12a1.5 1.5 0 0 0 1.5-1.5V11"/><path d="M3 9l1.8-5h14.4L21 9a3 3 0 0 1-6 0 3 3 0 0 1-6 0 3 3 0 0 1-6 0z"/><path d="M9.5 21v-5h5v5"/>)";
    case AppIcon::bookmark:
        return R"(<path d="M7 3.5h10A1.5 1.5 0 0 1 18.5 5v15.5L12 16.5l-6.5 4V5A1.5 1.5 0 0 1 7 3.5z"/>)";
    case AppIcon::contentPaste:
        return R"(<path d="M9 4.5H6.5A1.5 1.5 0 0 0 5 6v13.5A1.5 1.5 0 0 0 6.5 21h11a1.5 1.5 0 0 0 1.5-1.5V6a1.5 1.5 0 0 0-1.5-1.5H15"/><rect x="9" y="2.5" width="6" height="4" rx="1"/>)";
    case AppIcon::closedCaption:
        return R"(<rect x="2.5" y="5" width="19" height="14" rx="3"/><path d="M10.8 10.2a2.4 2.4 0 1 0 0 3.6M17.3 10.2a2.4 2.4 0 1 0 0 3.6"/>)";
    case AppIcon::subtitles:
        return R"(<rect x="2.5" y="5" width="19" height="14" rx="3"/><path d="M6.5 12.5h3M12.5 12.5h5M6.5 15.5h7M16.5 15.5h1"/>)";
    case AppIcon::fingerprint:
        return R"(<path d="M4.5 15.5c.4-1.1.6-2.3.6-3.5a6.9 6.9 0 0 1 12.4-4.2"/><path d="M18.8 10.3c.1.6.2 1.1.2 1.7 0 2-.2 3.8-.7 5.5"/><path d="M7.5 19c1.1-2 1.6-4.3 1.6-7a2.9 2.9 0 0 1 5.8 0c0 2.6-.3 4.9-1 7"/><path d="M12 12c0 3.4-.7 6.3-2.1 8.5"/>)";
    case AppIcon::travelExplore:
        return R"(<path d="M20.5 11a9 9 0 1 0-9.5 9"/><path d="M2.5 11h17M11 2c-2.3 2.4-3.5 5.4-3.5 9s1.2 6.6 3.5 9M11 2c1.9 2 3 4.3 3.4 7"/><circle cx="17" cy="17" r="2.8"/><path d="M19 19l2.5 2.5"/>)";
    case AppIcon::psychology:
        return R"(<path d="M14.5 21v-3H17a1.5 1.5 0 0 0 1.5-1.5V14l1.8-.7-1.9-3.3A7.2 7.2 0 1 0 7 16.2V21"/><circle cx="11.5" cy="9.8" r="2.4"/><path d="M11.5 5.6v1.8M11.5 12.2V14M7.3 9.8h1.8M13.9 9.8h1.8"/>)";
    case AppIcon::hub:
        // Spokes stop at the rings because unfilled circles would show a line inside them: the top
        // one runs from 4 + 1.8 = 5.8 to 12 - 2.6 = 9.4.
        return R"(<circle cx="12" cy="12" r="2.6"/><circle cx="12" cy="4" r="1.8"/><circle cx="4.8" cy="17.8" r="1.8"/><circle cx="19.2" cy="17.8" r="1.8"/><path d="M12 5.8v3.6M6.4 16.6l3.4-2.6M17.6 16.6l-3.4-2.6"/>)";
    case AppIcon::adClick:
        return R"(<path d="M11 11l9.5 3.6-4.2 1.6-1.6 4.3z"/><path d="M7.5 3v2.5M3 7.5h2.5M4.3 4.3l1.8 1.8M10.7 4.3L8.9 6.1M4.3 10.7l1.8-1.8"/>)";
    case AppIcon::target:
        return R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="5"/><circle cx="12" cy="12" r="1.2" fill="currentColor"/>)";
    case AppIcon::personPin:
        return R"(<path d="M12 21.5s-7-5.6-7-11.3a7 7 0 0 1 14 0c0 5.7-7 11.3-7 11.3z"/><circle cx="12" cy="9" r="2.2"/><path d="M8.5 14.3a4 4 0 0 1 7 0"/>)";
    case AppIcon::package:
        return R"(<path d="M12 2.8l8.5 4.5v9.4L12 21.2l-8.5-4.5V7.3z"/><path d="M3.5 7.3l8.5 4.5 8.5-4.5M12 11.8v9.4M7.8 5l8.4 4.6"/>)";
    case AppIcon::tune:
        // Each track is broken exactly at its knob: the first has its knob at 15 with radius 2, so
        // the line stops at 13 and resumes at 17. Moving a knob means moving both ends.
        return R"(<path d="M4 6.5h9M17 6.5h3M4 12h3M11 12h9M4 17.5h11M19 17.5h1"/><circle cx="15" cy="6.5" r="2"/><circle cx="9" cy="12" r="2"/><circle cx="17" cy="17.5" r="2"/>)";
    case AppIcon::videoLibrary:
        // The frame behind is drawn only along its left and bottom sides, since the unfilled front
        // frame would not cover the rest.
        return R"(<rect x="7" y="3" width="14" height="14" rx="2"/><path d="M3 7v12a2 2 0 0 0 2 2h12"/><path d="M12.5 7.5v5l4-2.5z" fill="currentColor"/>)";
    case AppIcon::videoFile:
        return R"(<path d="M14 3H6.5A1.5 1.5 0 0 0 5 4.5v15A1.5 1.5 0 0 0 6.5 21h11a1.5 1.5 0 0 0 1.5-1.5V8z"/><path d="M14 3v5h5"/><path d="M10 12v5l4-2.5z" fill="currentColor"/>)";
    case AppIcon::cloud:
        return R"(<path d="M7 19a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 8.6 5.2 5.2 0 0 1 17.5 19z"/>)";
    case AppIcon::terminal:
        return R"(<rect x="2.5" y="4" width="19" height="16" rx="2.5"/><path d="M6.5 9.5l3 2.5-3 2.5M12 15h5"/>)";
    case AppIcon::translate:
        return R"(<path d="M3.5 5.5h10M8.5 3.5v2M11.5 5.5c-.8 3.8-3.6 7-7.5 8.5M6.2 8.5c1.1 2.2 2.8 4 5 5.2"/><path d="M13 21l4-10 4 10M14.4 17.5h5.2"/>)";
    }
    // Reached by a value that matches no case, such as a number cast to AppIcon; svgDocument still
    // receives a terminated string to build from.
    return "";
}

QByteArray svgDocument(AppIcon icon, const QColor &color)
{
    // A copy of the literal, so the replacement below has bytes of its own to change.
    QByteArray body(svgBody(icon));
    // This form is #rrggbb and drops the alpha: red at half opacity gives #ff0000. icons::paint
    // puts the opacity back when it draws.
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    body.replace("currentColor", rgb);
    // The root's attributes are inherited by each shape that does not set its own: no fill, a
    // 2-unit stroke in the icon's colour, round ends and joins. The view box is what maps the
    // 24-unit grid onto the target rectangle.
    return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke=")") + rgb
           + R"(" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)" + body + "</svg>";
}

// Few icons × few colours, kept for the thread's life: each thread that paints icons (the
// window's, a worker painting pictures ahead) has renderers of its own.
QSvgRenderer &rendererFor(AppIcon icon, const QColor &color)
{
    thread_local std::unordered_map<QString, std::unique_ptr<QSvgRenderer>> cache;
    // rgb() reports full opacity whatever the colour's alpha, so icon number 3 in red is
    // "3:ffff0000" at any transparency. Those variants can share a renderer because svgDocument
    // leaves the alpha out too.
    const QString key = u"%1:%2"_s.arg(int(icon)).arg(color.rgb(), 0, 16);
    // A key seen for the first time gets an empty pointer here, which the next lines fill through
    // this reference.
    std::unique_ptr<QSvgRenderer> &renderer = cache[key];
    if (!renderer)
        renderer = std::make_unique<QSvgRenderer>(svgDocument(icon, color));
    // Entries are not removed, and the renderer sits on the heap, so the reference survives later
    // growth of the map. It belongs to the calling thread and must not be handed to another.
    return *renderer;
}

// Resolves its colour at every paint, so the icon needs no setting again after a theme switch.
class ThemedIconEngine final : public QIconEngine {
public:
    ThemedIconEngine(AppIcon icon, ColorRole role)
        : _icon(icon)
        , _role(role)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Draws straight onto the target at its own resolution, without a pixmap in between.
        icons::paint(*painter, rect, _icon, colorIn(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // The icon is square, so the shorter side decides: a request for 20 by 16 gives 16 by 16.
        // The resolved colour is part of the pixmap's cache key, so a changed role colour does not
        // bring back an old picture.
        return icons::pixmap(_icon, colorIn(mode), qMin(size.width(), size.height()), 1.0);
    }

    // QIcon calls this when it needs a separate copy, and the caller owns the result. Copying the
    // role rather than a colour keeps the copy following the theme.
    QIconEngine *clone() const override { return new ThemedIconEngine(_icon, _role); }
    QString key() const override { return u"ThemedIconEngine"_s; }

private:
    QColor colorIn(QIcon::Mode mode) const
    {
        // Only the disabled mode changes the colour; normal, active and selected icons share the
        // role's.
        return colorFor(mode == QIcon::Disabled ? ColorRole::textTertiary : _role);
    }

    AppIcon _icon;
    ColorRole _role;
};

} // namespace

namespace icons {

void paint(QPainter &painter, const QRectF &rect, AppIcon icon, const QColor &color)
{
    // The caller's painter is borrowed, so its opacity and other state are put back afterwards.
    painter.save();
    // Multiplied rather than set, so a fade already in force still counts: a painter at 0.5 and a
    // colour with alpha 0.5 draw at 0.25.
    painter.setOpacity(painter.opacity() * color.alphaF());
    // The view box is fitted to the rectangle in both directions, so a rectangle that is not
    // square stretches the icon.
    rendererFor(icon, color).render(&painter, rect);
    painter.restore();
}

QPixmap pixmap(AppIcon icon, const QColor &color, int size, qreal dpr)
{
    // Everything that changes the pixels is in the key. The ratio is needed beside the size,
    // because size 24 has 24 pixels a side at 1.0 but 36 at 1.5.
    const QString key = u"vicon:%1:%2:%3:%4"_s.arg(int(icon)).arg(color_math::toArgb(color), 0, 16).arg(size).arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = QPixmap(QSize(size, size) * dpr);
    // From here the painter works in logical units, so the rectangle passed to paint is size by
    // size at any ratio.
    pm.setDevicePixelRatio(dpr);
    // A fresh pixmap has undefined contents, and the icon leaves much of its square unpainted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(0, 0, size, size), icon, color);
    // The painter must let go of the pixmap before it is shared with the cache and the caller.
    p.end();
    // The cache is limited in size and may drop the entry; a later call then simply draws it
    // again.
    QPixmapCache::insert(key, pm);
    return pm;
}

QIcon icon(AppIcon icon, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(icon, color, size, 1.0));
    // The same logical size with twice the pixels, 40 a side for size 20, so QIcon has a sharp
    // picture for high-density screens. Both pictures hold the colour given now and do not follow
    // a theme switch.
    result.addPixmap(pixmap(icon, color, size, 2.0));
    return result;
}

QIcon icon(AppIcon icon, ColorRole role)
{
    // QIcon takes ownership of the engine and deletes it with its last copy.
    return QIcon(new ThemedIconEngine(icon, role));
}

} // namespace icons
