/*
 * Shows the integrations hub of the active workspace: a list of connectors that can be searched,
 * filtered and sorted, each tile opening its setup page. The workspace service's change signal
 * leads to rebuild, which swaps the body between a loading, an empty and a hub view;
 * rebuildContent then filters and sorts the entries, recreates the tiles and has layoutTiles place
 * them. Search text, category, sort order, layout and column count are fields of the page, so they
 * outlive the widgets showing them. Their setters return early on an unchanged value. stateChanged
 * follows a pass, and the layout sheet refreshes itself from it.
 */
#include "Integrations/integrations_page.h"

#include "Components/long_form_common.h"
#include "Integrations/integration_logo.h"
#include "Models/workspace.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Multiplies the alpha the colour already has instead of replacing it, so a translucent theme
// colour gets fainter still: alpha 0.5 with opacity 0.4 gives 0.2. The colour is a copy, so the
// caller's stays as it was.
QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A view-layout button whose tint, moved by its "tint" property from 0 to 1, is painted under it
// in the active primary colour.
class LayoutToggleButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The property is written by animateToggleTint. Until then it is an invalid variant, which
        // reads as 0, and the plain button is drawn. The tint goes down before the base class
        // paints, so the icon stays on top of it.
        const qreal tint = property("tint").toReal();
        if (tint > 0.0) {
            const QColor primary = AppThemeContext::colors(this).primary;
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(faded(primary, 0.5 * tint), 1));
            p.setBrush(faded(primary, 0.15 * tint));
            // A 1 px pen is centred on its path, so the path is moved in by half a pixel;
            // otherwise the outer half of the stroke would fall outside the widget and be cut off.
            // The pills and the tile cards use the same inset.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        QToolButton::paintEvent(event);
    }
};

QFont pixelFont(qreal size, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

// Wraps text into at most `maxLines` lines of the width (0: no limit); the last kept line is
// cut with an ellipsis when text remains.
QStringList wrapped(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line gets its break only here, so textLength below may be read only after the width
        // is set.
        line.setLineWidth(width);
        // On the last permitted line everything from its start onwards goes through elidedText,
        // which returns it whole if it fits. With maxLines 2 this happens on the second pass, when
        // one line is already stored. Newlines and runs of spaces are collapsed first, since the
        // rest is drawn as a single line.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void drawLines(QPainter &p, const QStringList &lines, const QFont &font, const QColor &color, QPointF at,
               qreal lineHeight, qreal width, Qt::Alignment align = Qt::AlignLeft)
{
    // Expects lines that are already wrapped or elided to the width, and neither breaks nor
    // shortens them. The position is a by-value copy that moves down one line height per line. The
    // painter keeps the font and pen set here.
    p.setFont(font);
    p.setPen(color);
    for (const QString &line : lines) {
        p.drawText(QRectF(at.x(), at.y(), width, lineHeight), int(align | Qt::AlignVCenter), line);
        at.ry() += lineHeight;
    }
}

// A rounded pill with the text; returns its width.
qreal pill(QPainter &p, QPointF topLeft, const QString &text, const QFont &font, const QColor &textColor,
           const QColor &fill, std::optional<QColor> border, qreal radius, qreal padX = 7, qreal padY = 2.5)
{
    // The box grows from the text: an advance of 30 with padX 6 makes a pill 42 wide. Brush, pen
    // and font are left changed on the painter, so callers set their own before drawing on.
    const QFontMetricsF fm(font);
    const QRectF box(topLeft, QSizeF(fm.horizontalAdvance(text) + 2 * padX, fm.height() + 2 * padY));
    p.setPen(border ? QPen(*border, 1) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(box, Qt::AlignCenter, text);
    return box.width();
}

// This and pillWidth repeat the arithmetic of pill so that callers can reserve room or centre a
// pill before drawing it. Formula and default paddings have to change together in all three, and a
// caller that passes its own padding to pill must pass the same one here.
qreal pillHeight(const QFont &font, qreal padY = 2.5) { return QFontMetricsF(font).height() + 2 * padY; }

qreal pillWidth(const QString &text, const QFont &font, qreal padX = 7)
{
    return QFontMetricsF(font).horizontalAdvance(text) + 2 * padX;
}

// Look of a tile's background: the radius in pixels, and opacities that are handed to faded. An
// absent borderOpacity means no outline at all, which differs from an outline of opacity 0 only in
// that no pen is set.
struct Card {
    qreal radius;
    qreal fillOpacity;
    std::optional<qreal> borderOpacity;
};

Card cardOf(IntegrationViewLayout layout)
{
    switch (layout) {
    case IntegrationViewLayout::list: return {18, 0.35, std::nullopt};
    case IntegrationViewLayout::grid3x2: return {16, 0.35, 0.12};
    case IntegrationViewLayout::compactGrid: return {14, 0.35, 0.12};
    case IntegrationViewLayout::compactList: return {12, 0.30, 0.10};
    }
    // Reached only for a value outside the enumerators. The switch has no default, which lets the
    // compiler warn when a new layout is added without a card.
    return {16, 0.35, std::nullopt};
}

// The small glyphs of the hub's own buttons, drawn in the button's colour.
enum class HubGlyph { tune, sort, agenda, grid, appGrid, tableRows };

// The pixmap has twice the pixels and a device pixel ratio of 2, so painting uses logical units:
// size 18 gives 36 by 36 pixels addressed as 0 to 18. Glyph coordinates are fractions of the size
// and scale with it, while the pen width and corner radii stay fixed.
QIcon hubIcon(HubGlyph glyph, const QColor &color, int size = 18)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case HubGlyph::tune:
        // Three slider lines at a quarter, half and three quarters of the height, at 4.5, 9 and
        // 13.5 for size 18. The middle knob sits right of centre and the outer two left. The brush
        // is filled only for the knobs.
        for (int i = 0; i < 3; ++i) {
            const qreal y = s * (0.25 + 0.25 * i);
            p.drawLine(QPointF(s * 0.15, y), QPointF(s * 0.85, y));
            const qreal knob = s * (i == 1 ? 0.65 : 0.35);
            p.setBrush(color);
            p.drawEllipse(QPointF(knob, y), s * 0.08, s * 0.08);
            p.setBrush(Qt::NoBrush);
        }
        break;
    case HubGlyph::sort:
        // Each line ends 0.2 further left than the one above, at 0.85, 0.65 and 0.45 of the size,
        // which gives the descending bars of a sort symbol.
        for (int i = 0; i < 3; ++i) {
            const qreal y = s * (0.28 + 0.22 * i);
            p.drawLine(QPointF(s * 0.15, y), QPointF(s * (0.85 - 0.2 * i), y));
        }
        break;
    case HubGlyph::agenda:
        p.drawRoundedRect(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.27), 2, 2);
        p.drawRoundedRect(QRectF(s * 0.18, s * 0.55, s * 0.64, s * 0.27), 2, 2);
        break;
    case HubGlyph::grid:
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.drawRoundedRect(QRectF(s * (0.18 + 0.34 * c), s * (0.18 + 0.34 * r), s * 0.28, s * 0.28), 2, 2);
        break;
    case HubGlyph::appGrid:
        // Filled squares without an outline, 0.16 wide at steps of 0.22, so the nine run from 0.2
        // to 0.8 of the size. The fill also sets this glyph apart from the outlined four squares
        // of the grid glyph.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRoundedRect(QRectF(s * (0.2 + 0.22 * c), s * (0.2 + 0.22 * r), s * 0.16, s * 0.16), 1, 1);
        break;
    case HubGlyph::tableRows:
        p.drawRoundedRect(QRectF(s * 0.16, s * 0.2, s * 0.68, s * 0.6), 2, 2);
        p.drawLine(QPointF(s * 0.16, s * 0.4), QPointF(s * 0.84, s * 0.4));
        p.drawLine(QPointF(s * 0.16, s * 0.6), QPointF(s * 0.84, s * 0.6));
        break;
    }
    // The painter has to release the pixmap before the icon takes its copy of it.
    p.end();
    return QIcon(pixmap);
}

// One selectable layout as the user sees it. The toggle in the count line uses the tooltip, the
// customizer sheet uses title and description, and both draw the glyph.
struct LayoutOption {
    IntegrationViewLayout layout;
    HubGlyph glyph;
    QString tooltip;
    QString title;
    QString description;
};

// Built once and returned by reference, so iterators taken from separate calls belong to the same
// list, which the sheet's lookup depends on. Each layout needs an entry here, because the sheet
// finds its row by layout. The order is that of the toggle buttons; the sheet has its own.
const QList<LayoutOption> &layoutOptions()
{
    static const QList<LayoutOption> options = {
        {IntegrationViewLayout::list, HubGlyph::agenda, u"Spacious List (What it is now)"_s, u"Spacious List"_s,
         u"Classic full-width detailed cards (What it is now)"_s},
        {IntegrationViewLayout::grid3x2, HubGlyph::grid, u"3×2 Grid Tiles"_s, u"3×2 Grid Tiles"_s,
         u"Multi-column cards with icons, badges and descriptions"_s},
        {IntegrationViewLayout::compactGrid, HubGlyph::appGrid, u"Compact Tiles"_s, u"Compact App Tiles"_s,
         u"High-density square tiles for rapid scanning"_s},
        {IntegrationViewLayout::compactList, HubGlyph::tableRows, u"Dense Rows"_s, u"Dense Rows"_s,
         u"Streamlined single-line table list"_s},
    };
    return options;
}

bool isGrid(IntegrationViewLayout layout)
{
    return layout == IntegrationViewLayout::grid3x2 || layout == IntegrationViewLayout::compactGrid;
}

// Gap in pixels between tiles. layoutTiles uses the same value across a row and between rows.
int spacingFor(IntegrationViewLayout layout)
{
    switch (layout) {
    case IntegrationViewLayout::compactGrid: return 10;
    case IntegrationViewLayout::compactList: return 8;
    default: return 12;
    }
}

// The parameters are taken by value because the coroutine may be suspended after the caller has
// returned, and references could then dangle. The context is a QPointer so that a page deleted in
// the meantime reads as null and the call ends quietly.
QCoro::Task<> openEntry(QPointer<QWidget> context, QString name, pages::PageArgs args)
{
    if (!context)
        co_return;
    // An entry may name a page that isn't registered; the user then gets a short message and no
    // navigation starts.
    if (!pages::has(name)) {
        showVSnackBar(context, animations::kNotAvailableText);
        co_return;
    }
    const QString route = u"/"_s + name;
    // The page is only described here and gets built when navigateTo calls the function, so name
    // and args are captured as copies. An entry for NotionSetupPage travels under the route
    // "/NotionSetupPage".
    std::function<QWidget *()> build = [name, args]() -> QWidget * { return pages::create(name, args); };
    co_await animations::navigateTo(context, route, std::move(build));
}

// Lays its tiles out in columns; its height follows from its width.
class IntegrationsTileGrid final : public QWidget {
public:
    // Called after each resize and skipped when empty. The page sets it to layoutTiles, which in
    // turn sets this widget's height and so causes another resize; whatever is put here must
    // settle after a pass or two.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

} // namespace

namespace integrations_hub {

// The chips are made in this order, with the catch-all first. setSelectedCategory accepts only
// these strings and filterAndSort compares them exactly, so an entry whose category is spelled
// differently would show up only under the catch-all.
const QStringList &categories()
{
    static const QStringList list = {kAll, u"Video Editors & NLE"_s, u"Content & Calendar"_s, u"Scraping & SEO"_s,
                                     u"Monetization & Sales"_s, u"Canva"_s, u"Figma"_s, u"Adobe Express"_s,
                                     u"Automation & Team"_s};
    return list;
}

// These texts serve as keys: toggle buttons and sheet rows store one in their "layout" property,
// and it is compared with the text of the current layout to find the active one. They therefore
// have to differ from each other. A value outside the enumerators gives an empty string.
QString layoutText(IntegrationViewLayout layout)
{
    switch (layout) {
    case IntegrationViewLayout::list: return u"IntegrationViewLayout.list"_s;
    case IntegrationViewLayout::grid3x2: return u"IntegrationViewLayout.grid3x2"_s;
    case IntegrationViewLayout::compactGrid: return u"IntegrationViewLayout.compactGrid"_s;
    case IntegrationViewLayout::compactList: return u"IntegrationViewLayout.compactList"_s;
    }
    return {};
}

// Built anew for the given workspace, because most entries carry its id in their page arguments.
// The order written here is the one shown under the "Popular" sort, so moving a row changes what
// the user sees first.
QList<IntegrationEntry> buildIntegrationsList(const Workspace &workspace)
{
    // Three kinds of arguments are used: bare has only the workspace id, named adds the workspace
    // name, and with adds one more key to a copy of named. An entry ending in {} hands its page
    // default arguments without a workspace id.
    const pages::PageArgs bare{.workspaceId = workspace.id};
    const pages::PageArgs named{.workspaceId = workspace.id, .extra = {{u"workspaceName"_s, workspace.name}}};
    // Each call starts from a fresh copy of named, so keys never carry over from one entry to the
    // next. with("provider", u"figma"_s) yields extras holding workspaceName and provider.
    const auto with = [&](const char *key, const QString &value) {
        pages::PageArgs args = named;
        args.extra.insert(QString::fromLatin1(key), value);
        return args;
    };
    // fromRgb ignores the alpha byte and gives an opaque colour; the tiles apply their own opacity
    // through faded.
    const auto rgb = [](QRgb value) { return QColor::fromRgb(value); };
    // The fields follow the declaration order of the entry. A {} in the badge position is an empty
    // string, and the tiles take that to mean no badge.
    return {
        {u"DaVinci Resolve Studio & Free"_s, u"Direct Python API connection for ripple cuts, multi-track B-Roll & color-coded marker injection"_s,
         u"Video Editors & NLE"_s, u"davinci"_s, rgb(0xFFE11D48), u"Pro NLE"_s, u"NleSetupPage"_s, with("editorKey", u"davinci"_s)},
        {u"Adobe Premiere Pro CC"_s, u"Docked in-app CEP panel, sequence auto-building, FCPXML import & subtitle caption tracks"_s,
         u"Video Editors & NLE"_s, u"premiere"_s, rgb(0xFF818CF8), u"1-Click CEP"_s, u"NleSetupPage"_s, with("editorKey", u"premiere"_s)},
        {u"Adobe After Effects CC"_s, u"Animated kinetic typography, elastic bounce expressions & background aerender CLI"_s,
         u"Video Editors & NLE"_s, u"aftereffects"_s, rgb(0xFFA78BFA), u"Expressions"_s, u"NleSetupPage"_s, with("editorKey", u"aftereffects"_s)},
        {u"Apple Final Cut Pro"_s, u"Zero-config FCPXML 1.10 export, primary storyline, audio roles & 1-click timeline launch"_s,
         u"Video Editors & NLE"_s, u"finalcut"_s, rgb(0xFF22D3EE), u"Zero Config"_s, u"NleSetupPage"_s, with("editorKey", u"finalcut"_s)},
        {u"LinkedIn Connected App"_s, u"Showcase verified Vantrel AI skills under Connected apps on your LinkedIn profile"_s,
         u"Automation & Team"_s, u"linkedin"_s, rgb(0xFF0A66C2), u"Verified"_s, u"LinkedinConnectedAppPage"_s, {}},
        {u"Notion 2-Way Sync"_s, u"Two-way sync for content calendar, published posts & briefs with Notion databases"_s,
         u"Content & Calendar"_s, u"notion"_s, rgb(0xFFFFFFFF), u"Popular"_s, u"NotionSetupPage"_s, named},
        {u"Google Sheets Live Sync"_s, u"Live-sync content plans, scheduled posts & AI generations to plain Google Spreadsheets"_s,
         u"Content & Calendar"_s, u"gsheets"_s, rgb(0xFF0F9D58), u"New"_s, u"GSheetsSetupPage"_s, named},
        {u"Google Calendar Content Sync"_s, u"Sync scheduled & published posts into Google Calendar alongside daily commitments"_s,
         u"Content & Calendar"_s, u"gcalendar"_s, rgb(0xFF4285F4), u"New"_s, u"GCalendarSetupPage"_s, named},
        {u"Google Drive"_s, u"Auto-backup published posts, generations & analytics to your Google Drive backup folder"_s,
         u"Content & Calendar"_s, u"gdrive"_s, rgb(0xFF34A853), {}, u"GoogleDriveSetupPage"_s, named},
        {u"Apify Scraper & Top Feeds"_s, u"Extract viral posts, trending feeds & competitor content across IG, TikTok, YT, X & Reddit"_s,
         u"Scraping & SEO"_s, u"apify"_s, rgb(0xFF00C6FF), u"Featured"_s, u"ApifySetupPage"_s, bare},
        {u"Semrush SEO Search Demand"_s, u"Ground post generation & content plans on real monthly search volume & keyword difficulty"_s,
         u"Scraping & SEO"_s, u"semrush"_s, rgb(0xFFFF642D), u"SEO"_s, u"SemrushSetupPage"_s, bare},
        {u"Calendly Brand Deals"_s, u"Allow brand sponsors & advertisers to book discovery calls with you directly from deal pages"_s,
         u"Monetization & Sales"_s, u"calendly"_s, rgb(0xFF006BFF), u"Monetize"_s, u"CalendlySetupPage"_s, named},
        {u"Bio Link Page"_s, u"Hosted bio link page for social media profiles with brand colors, latest posts & Calendly sponsor booking"_s,
         u"Monetization & Sales"_s, u"biolink"_s, rgb(0xFF00C6FF), u"Hosted"_s, u"BioLinkEditorPage"_s, named},
        {u"Canva Designs & Templates"_s, u"Connect Canva OAuth to import finished graphics, social templates & thumbnails into your library"_s,
         u"Canva"_s, u"canva"_s, rgb(0xFF00C4CC), u"Templates"_s, u"DesignIntegrationsPage"_s, with("provider", u"canva"_s)},
        {u"Figma Frames & Components"_s, u"Connect Figma via OAuth or personal token to sync design system frames, vectors & post assets"_s,
         u"Figma"_s, u"figma"_s, rgb(0xFFA259FF), u"Vector & UI"_s, u"DesignIntegrationsPage"_s, with("provider", u"figma"_s)},
        {u"Adobe Express Creative Hub"_s, u"Import exported creative links & templates directly from Adobe Express in one click"_s,
         u"Adobe Express"_s, u"adobe"_s, rgb(0xFFFA0F00), u"Adobe CC"_s, u"DesignIntegrationsPage"_s, with("provider", u"adobe_express"_s)},
        {u"Zapier Automations"_s, u"Push VantrelAI events into 6,000+ web applications via webhooks"_s,
         u"Automation & Team"_s, u"zapier"_s, rgb(0xFFFF4F00), {}, u"ZapierSetupPage"_s, bare},
        {u"Slack Notifications"_s, u"Notify your team when posts publish, deals close, or AI content generation finishes"_s,
         u"Automation & Team"_s, u"slack"_s, rgb(0xFF4A154B), {}, u"SlackSetupPage"_s, bare},
        {u"WhatsApp & Telegram Approval Bots"_s, u"1-tap client review approvals, revision feedback & real-time webhook updates over WhatsApp & Telegram"_s,
         u"Automation & Team"_s, u"whatsapp"_s, rgb(0xFF25D366), u"New"_s, u"MessagingBotSettingsPage"_s, bare},
    };
}

QList<IntegrationEntry> filterAndSort(const QList<IntegrationEntry> &entries, const QString &query,
                                      const QString &category, const QString &sortBy)
{
    // Leading and trailing blanks are dropped and case is ignored, so "  Notion " searches for
    // "notion". A query of blanks alone becomes empty and filters nothing.
    const QString needle = query.trimmed().toLower();
    QList<IntegrationEntry> shown;
    for (const IntegrationEntry &entry : entries) {
        // Category and search both have to match. The search looks at title and subtitle only, so
        // a word found just in a badge or a category name does not bring an entry up.
        if (category != kAll && entry.category != category)
            continue;
        if (!needle.isEmpty() && !entry.title.toLower().contains(needle) && !entry.subtitle.toLower().contains(needle))
            continue;
        shown << entry;
    }
    // These literals must equal the values of the sort menu. Any other value, "Popular" included,
    // leaves the order of the input list. The sort is stable, so entries of one category keep
    // their list order among themselves.
    if (sortBy == u"Name (A-Z)")
        std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) { return a.title < b.title; });
    else if (sortBy == u"Category")
        std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) { return a.category < b.category; });
    return shown;
}

// An override wins at any width, but only in the two grid layouts; the list layouts are always one
// column. Without it, a width of 700 gives two columns in grid3x2 and three in compactGrid. An
// override has to be at least 1, since layoutTiles divides by the result and advances its loop by
// it.
int columnsFor(IntegrationViewLayout layout, std::optional<int> override, int width)
{
    switch (layout) {
    case IntegrationViewLayout::grid3x2:
        return override ? *override : (width >= 760 ? 3 : 2);
    case IntegrationViewLayout::compactGrid:
        return override ? *override : (width >= 1000 ? 4 : width >= 600 ? 3 : 2);
    default:
        return 1;
    }
}

// Width divided by height of a tile. A tile 264 wide in a three-column grid3x2 is 264 / 1.32 = 200
// high. Zero means there is no fixed ratio, and layoutTiles then asks the tiles for their height.
qreal aspectFor(IntegrationViewLayout layout, int columns)
{
    switch (layout) {
    case IntegrationViewLayout::grid3x2: return columns >= 3 ? 1.32 : 1.22;
    case IntegrationViewLayout::compactGrid: return 1.15;
    default: return 0;
    }
}

} // namespace integrations_hub

// ---- tiles ----

IntegrationTileView::IntegrationTileView(IntegrationEntry entry, IntegrationViewLayout layout, QWidget *parent)
    : QWidget(parent)
    , _entry(std::move(entry))
    , _layout(layout)
{
    setObjectName(u"integrationTile"_s);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets the tile be reached with Tab as well as by clicking, which keyPressEvent
    // needs to open it from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_entry.title);
    setToolTip(_entry.title);
    // The page places tiles with setGeometry, so this policy matters only to a tile that is put
    // into a layout.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int IntegrationTileView::heightForWidth(int width) const
{
    switch (_layout) {
    case IntegrationViewLayout::list: {
        // Margins of 16 on both sides, the 44 px logo, the 14 px gap and 24 px for the chevron
        // leave width - 114 for text. The list branch of paintEvent reaches the same number as
        // right - left; if the two part, the lines counted here no longer match the lines drawn.
        const qreal textWidth = width - 32 - 44 - 14 - 24;
        const QFont subtitleFont = pixelFont(12, QFont::Normal);
        const qreal lines = wrapped(_entry.subtitle, subtitleFont, qMax<qreal>(40, textWidth), 0).size();
        // Title, a gap of 4, the subtitle lines at 15.6 each and 2 px of slack. With a title 18
        // high and two lines that is 55.2, and with the 32 px of margins the tile becomes 88 high
        // after rounding up. A short text never makes the tile lower than the logo plus margins.
        const qreal text = QFontMetricsF(pixelFont(14.5, QFont::Bold)).height() + 4 + lines * 12 * 1.3 + 2;
        return int(std::ceil(32 + qMax<qreal>(44, text)));
    }
    case IntegrationViewLayout::compactList:
        // The 28 px logo plus 10 px above and below it, whatever the width.
        return 28 + 20;
    default: {
        // The tile doesn't know the column count, so three is assumed. For the grid layouts the
        // page works out the height itself from the real count and doesn't call this.
        const qreal aspect = integrations_hub::aspectFor(_layout, 3);
        return int(std::round(width / aspect));
    }
    }
}

// A nominal width per layout with the height that goes with it; compactGrid gives 160 by 139, from
// 160 / 1.15.
QSize IntegrationTileView::sizeHint() const
{
    const int width = _layout == IntegrationViewLayout::compactGrid ? 160 : 320;
    return {width, heightForWidth(width)};
}

void IntegrationTileView::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void IntegrationTileView::leaveEvent(QEvent *event)
{
    _hovered = false;
    // Leaving also drops a press in progress, so the pressed shade goes and a later release
    // doesn't count as a click.
    _down = false;
    update();
    QWidget::leaveEvent(event);
}

void IntegrationTileView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms a click. The base class isn't called, so the event stays accepted
    // and the matching release comes to this tile.
    if (event->button() == Qt::LeftButton) {
        _down = true;
        update();
    }
}

void IntegrationTileView::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a press that began on this tile and a left release still inside it. This is
    // worked out before _down is cleared, and the signal goes out last so that nothing here
    // touches the tile after its handler has run.
    const bool click = _down && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _down = false;
    update();
    if (click)
        Q_EMIT pressed();
}

void IntegrationTileView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT pressed();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted for the parent widgets to
    // handle.
    QWidget::keyPressEvent(event);
}

// Paints in layers: the card, then a shade for hover, press or focus, then the content of the
// tile's layout. Positions come from the size layoutTiles has given the tile, so content that no
// longer fits is elided, shortened or left out.
void IntegrationTileView::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppThemeContext::colors(this);
    const QColor onSurface = colors.textPrimary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const Card card = cardOf(_layout);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = colors.surfaceElevated.isValid() ? colors.surfaceElevated : colors.surface;
    p.setBrush(faded(fill, card.fillOpacity));
    p.setPen(card.borderOpacity ? QPen(faded(colors.cardBorder.isValid() ? colors.cardBorder : onSurface, 1.0), 1)
                                : QPen(Qt::NoPen));
    if (card.borderOpacity)
        p.setPen(QPen(faded(onSurface, *card.borderOpacity), 1));
    p.drawRoundedRect(box, card.radius, card.radius);
    // Drawn over the card but under the content. A press doubles the shade from 0.05 to 0.10, and
    // keyboard focus adds an outline in the primary colour, including in the borderless list
    // layout.
    if (_hovered || _down || hasFocus()) {
        p.setPen(hasFocus() ? QPen(colors.primary, 1) : QPen(Qt::NoPen));
        p.setBrush(faded(onSurface, _down ? 0.10 : 0.05));
        p.drawRoundedRect(box, card.radius, card.radius);
    }

    const bool hasBadge = !_entry.badge.isEmpty();
    // A white accent (Notion) would vanish on the light theme's cards; texts then use the ink colour.
    const QColor accent = qAbs(_entry.accent.lightnessF() - colors.background.lightnessF()) < 0.2 ? onSurface : _entry.accent;
    // The accent counts as too close to the background when their lightness differs by less than
    // 0.2. White at 1.0 on a background of 0.95 is only 0.05 apart and gives way to the ink
    // colour; on a dark background of 0.1 it is kept. The choice goes to the logo as well as to
    // the texts.
    switch (_layout) {
    case IntegrationViewLayout::list: {
        const qreal m = 16;
        integration_logo::paint(p, QRectF(m, m, 44, 44), _entry.logoType, accent);
        const qreal left = m + 44 + 14;
        const qreal right = width() - m - 24;
        const QFont titleFont = pixelFont(14.5, QFont::Bold);
        const QFont badgeFont = pixelFont(10, QFont::Bold);
        const qreal titleH = QFontMetricsF(titleFont).height();
        // The 8 px gap before the badge is counted in, so the title yields space to the badge. At
        // width 600, left is 74 and right is 560; a 50 px pill makes badgeW 58 and leaves 428 for
        // the title.
        const qreal badgeW = hasBadge ? pillWidth(_entry.badge, badgeFont) + 8 : 0;
        const qreal titleRoom = qMax<qreal>(20, right - left - badgeW);
        const QString title = QFontMetricsF(titleFont).elidedText(_entry.title, Qt::ElideRight, titleRoom);
        p.setFont(titleFont);
        p.setPen(onSurface);
        p.drawText(QRectF(left, m, titleRoom, titleH), Qt::AlignLeft | Qt::AlignVCenter, title);
        if (hasBadge) {
            // The badge follows the title as drawn after eliding, not the right edge, so a short
            // title has its badge right beside it.
            const qreal x = left + QFontMetricsF(titleFont).horizontalAdvance(title) + 8;
            pill(p, QPointF(x, m + (titleH - pillHeight(badgeFont)) / 2), _entry.badge, badgeFont, accent,
                 faded(accent, 0.15), faded(accent, 0.40), 6);
        }
        const QFont subtitleFont = pixelFont(12, QFont::Normal);
        // Font, width and the missing line limit are those used in heightForWidth, which made the
        // tile high enough for all these lines.
        drawLines(p, wrapped(_entry.subtitle, subtitleFont, right - left, 0), subtitleFont, faded(onSurface, 0.65),
                  QPointF(left, m + titleH + 4), 12 * 1.3, right - left);
        icons::paint(p, QRectF(width() - m - 18, (height() - 18) / 2.0, 18, 18), AppIcon::chevronRight,
                     faded(onSurface, 0.4));
        break;
    }
    case IntegrationViewLayout::grid3x2: {
        const qreal m = 14;
        const qreal inner = width() - 2 * m;
        integration_logo::paint(p, QRectF(m, m, 38, 38), _entry.logoType, accent);
        const QFont badgeFont = pixelFont(9.5, QFont::Bold);
        if (hasBadge) {
            const qreal w = pillWidth(_entry.badge, badgeFont);
            pill(p, QPointF(width() - m - w, m), _entry.badge, badgeFont, accent, faded(accent, 0.15),
                 faded(accent, 0.35), 6);
        }
        // From here y moves down from the logo while the "Setup" line is fixed to the bottom edge;
        // the subtitle gets what is left between them.
        qreal y = m + 38 + 10;
        const QFont titleFont = pixelFont(13.5, QFont::Bold);
        const qreal titleH = QFontMetricsF(titleFont).height();
        drawLines(p, {QFontMetricsF(titleFont).elidedText(_entry.title, Qt::ElideRight, inner)}, titleFont, onSurface,
                  QPointF(m, y), titleH, inner);
        y += titleH + 1;
        const QFont categoryFont = pixelFont(10.5, QFont::Normal);
        const qreal categoryH = QFontMetricsF(categoryFont).height();
        drawLines(p, {QFontMetricsF(categoryFont).elidedText(_entry.category, Qt::ElideRight, inner)}, categoryFont,
                  faded(accent, 0.85), QPointF(m, y), categoryH, inner);
        y += categoryH + 4;
        const QFont ctaFont = pixelFont(11.5, QFont::DemiBold);
        const qreal ctaH = QFontMetricsF(ctaFont).height();
        const qreal ctaTop = height() - m - ctaH;
        const QFont subtitleFont = pixelFont(11, QFont::Normal);
        const qreal lineH = 11 * 1.25;
        // Whole lines that fit above the "Setup" line, two at most. With ctaTop 150 and y 125
        // there are 21 px, and 21 / 13.75 gives one line. The lower bound catches a negative room
        // on very low tiles.
        const int room = qBound(0, int((ctaTop - 4 - y) / lineH), 2);
        // Zero must not reach wrapped, which reads it as no limit and would return all the lines.
        if (room > 0)
            drawLines(p, wrapped(_entry.subtitle, subtitleFont, inner, room), subtitleFont, faded(onSurface, 0.65),
                      QPointF(m, y), lineH, inner);
        const qreal ctaW = QFontMetricsF(ctaFont).horizontalAdvance(u"Setup"_s);
        const qreal arrowX = width() - m - 14;
        p.setFont(ctaFont);
        p.setPen(colors.primary);
        p.drawText(QRectF(arrowX - 2 - ctaW, ctaTop, ctaW, ctaH), Qt::AlignRight | Qt::AlignVCenter, u"Setup"_s);
        icons::paint(p, QRectF(arrowX, ctaTop + (ctaH - 14) / 2, 14, 14), AppIcon::chevronRight, colors.primary);
        break;
    }
    case IntegrationViewLayout::compactGrid: {
        const qreal mx = 10, my = 12;
        const qreal inner = width() - 2 * mx;
        const QFont titleFont = pixelFont(12, QFont::DemiBold);
        const QFont secondFont = pixelFont(9.5, QFont::Normal);
        const qreal titleH = QFontMetricsF(titleFont).height();
        const qreal secondH = QFontMetricsF(secondFont).height();
        // Logo, title and second line form one block that is centred in the tile. With texts 15
        // and 12 high the block is 73, so in a tile 139 high it starts at 33. When the tile is too
        // low for that, the block starts at the 12 px margin instead.
        const qreal column = 36 + 8 + titleH + 2 + secondH;
        qreal y = qMax(my, (height() - column) / 2);
        integration_logo::paint(p, QRectF((width() - 36) / 2.0, y, 36, 36), _entry.logoType, accent);
        y += 36 + 8;
        drawLines(p, {QFontMetricsF(titleFont).elidedText(_entry.title, Qt::ElideRight, inner)}, titleFont, onSurface,
                  QPointF(mx, y), titleH, inner, Qt::AlignHCenter);
        y += titleH + 2;
        const QString second = hasBadge ? _entry.badge : _entry.category;
        drawLines(p, {QFontMetricsF(secondFont).elidedText(second, Qt::ElideRight, inner)}, secondFont,
                  faded(hasBadge ? accent : onSurface, 0.7), QPointF(mx, y), secondH, inner, Qt::AlignHCenter);
        break;
    }
    case IntegrationViewLayout::compactList: {
        const qreal mx = 12;
        const qreal centre = height() / 2.0;
        integration_logo::paint(p, QRectF(mx, centre - 14, 28, 28), _entry.logoType, accent);
        const QFont titleFont = pixelFont(13.5, QFont::DemiBold);
        const QFont pillFont = pixelFont(9.5, QFont::Normal);
        const QFont badgeFont = pixelFont(9.5, QFont::Bold);
        const qreal left = mx + 28 + 12;
        const qreal right = width() - mx - 16 - 8;
        const qreal categoryW = pillWidth(_entry.category, pillFont, 6);
        const qreal badgeW = hasBadge ? pillWidth(_entry.badge, badgeFont, 6) + 8 : 0;
        // The title gives way first: category, badge and their gaps are taken off its room. At
        // width 600, left is 52 and right 564; a category of 100 and a badge of 60 plus 8 leave
        // 336. The floor of 24 keeps a stub of the title on very narrow rows.
        const qreal titleRoom = qMax<qreal>(24, right - left - categoryW - 8 - badgeW);
        const QString title = QFontMetricsF(titleFont).elidedText(_entry.title, Qt::ElideRight, titleRoom);
        const qreal titleH = QFontMetricsF(titleFont).height();
        p.setFont(titleFont);
        p.setPen(onSurface);
        p.drawText(QRectF(left, centre - titleH / 2, titleRoom, titleH), Qt::AlignLeft | Qt::AlignVCenter, title);
        qreal x = left + QFontMetricsF(titleFont).horizontalAdvance(title) + 8;
        // The category is dropped when it would run into the badge, which can happen once the
        // title is held at its floor. In a full row x is 52 + 336 + 8 = 396, and 396 + 100 just
        // meets 564 - 68 = 496; the extra half pixel absorbs rounding in such a case.
        if (x + categoryW <= right - badgeW + 0.5) {
            x += pill(p, QPointF(x, centre - pillHeight(pillFont, 2) / 2), _entry.category, pillFont,
                      faded(onSurface, 0.6), faded(onSurface, 0.06), std::nullopt, 4, 6, 2) + 8;
        }
        if (hasBadge) {
            // right - badgeW + 8 is the furthest position at which the badge still ends at right:
            // 564 - 68 + 8 = 504, and 504 + 60 = 564. The badge otherwise follows the category, or
            // the title when the category was dropped.
            pill(p, QPointF(qMin(x, right - badgeW + 8), centre - pillHeight(badgeFont, 2) / 2), _entry.badge, badgeFont,
                 accent, faded(accent, 0.12), faded(accent, 0.30), 4, 6, 2);
        }
        icons::paint(p, QRectF(width() - mx - 16, centre - 8, 16, 16), AppIcon::chevronRight, faded(onSurface, 0.5));
        break;
    }
    }
}

// ---- page ----

IntegrationsPage::IntegrationsPage(QWidget *parent)
    : QWidget(parent)
{
    page_sheet::attach(this, feature_rules::settingsPages);
    auto *frame = new PageFrame(this, u"IntegrationsPage"_s, {.title = u"Integrations Hub"_s, .body = PageFrame::Body::fixed});
    _root = frame->body();

    auto *actions = new QWidget;
    // rebuild finds this group by its object name in order to hide it while there is no hub to
    // sort or arrange.
    actions->setObjectName(u"hubActions"_s);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(4);
    const QColor iconColor = AppThemeContext::colors(this).textSecondary;
    auto *tune = new QToolButton(actions);
    tune->setObjectName(u"customizeLayoutButton"_s);
    tune->setToolTip(u"Customize View Layout"_s);
    tune->setAccessibleName(u"Customize View Layout"_s);
    tune->setIcon(hubIcon(HubGlyph::tune, iconColor));
    tune->setAutoRaise(true);
    connect(tune, &QToolButton::clicked, this, &IntegrationsPage::showLayoutCustomizerSheet);
    actionRow->addWidget(tune);
    auto *sort = new QToolButton(actions);
    sort->setObjectName(u"sortButton"_s);
    sort->setToolTip(u"Sort Integrations"_s);
    sort->setAccessibleName(u"Sort Integrations"_s);
    sort->setIcon(hubIcon(HubGlyph::sort, iconColor));
    sort->setAutoRaise(true);
    sort->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(sort);
    menu->setObjectName(u"sortMenu"_s);
    // Each pair is the menu label and the value behind it. The value is what filterAndSort
    // compares and what the sort label shows, so it must not be reworded on one side only.
    const QList<std::pair<QString, QString>> sorts = {{u"Sort: Popular & Recommended"_s, u"Popular"_s},
                                                      {u"Sort: Name (A-Z)"_s, u"Name (A-Z)"_s},
                                                      {u"Sort: Category"_s, u"Category"_s}};
    for (const auto &[label, value] : sorts) {
        QAction *action = menu->addAction(QString(label).replace(u'&', u"&&"_s));   // menus read "&" as a mnemonic
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { setSortBy(value); });
    }
    sort->setMenu(menu);
    actionRow->addWidget(sort);
    frame->addTitleAction(actions);
    // The hub's own glyphs are drawn in a colour of the theme: drawn again when it changes.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this, tune, sort] {
        const QColor color = AppThemeContext::colors(this).textSecondary;
        tune->setIcon(hubIcon(HubGlyph::tune, color));
        sort->setIcon(hubIcon(HubGlyph::sort, color));
    });

    // This host stays for the life of the page. rebuild empties its layout and puts another view
    // in, so both have to exist before the first rebuild at the end of the constructor.
    _body = new QWidget;
    _body->setObjectName(u"hubBody"_s);
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    _root->addWidget(_body, 1);

    auto &context = WorkspaceContextService::instance();
    // Connected before the load is started, so a change announced during the load isn't missed.
    // The direct rebuild afterwards shows whatever state the service has by then, without waiting
    // for a signal.
    connect(&context, &WorkspaceContextService::changed, this, &IntegrationsPage::rebuild);
    detached_task::runDetached(context.ensureLoaded(), u"IntegrationsPage.ensureLoaded"_s);
    rebuild();
}

void IntegrationsPage::setSearchQuery(const QString &query)
{
    // Typing arrives here with the field already holding the text, so the field isn't written
    // again and the cursor stays put. A query set from code is written to the field, whose
    // textChanged calls this method once more.
    if (_search && _search->text() != query)
        _search->setText(query);   // comes back through textChanged
    // After that nested call the query is already stored and the content rebuilt, so the outer
    // call stops here and the work is done once.
    if (query == _searchQuery)
        return;
    _searchQuery = query;
    rebuildContent();
}

void IntegrationsPage::setSelectedCategory(const QString &category)
{
    // A category that isn't in the list is ignored and the current one stays.
    if (category == _selectedCategory || !integrations_hub::categories().contains(category))
        return;
    _selectedCategory = category;
    // Without a hub there are no chips, but the choice is kept and buildHub checks the right chip
    // later. The exclusive group refuses to uncheck its checked chip directly; it is the checking
    // of the new chip that clears the old one, so the loop's order doesn't matter.
    if (_chips) {
        for (auto *chip : _chips->findChildren<QPushButton *>())
            chip->setChecked(chip->property("category").toString() == category);
    }
    rebuildContent();
}

void IntegrationsPage::setSortBy(const QString &sortBy)
{
    if (sortBy == _sortBy)
        return;
    _sortBy = sortBy;
    rebuildContent();
}

void IntegrationsPage::setViewLayout(IntegrationViewLayout layout)
{
    if (layout == _viewLayout)
        return;
    _viewLayout = layout;
    rebuildContent();
}

// An empty value lets the width decide. The number is kept while a list layout is shown, where
// columnsFor ignores it, and applies again on return to a grid.
void IntegrationsPage::setGridColumns(std::optional<int> columns)
{
    if (columns == _gridColumns)
        return;
    _gridColumns = columns;
    rebuildContent();
}

void IntegrationsPage::rebuild()
{
    auto &context = WorkspaceContextService::instance();
    const std::optional<Workspace> active = context.activeWorkspace();
    // The key says what the body shows. It includes id and name, so switching to another workspace
    // or renaming this one gives a new key and a new hub; the line break keeps the two parts
    // apart.
    const QString view = (!context.hasLoaded() && context.isLoading()) ? u"loading"_s
                         : !active                                      ? u"empty"_s
                                                                        : u"hub:"_s + active->id + u'\n' + active->name;
    // For an unchanged workspace only the content is refreshed, which keeps the search field, its
    // focus and the scroll position's widgets alive. The loading and empty views have no _hub and
    // are built again each time.
    if (view == _view && _hub) {
        rebuildContent();
        return;
    }
    _view = view;
    QLayout *bodyLayout = _body->layout();
    while (QLayoutItem *item = bodyLayout->takeAt(0)) {
        // Out of the tree at once, so nothing finds the old view; deleted once its events are done.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt hands the layout item over to the caller, so it is deleted here; that doesn't
        // delete the widget it held.
        delete item;
    }
    // These pointed into the tree that was just removed. The setters, rebuildContent and
    // layoutTiles test them for null to tell whether a hub exists. The tiles are children of the
    // old grid and go with it, so the list is only cleared.
    _hub = nullptr;
    _search = nullptr;
    _chips = nullptr;
    _grid = nullptr;
    _tiles.clear();
    if (auto *actions = findChild<QWidget *>(u"hubActions"_s))
        actions->setVisible(active.has_value() && view != u"loading");

    if (view == u"loading") {
        auto *holder = new QWidget;
        holder->setObjectName(u"hubLoading"_s);
        auto *column = new QVBoxLayout(holder);
        auto *bar = new QProgressBar(holder);
        // An equal minimum and maximum of 0 turns the bar into a busy indicator without a
        // percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(160);
        column->addStretch(1);
        column->addWidget(bar, 0, Qt::AlignCenter);
        column->addStretch(1);
        bodyLayout->addWidget(holder);
    } else if (view == u"empty") {
        auto *notice = new QWidget;
        notice->setObjectName(u"emptyWorkspaceNotice"_s);
        auto *column = new QVBoxLayout(notice);
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(12);
        column->addStretch(1);
        auto *badge = new QLabel(notice);
        badge->setPixmap(icons::pixmap(AppIcon::briefcase, AppThemeContext::colors(this).primary, 32));
        badge->setFixedSize(72, 72);
        badge->setAlignment(Qt::AlignCenter);
        style::addClass(badge, u"tone-tile hub-empty-badge"_s);
        style::setTone(badge, u"primary"_s);
        column->addWidget(badge, 0, Qt::AlignHCenter);
        auto *heading = long_form_ui::label(u"No Workspace Selected"_s, u"title-md"_s, notice);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        auto *text = long_form_ui::label(
            u"Create or select a workspace first — integrations are configured per workspace."_s, u"body-md"_s, notice);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *refresh = new QPushButton(icons::icon(AppIcon::refresh, AppThemeContext::colors(this).textOnPrimary),
                                        u"Refresh Workspaces"_s, notice);
        refresh->setObjectName(u"refreshWorkspacesButton"_s);
        style::addClass(refresh, u"primary"_s);
        connect(refresh, &QPushButton::clicked, this, [] {
            detached_task::runDetached(WorkspaceContextService::instance().refresh(), u"IntegrationsPage.refresh"_s);
        });
        column->addWidget(refresh, 0, Qt::AlignHCenter);
        column->addStretch(1);
        bodyLayout->addWidget(notice);
    } else {
        // This branch is reached only with an active workspace, so active may be read. buildHub
        // has to come first, since it creates the label and the grid that the next two lines fill.
        bodyLayout->addWidget(buildHub());
        _workspaceLine->setText(u"Connected to “"_s + active->name + u"”"_s);
        rebuildContent();
    }
    // Sent for the loading and empty views too. On the hub path rebuildContent has already sent it
    // once, so listeners must cope with being told twice about the same state.
    Q_EMIT stateChanged();
}

// Creates the widgets of the hub and stores them in the fields, but leaves workspace line, counts
// and tiles blank. The caller has to put the returned scroll area into the body and then run
// rebuildContent. Search text and checked chip are restored from the page's fields.
QWidget *IntegrationsPage::buildHub()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"hubScroll"_s);
    // The content follows the width of the viewport, so a change of window size reaches the tile
    // grid and from there layoutTiles.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);

    _hub = new QWidget;
    _hub->setObjectName(u"hubContent"_s);
    auto *column = new QVBoxLayout(_hub);
    column->setContentsMargins(20, 12, 20, 40);
    column->setSpacing(14);

    _workspaceLine = long_form_ui::label({}, u"body-md"_s, _hub);
    _workspaceLine->setObjectName(u"workspaceLine"_s);
    column->addWidget(_workspaceLine);

    _search = new QLineEdit(_hub);
    _search->setObjectName(u"integrationSearch"_s);
    _search->setPlaceholderText(u"Search integrations (YouTube, TikTok, Notion, Apify...)..."_s);
    _search->addAction(icons::icon(AppIcon::search, AppThemeContext::colors(this).textTertiary), QLineEdit::LeadingPosition);
    QAction *clear = _search->addAction(icons::icon(AppIcon::close, AppThemeContext::colors(this).textSecondary),
                                        QLineEdit::TrailingPosition);
    clear->setObjectName(u"clearSearch"_s);
    clear->setToolTip(u"Clear"_s);
    clear->setVisible(!_searchQuery.isEmpty());
    // The text is restored before textChanged is connected, so building the hub doesn't trigger a
    // search pass. For the same reason the clear action's visibility is set by hand just above.
    _search->setText(_searchQuery);
    connect(clear, &QAction::triggered, this, [this] { setSearchQuery({}); });
    connect(_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        setSearchQuery(text);
    });
    column->addWidget(_search);

    auto *chipScroll = new QScrollArea(_hub);
    chipScroll->setObjectName(u"categoryStrip"_s);
    chipScroll->setFrameShape(QFrame::NoFrame);
    // The strip is 46 px high and the chips 34, which leaves 12 px below them for the horizontal
    // bar that appears when the chips don't fit.
    chipScroll->setFixedHeight(38 + 8);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setWidgetResizable(false);
    style::addClass(chipScroll, u"transparent"_s);
    _chips = new QWidget;
    auto *chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipRow->setSizeConstraint(QLayout::SetFixedSize);   // the strip scrolls rather than squeezing chips
    auto *group = new QButtonGroup(_chips);
    group->setExclusive(true);
    for (const QString &category : integrations_hub::categories()) {
        auto *chip = new QPushButton(category, _chips);   // the app's style draws button texts literally
        chip->setObjectName(u"categoryChip"_s);
        chip->setProperty("category", category);
        chip->setAccessibleName(category);
        style::addClass(chip, u"chip"_s);
        chip->setCheckable(true);
        chip->setChecked(category == _selectedCategory);
        chip->setFixedHeight(34);
        // The chip's style sheet sizes it from the label read as a mnemonic; the label is drawn
        // whole, so the sheet is told the whole label's width.
        QFont chipFont = chip->font();
        chipFont.setPixelSize(12);
        chipFont.setWeight(QFont::DemiBold);
        chip->setStyleSheet(u"QPushButton { min-width: %1px; }"_s.arg(QFontMetrics(chipFont).horizontalAdvance(category) + 8));
        group->addButton(chip);
        // clicked fires for the user's clicks but not for setChecked, so the update of the chips
        // in setSelectedCategory doesn't come back here.
        connect(chip, &QPushButton::clicked, this, [this, category] { setSelectedCategory(category); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(_chips);
    column->addWidget(chipScroll);

    auto *countLine = new QWidget(_hub);
    countLine->setObjectName(u"countLine"_s);
    // resizeEvent finds this line by its object name and turns its direction, for which the layout
    // has to be a QBoxLayout.
    auto *countBox = new QBoxLayout(QBoxLayout::LeftToRight, countLine);
    countBox->setContentsMargins(0, 0, 0, 0);
    countBox->setSpacing(8);
    _countLabel = long_form_ui::label({}, u"caption"_s, countLine);
    _countLabel->setObjectName(u"countLabel"_s);
    countBox->addWidget(_countLabel);
    countBox->addStretch(1);
    auto *sortHalf = new QWidget(countLine);
    auto *sortRow = new QHBoxLayout(sortHalf);
    sortRow->setContentsMargins(0, 0, 0, 0);
    sortRow->setSpacing(10);
    _sortLabel = long_form_ui::label({}, u"caption"_s, sortHalf);
    _sortLabel->setObjectName(u"sortLabel"_s);
    sortRow->addWidget(_sortLabel);
    _toggle = buildViewModeToggle();
    sortRow->addWidget(_toggle);
    countBox->addWidget(sortHalf);
    column->addWidget(countLine);

    auto *grid = new IntegrationsTileGrid;
    grid->setObjectName(u"integrationTiles"_s);
    // The callback works on _grid and not on the grid that was resized; layoutTiles returns while
    // _grid is still null.
    grid->onResize = [this] { layoutTiles(); };
    _grid = grid;
    column->addWidget(_grid);
    _noMatch = long_form_ui::label(u"No integrations match your search."_s, u"body-md"_s, _hub);
    _noMatch->setObjectName(u"noMatchLabel"_s);
    _noMatch->setAlignment(Qt::AlignCenter);
    _noMatch->setMinimumHeight(120);
    column->addWidget(_noMatch);
    column->addStretch(1);

    scroll->setWidget(_hub);
    return scroll;
}

// Creates the buttons without marking the current one; the first rebuildContent sets the checked
// state and the tint.
QWidget *IntegrationsPage::buildViewModeToggle()
{
    auto *frame = new QFrame;
    frame->setObjectName(u"layoutToggle"_s);
    style::addClass(frame, u"card"_s);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    const AppColors colors = AppThemeContext::colors(this);
    for (const LayoutOption &option : layoutOptions()) {
        auto *button = new LayoutToggleButton(frame);
        button->setObjectName(u"layoutButton"_s);
        style::addClass(button, u"hub-layout-button"_s);
        button->setProperty("layout", integrations_hub::layoutText(option.layout));
        button->setToolTip(option.tooltip);
        button->setAccessibleName(option.tooltip);
        button->setAutoRaise(true);
        button->setCheckable(true);
        QIcon icon = hubIcon(option.glyph, colors.textSecondary);
        // The icon carries a second pixmap for the checked state, so a button changes from the
        // secondary to the primary colour by being checked, without a new icon.
        icon.addPixmap(hubIcon(option.glyph, colors.primary).pixmap(18, 18), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        const IntegrationViewLayout layout = option.layout;
        connect(button, &QToolButton::clicked, this, [this, layout] { setViewLayout(layout); });
        row->addWidget(button);
    }
    return frame;
}

void IntegrationsPage::animateToggleTint(QToolButton *button, qreal target)
{
    const auto paint = [button](qreal tint) {
        button->setProperty("tint", tint);
        button->update();
    };
    // Starting from the tint as it is now lets a change of mind in mid-fade turn round without a
    // jump: a button at 0.4 goes back to 0 from 0.4.
    const qreal from = button->property("tint").isValid() ? button->property("tint").toReal() : 0.0;
    // A running animation has to go first, or it would keep writing the property against the new
    // one.
    if (auto *running = button->findChild<QVariantAnimation *>(u"tintAnimation"_s, Qt::FindDirectChildrenOnly))
        delete running;
    // qFuzzyCompare doesn't work when one side is 0, so both are moved up by 1. The tint is also
    // set at once when motion is reduced or the button isn't visible, as nobody would see the
    // fade.
    if (qFuzzyCompare(from + 1.0, target + 1.0) || animations::reducedMotion() || !button->isVisible()) {
        paint(target);
        return;
    }
    // The tint moves from the old button to the new one over 180 ms.
    auto *animation = new QVariantAnimation(button);
    animation->setObjectName(u"tintAnimation"_s);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, button, [paint](const QVariant &value) { paint(value.toReal()); });
    // Ends on the exact target, whatever the last animated step was.
    connect(animation, &QVariantAnimation::finished, button, [paint, target] { paint(target); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void IntegrationsPage::rebuildContent()
{
    // Without a hub there is nothing to fill, but a setter may have changed a field already, so
    // listeners are still told.
    if (!_hub || !_grid) {
        Q_EMIT stateChanged();
        return;
    }
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    // The entries are built again on each pass, so the arguments behind the tiles belong to the
    // workspace active now. Without one the list is empty.
    _shown = active ? integrations_hub::filterAndSort(integrations_hub::buildIntegrationsList(*active), _searchQuery,
                                                      _selectedCategory, _sortBy)
                    : QList<IntegrationEntry>{};
    _countLabel->setText(u"Showing %1 Integrations"_s.arg(_shown.size()));
    _sortLabel->setText(u"Sort: "_s + _sortBy);
    const QString current = integrations_hub::layoutText(_viewLayout);
    for (auto *button : _toggle->findChildren<QToolButton *>(u"layoutButton"_s)) {
        const bool on = button->property("layout").toString() == current;
        button->setChecked(on);
        animateToggleTint(button, on ? 1.0 : 0.0);
    }
    // A tile is given its entry and layout at construction, so a new layout needs new tiles just
    // as a new filter does.
    qDeleteAll(_tiles);
    _tiles.clear();
    for (const IntegrationEntry &entry : std::as_const(_shown)) {
        auto *tile = new IntegrationTileView(entry, _viewLayout, _grid);
        // Page name and arguments are copied into the handler, because entry refers into _shown,
        // which the next pass replaces.
        connect(tile, &IntegrationTileView::pressed, this, [this, name = entry.page, args = entry.args] {
            detached_task::runDetached(openEntry(this, name, args), u"IntegrationsPage.open "_s + name);
        });
        // Qt doesn't show a child added to a parent that is already visible, so each tile is shown
        // explicitly.
        tile->show();
        _tiles << tile;
    }
    _grid->setVisible(!_shown.isEmpty());
    _noMatch->setVisible(_shown.isEmpty());
    // Called directly because the grid's width is often unchanged, and then no resize would lead
    // to it.
    layoutTiles();
    Q_EMIT stateChanged();
}

void IntegrationsPage::layoutTiles()
{
    if (!_grid)
        return;
    const int width = _grid->width();
    _columns = integrations_hub::columnsFor(_viewLayout, _gridColumns, width);
    const int gap = spacingFor(_viewLayout);
    // What remains after the gaps, shared equally and kept as a fraction. At width 800 with three
    // columns and a gap of 12 this is (800 - 24) / 3 = 258.67, and at a ratio of 1.32 the row is
    // 196 high.
    const qreal tileWidth = (width - gap * (_columns - 1)) / qreal(_columns);
    const qreal aspect = integrations_hub::aspectFor(_viewLayout, _columns);
    int y = 0;
    for (int start = 0; start < _tiles.size(); start += _columns) {
        int rowHeight = 0;
        for (int i = start; i < qMin<int>(start + _columns, _tiles.size()); ++i) {
            // With a fixed ratio all tiles of a row come out equal. Otherwise the tallest tile
            // sets the row's height and the others are stretched to it.
            rowHeight = qMax(rowHeight, aspect > 0 ? int(std::round(tileWidth / aspect))
                                                   : _tiles.at(i)->heightForWidth(int(tileWidth)));
        }
        for (int i = start; i < qMin<int>(start + _columns, _tiles.size()); ++i) {
            const int column = i - start;
            // Both edges are rounded from the exact position, not the width, so errors don't add
            // up. In the 800 px example the tiles run from 0 to 259, 271 to 529 and 541 to 800:
            // widths differ by a pixel, but the last one ends at the edge.
            const int x = int(std::round(column * (tileWidth + gap)));
            const int right = int(std::round(column * (tileWidth + gap) + tileWidth));
            _tiles.at(i)->setGeometry(x, y, right - x, rowHeight);
        }
        y += rowHeight + gap;
    }
    // The loop adds a gap after the last row too, which is taken off again: three rows of 196 with
    // gaps of 12 give 612. Without tiles the loop hasn't run, and the height is 0 instead of a
    // negative gap.
    const int height = _tiles.isEmpty() ? 0 : y - gap;
    // Setting the height resizes the grid, which calls this method again. The second pass arrives
    // at the same height and stops here.
    if (_grid->minimumHeight() != height || _grid->maximumHeight() != height)
        _grid->setFixedHeight(height);
}

void IntegrationsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The line is looked up by name because it exists only while a hub is shown. Below 520 px the
    // count goes above the sort label and toggle, so they don't compete for one row.
    if (auto *countLine = findChild<QWidget *>(u"countLine"_s)) {
        auto *box = static_cast<QBoxLayout *>(countLine->layout());
        box->setDirection(width() < 520 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

// Builds the sheet's content by hand and opens it without waiting. Clicks go straight to the
// page's setters; the sheet keeps no choice of its own and redraws its marks from the page's
// fields whenever stateChanged arrives.
void IntegrationsPage::showLayoutCustomizerSheet()
{
    auto *content = new QWidget;
    content->setObjectName(u"layoutSheet"_s);
    // The sheet stands over the page, not on it: it carries the page's rules itself.
    page_sheet::attach(content, feature_rules::settingsPages);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(10);
    const AppColors colors = AppThemeContext::colors(this);

    auto *head = new QHBoxLayout;
    auto *tuneIcon = new QLabel(content);
    tuneIcon->setPixmap(hubIcon(HubGlyph::tune, colors.primary, 22).pixmap(22, 22));
    head->addWidget(tuneIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(long_form_ui::label(u"Customize Integrations View"_s, u"title-md"_s, content));
    titles->addWidget(long_form_ui::label(u"Choose your preferred layout density and grid options"_s, u"caption"_s, content));
    head->addLayout(titles, 1);
    column->addLayout(head);
    column->addSpacing(6);
    column->addWidget(long_form_ui::label(u"LAYOUT OPTIONS"_s, u"caption-medium"_s, content));

    // The order of the rows in the sheet, which differs from that of the toggle. A layout left out
    // here can't be chosen in the sheet.
    const QList<IntegrationViewLayout> order = {IntegrationViewLayout::grid3x2, IntegrationViewLayout::list,
                                                IntegrationViewLayout::compactGrid, IntegrationViewLayout::compactList};
    QList<QPushButton *> rows;
    for (IntegrationViewLayout layout : order) {
        const auto option = std::find_if(layoutOptions().cbegin(), layoutOptions().cend(),
                                         [layout](const LayoutOption &o) { return o.layout == layout; });
        auto *row = new QPushButton(content);
        row->setObjectName(u"layoutOption"_s);
        row->setProperty("layout", integrations_hub::layoutText(layout));
        row->setAccessibleName(option->title);
        row->setCheckable(true);
        row->setMinimumHeight(60);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 8, 14, 8);
        auto *glyph = new QLabel(row);
        glyph->setPixmap(hubIcon(option->glyph, colors.primary, 22).pixmap(22, 22));
        // The labels lie on top of the button and would otherwise take the clicks meant for it, so
        // glyph, texts and mark let mouse events through.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = long_form_ui::label(option->title, u"body-md-medium"_s, row);
        auto *description = long_form_ui::label(option->description, u"caption"_s, row);
        for (QLabel *label : {title, description}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        line->addLayout(texts, 1);
        auto *mark = new QLabel(row);
        mark->setObjectName(u"layoutMark"_s);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(mark);
        connect(row, &QPushButton::clicked, this, [this, layout] { setViewLayout(layout); });
        rows << row;
        column->addWidget(row);
    }

    auto *columnsSection = new QWidget(content);
    columnsSection->setObjectName(u"gridColumnsSection"_s);
    auto *sectionColumn = new QVBoxLayout(columnsSection);
    sectionColumn->setContentsMargins(0, 8, 0, 0);
    sectionColumn->setSpacing(8);
    sectionColumn->addWidget(long_form_ui::label(u"GRID COLUMNS"_s, u"caption-medium"_s, columnsSection));
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // An empty value stands for the automatic choice by width; the others are passed to
    // setGridColumns as they are.
    const QList<std::pair<QString, std::optional<int>>> choices = {
        {u"Auto (Responsive 3×2)"_s, std::nullopt}, {u"2 Columns"_s, 2}, {u"3 Columns"_s, 3}, {u"4 Columns"_s, 4}};
    QList<std::pair<QPushButton *, std::optional<int>>> chips;
    for (const auto &[label, value] : choices) {
        auto *chip = new QPushButton(label, columnsSection);
        chip->setObjectName(u"columnsChip"_s);
        style::addClass(chip, u"chip"_s);
        chip->setCheckable(true);
        const std::optional<int> chosen = value;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { setGridColumns(chosen); });
        chips.append({chip, value});
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    sectionColumn->addLayout(chipRow);
    column->addWidget(columnsSection);

    // Brings the whole sheet in line with the page's current state. It outlives this method, so
    // lists, pointers and colours are captured by value; the local variables would be gone by the
    // time it is called again.
    const auto sync = [this, rows, chips, columnsSection, colors] {
        const QString current = integrations_hub::layoutText(_viewLayout);
        for (QPushButton *row : rows) {
            const bool on = row->property("layout").toString() == current;
            row->setChecked(on);
            style::addClass(row, u"hub-layout-option"_s);
            style::toggleClass(row, u"hub-layout-option-on"_s, on);
            auto *mark = row->findChild<QLabel *>(u"layoutMark"_s);
            mark->setPixmap(on ? icons::pixmap(AppIcon::checkCircle, colors.primary, 22)
                               : [&] {
                                     // 44 pixels at a ratio of 2 make 22 logical pixels, the size
                                     // asked for the check icon, so the row doesn't shift when its
                                     // mark changes.
                                     QPixmap ring(44, 44);
                                     ring.setDevicePixelRatio(2.0);
                                     ring.fill(Qt::transparent);
                                     QPainter p(&ring);
                                     p.setRenderHint(QPainter::Antialiasing);
                                     p.setPen(QPen(faded(colors.textPrimary, 0.35), 1.6));
                                     p.drawEllipse(QRectF(2, 2, 18, 18));
                                     return ring;
                                 }());
        }
        // Two empty optionals compare equal, and an empty one equals no number, so the automatic
        // chip is checked exactly when no column count is set.
        for (const auto &[chip, value] : chips)
            chip->setChecked(value == _gridColumns);
        // Column counts have no effect in the list layouts, so the section is hidden there. That
        // changes the height of the content, and the sheet has to lay itself out again. The first
        // sync runs before the sheet is opened, hence the check for null.
        columnsSection->setVisible(isGrid(_viewLayout));
        if (VSheet *sheet = VSheet::of(columnsSection))
            sheet->relayout();
    };
    sync();
    // content is the context of the connection, so it ends when the sheet's content is deleted and
    // sync never runs on widgets that are gone.
    connect(this, &IntegrationsPage::stateChanged, content, sync);
    VSheet::Options options;
    detached_task::runDetached(
        [](QPointer<IntegrationsPage> page, QWidget *sheetContent, VSheet::Options with) -> QCoro::Task<> {
            if (!page)
                co_return;
            co_await VSheet::open(page, sheetContent, with);
        }(this, content, options),
        u"IntegrationsPage.layoutSheet"_s);
}
