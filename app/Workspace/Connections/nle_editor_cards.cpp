/*
 * Builds the desktop video editor cards of a workspace's connections and supplies the texts of
 * their setup guide. A fixed table of editors drives both: the cards walk it in order, and the
 * guide looks up its badge colours there by editor id. Running state comes from a single copy of
 * the bridge's status taken when the cards are built, so showing newer state means building the
 * cards again. A tap on a card leads to the guide dialog, which is opened with the texts from
 * here.
 */
#include "Workspace/Connections/nle_editor_cards.h"

#include "Services/State/desktop_nle_bridge.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "UI/Logos/brand_logo.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Workspace/Brand/brand_settings_integrations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace nle_editors {

namespace {


// A small rounded label whose fill is its own colour at 38/255, about 15 % opacity. With `border`
// it also gets an outline at 77/255, about 30 %, which sets the running mark apart from the plain
// badge beside it.
QLabel *pill(const QString &text, const QColor &colour, int fontPx, QWidget *parent, bool border = false)
{
    return new AccentLabel(text, colour,
                         {.fill = 38 / 255.0, .border = border ? 77 / 255.0 : 0.0, .radius = 6, .padding = {6, 2, 6, 2},
                          .fontSize = fontPx, .fontWeight = 700},
                         parent);
}

} // namespace

// The texts are built on the first call and live until the program ends, so callers may keep the
// reference. Building them calls editors(), so editors() must not call back into this function:
// the static would then be initialised from within its own initialisation.
const GuideTexts &connectionsGuide()
{
    // Takes the badge colour from the editor table, so that guide and card cannot drift apart. For
    // "premiere_pro" it skips the first entry and returns 0x536DFE from the second.
    const auto colour = [](const char *id) {
        for (const Editor &e : editors())
            if (e.id == QLatin1StringView(id))
                return e.badgeColor;
        // An id that is not in the table gives an invalid QColor, not an error, so a new guide
        // entry needs the same id spelled the same way in editors().
        return QColor();
    };
    static const GuideTexts texts = {{
        {u"davinci_resolve"_s, u"Blackmagic DaVinci Resolve (Studio & Free)"_s, u"Python API • Win & Mac"_s,
         colour("davinci_resolve"),
         {u"1. Open DaVinci Resolve on your workstation."_s,
          u"2. Open Preferences (Ctrl+, or Cmd+,) > System tab > General."_s,
          u"3. Change 'External scripting using' dropdown to 'Local' and click Save."_s,
          u"4. DaVinci Resolve is now ready for auto-cuts, media bins, and colored marker injection!"_s}},
        {u"premiere_pro"_s, u"Adobe Premiere Pro CC (v14.0–2025+)"_s, u"In-App CEP Panel • Win & Mac"_s,
         colour("premiere_pro"),
         {u"1. Click the 'Install Premiere Extension' button below (or use install_extension.bat)."_s,
          u"2. Launch or restart Adobe Premiere Pro CC."_s,
          u"3. In Premiere Pro, click: Window > Extensions > Vantrel AI Studio."_s,
          u"4. The panel docks directly in your workspace to auto-inject clips and subtitle tracks!"_s},
         true},
        {u"after_effects"_s, u"Adobe After Effects CC (v17.0–2025+)"_s, u"Motion Graphics & aerender"_s,
         colour("after_effects"),
         {u"1. In After Effects: Preferences > Scripting & Expressions > Check 'Allow Scripts to Write Files and Access Network'."_s,
          u"2. Click 'Install Premiere & After Effects Extension' below."_s,
          u"3. In After Effects, click: Window > Extensions > Vantrel AI Studio."_s,
          u"4. Direct composition auto-builder, bounce/spring kinetic typography expressions, and aerender support!"_s},
         true},
        {u"final_cut_pro"_s, u"Apple Final Cut Pro (v10.6–11.0+)"_s, u"FCPXML 1.10 • Zero Config"_s,
         colour("final_cut_pro"),
         {u"1. Zero plugins or setup needed! Final Cut Pro natively supports our FCPXML 1.10."_s,
          u"2. In VantrelAI, export or copy your project FCPXML file."_s,
          u"3. In Final Cut Pro: File > Import > XML... and select the file."_s,
          u"4. Primary storyline, video overlay lanes, audio roles (dialogue, music, effects), and markers load instantly!"_s}},
    }, {}};
    return texts;
}

// The order here is the order of the cards. Each id is also a key elsewhere: isRunning() compares
// it, the guide finds its colour by it, and the card's logo and object name are made from it.
// Renaming one means changing those places too.
const QList<Editor> &editors()
{
    static const QList<Editor> list = {
        {u"davinci_resolve"_s, u"Blackmagic DaVinci Resolve"_s, u"Python API"_s, QColor(0xE1, 0x1D, 0x48),
         u"Direct timeline injection, media pool bins & silence ripple cut"_s},
        {u"premiere_pro"_s, u"Adobe Premiere Pro CC"_s, u"In-App CEP Panel"_s, QColor(0x53, 0x6D, 0xFE),
         u"Docked panel, ExtendScript automation & caption tracks"_s},
        {u"after_effects"_s, u"Adobe After Effects CC"_s, u"CEP & aerender"_s, QColor(0x99, 0x99, 0xFF),
         u"Motion comps, kinetic typography expressions & headless aerender"_s},
        {u"final_cut_pro"_s, u"Apple Final Cut Pro"_s, u"FCPXML 1.10"_s, QColor(0x18, 0xFF, 0xFF),
         u"Primary storyline spines, overlay lanes & audio roles"_s},
    };
    return list;
}

bool isRunning(const QString &editorId, const DesktopNleStatus &status)
{
    if (editorId == u"davinci_resolve"_s)
        return status.resolveRunning;
    if (editorId == u"premiere_pro"_s)
        return status.premiereRunning;
    if (editorId == u"after_effects"_s)
        return status.afterEffectsRunning;
    // "final_cut_pro" ends here, as does an unknown id, so such a card never gets the running
    // class or pill.
    return false;
}

// Returns the cards in table order without a parent: the caller owns them until it puts them into
// a layout or gives them a parent. `context` is where a tap opens the guide, not the parent of the
// cards.
QList<QWidget *> buildEditorCards(QWidget *context)
{
    QList<QWidget *> cards;
    const DesktopNleStatus status = DesktopNleBridge::instance().status();
    const AppColors c = AppThemeContext::colors();
    // The tap handlers live as long as the cards and may outlast the context. The QPointer turns
    // null when that widget is destroyed, and the tap then does nothing, as it does for a null
    // context.
    QPointer<QWidget> owner = context;
    for (const Editor &editor : editors()) {
        const bool running = isRunning(editor.id, status);
        auto *card = new brand_settings::TapCard;
        card->setObjectName(u"editorCard_"_s + editor.id);
        style::addClass(card, u"card radius-sm"_s);
        style::toggleClass(card, u"editor-running"_s, running);
        card->setOnTap([owner] {
            if (owner)
                showNleSetupGuideDialog(owner);
        });
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new BrandLogo(editor.id, 40, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        auto *title = new ElidedLabel(editor.title, card);
        style::addClass(title, u"title-sm"_s);
        // The title takes the spare width and is the part that shortens, so the badge and the
        // running pill beside it keep their full size on a narrow card.
        titleRow->addWidget(title, 1);
        titleRow->addWidget(pill(editor.badge, editor.badgeColor, 9, card));
        if (running) {
            auto *mark = pill(u"● RUNNING"_s, c.success, 9, card, true);
            mark->setObjectName(u"runningPill"_s);
            titleRow->addWidget(mark);
        }
        texts->addLayout(titleRow);
        auto *description = new ElidedLabel(editor.description, card);
        style::addClass(description, u"body-sm text-secondary"_s);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        row->addWidget(new IconView(AppIcon::chevronRight, ColorRole::textTertiary, 18, card));
        cards << card;
    }
    return cards;
}

void showNleSetupGuideDialog(QWidget *context, std::function<void()> onInstalled)
{
    // Passing the texts selects the overload that takes a guide; without them this function would
    // call itself.
    showNleSetupGuideDialog(context, connectionsGuide(), std::move(onInstalled));
}

} // namespace nle_editors
