/*
 * Draws a scrolling page about four desktop video editors and installs the Adobe panel from it.
 * The state is kept outside the widgets: _render() empties the body and builds it again from
 * _status, _installing and _expanded, and the methods that change one of these call it afterwards.
 * Status comes from the shared DesktopNleBridge, first as the bridge holds it at construction,
 * then from a scan that refresh() awaits. Both coroutines are started detached from the page, so
 * after their wait they check that it still exists before they touch it. The text of the cards
 * comes from the static list in editors().
 */
#include "Integrations/nle_setup_page.h"

#include "Components/long_form_common.h"
#include "Components/tint_panel.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Logos/brand_logo.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

// Milliseconds: the message about an install is given five seconds.
constexpr int kSnackMs = 5000;
const QColor kResolve = accentColor(AccentToken::resolve);
const QColor kInstalled = accentColor(AccentToken::emerald);

// Returns an icon without a parent: the layout it is added to gives it one, so a caller that does
// not add it has to delete it.
IconView *tintedIcon(AppIcon icon, const QColor &colour, int size)
{
    auto *view = new IconView(icon, ColorRole::textSecondary, size);
    view->setFixedColor(colour);
    return view;
}

QString quoted(const QString &value) { return u"\u201C"_s + value + u"\u201D"_s; }

} // namespace

// The order here is the order of the cards on the page. An id does several jobs: it is the key in
// _expanded, the name passed to BrandLogo, the ending of the card's object names and the value the
// constructor compares with initialEditor, so a change to an id reaches all of these.
const QList<NleSetupPage::Editor> &NleSetupPage::editors()
{
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid and callers share one list.
    static const QList<Editor> list = {
        {u"davinci"_s, u"Blackmagic DaVinci Resolve"_s, u"Python Scripting API"_s, AccentToken::resolve,
         u"Studio & Free versions (17.0–19.0+)"_s,
         {u"Automatic B-Roll cut insertion into primary and overlay video tracks"_s,
          u"Timeline color-coded marker injection (Orange: hook, Blue: b-roll, Purple: CTA)"_s,
          u"Auto-bins generation & clip metadata tagging"_s,
          u"Export CMX 3600 EDL with 1-click clipboard & filesystem launch"_s},
         {u"1. Open DaVinci Resolve on your workstation."_s,
          u"2. Press Preferences (Ctrl+, or Cmd+,) > System tab > General."_s,
          u"3. Set "_s + quoted(u"External scripting using"_s) + u" to "_s + quoted(u"Local"_s) + u" and click Save."_s,
          u"4. Export or launch any B-Roll timeline from VantrelAI Studio — it connects instantly!"_s}},
        {u"premiere"_s, u"Adobe Premiere Pro CC"_s, u"In-App CEP Panel & FCPXML"_s, AccentToken::premiere,
         u"v14.0 to 2025+ (Windows & macOS)"_s,
         {u"Dedicated docked CEP extension panel: Window > Extensions > Vantrel AI Studio"_s,
          u"Direct timeline sequence creation & subtitle caption track insertion"_s,
          u"Final Cut Pro 7 XML interchange (.xml) format with 100% timecode accuracy"_s,
          u"Supports 9:16 vertical shorts/reels and 16:9 widescreen projects"_s},
         {u"1. Click "_s + quoted(u"Install Premiere & After Effects Extension"_s) + u" above."_s,
          u"2. In Premiere Pro, open Window > Extensions > Vantrel AI Studio."_s,
          u"3. You can also import exported .xml timelines via File > Import."_s}},
        {u"aftereffects"_s, u"Adobe After Effects CC"_s, u"Kinetic Motion & aerender"_s, AccentToken::lavender,
         u"v17.0 to 2025+ (Windows & macOS)"_s,
         {u"Automated composition builder for animated kinetic typography"_s,
          u"Overshoot, spring, and elastic bounce expression automation"_s,
          u"Direct aerender headless CLI background rendering integration"_s,
          u"Audio-synchronized keyframe generators"_s},
         {u"1. In After Effects: Preferences > Scripting & Expressions."_s,
          u"2. Check "_s + quoted(u"Allow Scripts to Write Files and Access Network"_s) + u"."_s,
          u"3. Open Window > Extensions > Vantrel AI Studio to generate motion comps."_s}},
        {u"finalcut"_s, u"Apple Final Cut Pro"_s, u"FCPXML 1.10 • Zero Config"_s, AccentToken::finalCut,
         u"v10.6 to 11.0+ (macOS)"_s,
         {u"Pure zero-config Apple FCPXML 1.10 standard format"_s,
          u"Separate audio roles assigned automatically: Dialogue, Music, and Effects"_s,
          u"Timeline markers with notes and duration"_s,
          u"Direct 1-click launch into Final Cut Pro on macOS workstations"_s},
         {u"1. Zero plugins or extension setups needed."_s, u"2. In Final Cut Pro: File > Import > XML..."_s,
          u"3. Select the exported .fcpxml file — your primary storyline, audio roles, and video lanes appear instantly!"_s}},
    };
    return list;
}

// Sets up once the parts that last: frame, refresh button, scroll area and its column. What stands
// inside the column is left to _render(). The bridge's present status is taken first, so that
// there is something to draw before the scan ends.
NleSetupPage::NleSetupPage(QString initialEditor, QWidget *parent)
    : QWidget(parent)
    , _status(DesktopNleBridge::instance().status())
{
    page_sheet::attach(this, feature_rules::settingsPages);
    auto *frame = new PageFrame(this, u"NleSetupPage"_s,
                                {.title = u"Video Editors & NLE Bridge"_s, .body = PageFrame::Body::fixed});
    // An id counts only if it is in the list: davinci opens the Resolve card, while an id that
    // matches none leaves all four closed. This has to come before the first _render(), which
    // reads the set.
    for (const Editor &editor : editors()) {
        if (editor.id == initialEditor)
            _expanded.insert(editor.id);
    }

    QVBoxLayout *root = frame->body();
    auto *refreshButton = frame->addIconAction(AppIcon::refresh, u"Refresh Process & Extension Status"_s,
                                               u"refreshButton"_s, ColorRole::textSecondary);
    // With the page as context object the connection ends when the page is destroyed; a refresh
    // already under way is covered by the check inside refresh().
    connect(refreshButton, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(refresh(), u"NleSetupPage.refresh"_s); });

    auto *scroll = new QScrollArea;
    // The content follows the width of the viewport as far as its minimum size allows, so long
    // labels wrap inside it. With the horizontal bar off, text running past the edge could not be
    // scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    auto *content = new QWidget;
    style::addClass(content, u"transparent"_s);
    // This is the layout of the scrolled content, and setWidget() below hands that content to the
    // scroll area, so neither needs deleting here.
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(20, 16, 20, 48);
    _body->setSpacing(16);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    // Needs _body and _expanded to be set already.
    _render();
    // The cards are built with the colours of the moment: a theme switch builds them again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, &NleSetupPage::_render);
    // A constructor cannot wait, so the scan runs on its own and draws the page again when it has
    // an answer.
    detached_task::runDetached(refresh(), u"NleSetupPage.scan"_s);
}

// Several cards can be open at once, since opening one leaves the others in the set alone. The
// page is drawn again even if the card was already in the wanted state.
void NleSetupPage::setExpanded(const QString &editorId, bool expanded)
{
    if (expanded)
        _expanded.insert(editorId);
    else
        _expanded.remove(editorId);
    _render();
}

// Nothing holds back a second call while one is waiting: calls may overlap, and the one that
// finishes last decides what is shown.
QCoro::Task<> NleSetupPage::refresh()
{
    // The page can be closed while the scan runs. QPointer turns null when that happens, whereas a
    // plain this would dangle.
    QPointer self = this;
    const DesktopNleStatus scanned = co_await DesktopNleBridge::instance().scanRunningEditors();
    if (!self)
        co_return;
    // The whole status is replaced, so the running chips and the install state of the panel change
    // in the same drawing.
    _status = scanned;
    _render();
}

// Works in a fixed order: block a second run, show the busy button, wait, take over the new
// status, then report. The steps after the wait are skipped if the page has gone.
QCoro::Task<> NleSetupPage::_runInstaller()
{
    if (_installing)
        co_return;
    QPointer self = this;
    // Set before the wait, so a second call made during the install returns at the check above.
    _installing = true;
    _render();
    const QJsonObject answer = co_await DesktopNleBridge::instance().installPremiereExtension();
    if (!self)
        co_return;
    _installing = false;
    // The installed mark does not come from the answer: the status is read from the bridge again.
    // Both it and the cleared flag must be in place before _render() draws the panel card.
    _status = DesktopNleBridge::instance().status();
    _render();
    // A missing or non-boolean success counts as a failure. An empty answer, for example, gives
    // false and an empty message, so the user reads "Installation failed." in the error style.
    const bool success = answer.value(u"success"_s).toBool(false);
    QString message = answer.value(u"message"_s).toString();
    if (message.isEmpty())
        message = success ? u"CEP Extension installed successfully! In Premiere & After Effects: Window > Extensions > Vantrel AI Studio."_s
                          : u"Installation failed."_s;
    showVSnackBar(this, message, SnackBarOptions{}.withDurationMs(kSnackMs).withIsSuccess(success).withIsError(!success));
}

// Fills the body from top to bottom: header, panel card, heading, one card for each editor,
// closing note. A pointer to a widget in the body must not be kept across this call.
void NleSetupPage::_render()
{
    // The control that had the focus is rebuilt: the focus goes to the page rather than to the
    // next control down the list, which would scroll the list away from where the user was.
    if (QWidget *focused = QApplication::focusWidget(); focused && _body->parentWidget()->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    // The focus test above has to run first, as it needs the old widgets still in their place.
    layout_utils::clearLayout(_body);
    _body->addWidget(_buildHeader());
    _body->addWidget(_buildPanelCard());
    _body->addWidget(label(u"Supported Video Editors & Configuration"_s, u"title-md text-primary"_s));
    for (const Editor &editor : editors())
        _body->addWidget(_buildEditorCard(editor));
    auto *closing = new QWidget;
    auto *note = new QHBoxLayout(closing);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(8);
    note->addWidget(tintedIcon(AppIcon::verified, kInstalled, 18), 0, Qt::AlignTop);
    note->addWidget(label(u"All Vantrel AI video exports strictly adhere to SMPTE, CMX 3600, FCPXML 1.10, and Adobe "
                         u"ExtendScript open standards with zero vendor lock-in."_s,
                         u"body-sm text-secondary"_s), 1);
    _body->addWidget(closing);
    // Takes up spare height, so that in a tall window the closed cards stay together at the top
    // instead of spreading out.
    _body->addStretch(1);
}

QWidget *NleSetupPage::_buildHeader()
{
    auto *card = new QFrame;
    card->setObjectName(u"nleHeader"_s);
    style::addClass(card, u"nle-header"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *tile = new QLabel;
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmap(AppIcon::video, kResolve, 24));
    style::addClass(tile, u"nle-header-tile"_s);
    head->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Studio NLE Bridge Engine"_s, u"title-lg text-primary"_s));
    titles->addWidget(label(u"DaVinci Resolve • Premiere Pro • After Effects • Final Cut Pro"_s, u"body-sm text-secondary"_s));
    head->addLayout(titles, 1);
    column->addLayout(head);
    column->addWidget(label(u"Vantrel AI directly communicates with your pro timeline editors. Inject assembled B-Roll, "
                           u"markers, subtitle tracks, and kinetic typography directly into your active project."_s,
                           u"body-md text-secondary"_s));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    // Gives the word after the editor's name: resolveRunning true makes "Resolve: Running", false
    // makes "Resolve: Offline".
    const auto state = [](bool running) { return running ? u"Running"_s : u"Offline"_s; };
    flow->addWidget(_buildStatusChip(AccentToken::resolve, _status.resolveRunning, u"Resolve: "_s + state(_status.resolveRunning)));
    flow->addWidget(_buildStatusChip(AccentToken::premiere, _status.premiereRunning, u"Premiere: "_s + state(_status.premiereRunning)));
    flow->addWidget(_buildStatusChip(AccentToken::lavender, _status.afterEffectsRunning,
                                     u"After Effects: "_s + state(_status.afterEffectsRunning)));
    // No running flag is read for Final Cut: its chip has a fixed text and is passed false, so it
    // gets the neutral tone.
    flow->addWidget(_buildStatusChip(AccentToken::finalCut, false, u"Final Cut: Ready"_s));
    column->addWidget(chips);
    return card;
}

// The parameter label hides the label() helper inside this function, so the text is made with a
// QLabel directly.
QWidget *NleSetupPage::_buildStatusChip(AccentToken accent, bool active, const QString &label)
{
    auto *chip = new QFrame;
    chip->setObjectName(u"statusChip"_s);
    // Leaves the state readable from outside through the dynamic property active.
    chip->setProperty("active", active);
    chip->setAccessibleName(label);
    // Off, a chip is grey whatever the editor.
    const QString tone = active ? accentName(accent) : accentName(AccentToken::neutral);
    // With active true and the resolve accent, frame and dot both take that accent's name as their
    // tone. With false both take neutral, and the frame gets nle-chip-off.
    style::addClass(chip, active ? u"tone-status nle-chip"_s : u"nle-chip nle-chip-off"_s);
    style::setTone(chip, tone);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(6);
    auto *dot = new QLabel;
    dot->setFixedSize(8, 8);
    style::addClass(dot, u"tone-dot nle-chip-dot"_s);
    style::setTone(dot, tone);
    row->addWidget(dot);
    auto *name = new QLabel(label);
    name->setObjectName(u"statusChipLabel"_s);
    name->setTextFormat(Qt::PlainText);
    style::addClass(name, u"tone-text nle-chip-label"_s);
    // The name does not follow the dot when the chip is off: it takes text2 instead of neutral.
    style::setTone(name, active ? tone : u"text2"_s);
    row->addWidget(name);
    return chip;
}

// Two values shape this card: premiereExtensionInstalled picks the badge, the colours and the
// words, while _installing decides whether the button can be pressed. An installed panel leaves
// the button active, so that it can be installed again.
QWidget *NleSetupPage::_buildPanelCard()
{
    const bool installed = _status.premiereExtensionInstalled;
    auto *card = new QFrame;
    card->setObjectName(u"panelCard"_s);
    style::addClass(card, installed ? u"nle-panel nle-panel-installed"_s : u"nle-panel"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new BrandLogo(u"premiere"_s, 32));
    head->addWidget(new BrandLogo(u"aftereffects"_s, 32));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Adobe Creative Cloud In-App Panel"_s, u"title-md text-primary"_s));
    titles->addWidget(label(u"Premiere Pro v14.0–2025+ & After Effects v17.0–2025+"_s, u"body-sm text-secondary"_s));
    head->addLayout(titles, 1);
    // One tone serves both badge and button, so the two change together.
    const QString panelTone = installed ? accentName(AccentToken::emerald) : u"primary"_s;
    auto *badge = new QLabel(installed ? u"Installed"_s : u"1-Click Setup"_s);
    badge->setObjectName(u"panelBadge"_s);
    style::addClass(badge, u"tone-soft nle-panel-badge"_s);
    style::setTone(badge, panelTone);
    head->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addWidget(label(u"Installs the official "_s + quoted(u"Vantrel AI Studio"_s)
                               + u" CEP extension panel directly into Adobe CEP extensions directory and configures "
                                 u"PlayerDebugMode automatically. Zero manual file moving needed."_s,
                           u"body-sm text-secondary"_s));

    auto *install = new QPushButton;
    install->setObjectName(u"installButton"_s);
    install->setCursor(Qt::PointingHandCursor);
    install->setMinimumHeight(44);
    style::addClass(install, u"tone-fill nle-install"_s);
    style::setTone(install, panelTone);
    // During an install the button is disabled and gets no click handler; the _render() after the
    // wait in _runInstaller() builds a usable one.
    if (_installing) {
        install->setEnabled(false);
        install->setText(u"Configuring CEP Panel..."_s);
        auto *spinner = new ProgressSpinner(16, 2, ColorRole::textOnPrimary, install);
        spinner->setFixedColor(Qt::white);
        // No layout places the spinner, so it is put there by hand: at the button's minimum height
        // of 44, a spinner of 16 is centred by (44 - 16) / 2 = 14.
        spinner->move(14, 14);
    } else {
        install->setIcon(icons::icon(installed ? AppIcon::check : AppIcon::download, Qt::white, 18));
        install->setText(installed ? u"Re-install / Update In-App Panel"_s
                                   : u"Install Premiere & After Effects Extension (1-Click)"_s);
        connect(install, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_runInstaller(), u"NleSetupPage.install"_s); });
    }
    column->addWidget(install);
    return card;
}

// Builds the details only for a card whose id is in _expanded. A closed card has no hidden
// editorDetails_ widget, so a search for one finds nothing.
QWidget *NleSetupPage::_buildEditorCard(const Editor &editor)
{
    const bool expanded = _expanded.contains(editor.id);
    auto *card = new QFrame;
    card->setObjectName(u"editor_"_s + editor.id);
    style::addClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QPushButton;
    header->setObjectName(u"editorHeader_"_s + editor.id);
    header->setCursor(Qt::PointingHandCursor);
    header->setAccessibleName(editor.title);
    // Without this the button's own frame and background would show behind the row.
    header->setStyleSheet(u"QPushButton { background: transparent; border: none; text-align: left; }"_s);
    auto *row = new QHBoxLayout(header);
    // A button does not size itself by its layout: the layout keeps it tall enough once styled.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new BrandLogo(editor.id, 36));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    auto *title = label(editor.title, u"title-sm text-primary"_s);
    title->setWordWrap(true);
    line->addWidget(title, 1);
    auto *badge = new QLabel(editor.badge);
    style::addClass(badge, u"tone-soft nle-editor-badge"_s);
    style::setTone(badge, editor.accent);
    line->addWidget(badge, 0, Qt::AlignVCenter);
    titles->addLayout(line);
    titles->addWidget(label(editor.versions, u"body-sm text-secondary"_s));
    row->addLayout(titles, 1);
    row->addWidget(new IconView(expanded ? AppIcon::chevronUp : AppIcon::chevronDown, ColorRole::textSecondary, 18));
    // The id is copied because the handler outlives this call. Whether to open or close is looked
    // up at the click, so the handler reverses the state of that moment.
    connect(header, &QPushButton::clicked, this, [this, id = editor.id] { setExpanded(id, !_expanded.contains(id)); });
    column->addWidget(header);
    if (!expanded)
        return card;

    auto *details = new QWidget;
    details->setObjectName(u"editorDetails_"_s + editor.id);
    auto *inner = new QVBoxLayout(details);
    inner->setContentsMargins(16, 0, 16, 16);
    inner->setSpacing(8);
    auto *rule = new QFrame;
    style::addClass(rule, u"divider"_s);
    rule->setFixedHeight(1);
    inner->addWidget(rule);
    inner->addWidget(label(u"Capabilities:"_s, u"label-md text-primary"_s));
    for (const QString &capability : editor.capabilities) {
        auto *item = new QHBoxLayout;
        item->setSpacing(8);
        // Aligned to the top, so the tick stays beside the first line when the text wraps.
        item->addWidget(tintedIcon(AppIcon::checkCircle, editor.colour(), 16), 0, Qt::AlignTop);
        item->addWidget(label(capability, u"body-sm text-secondary"_s), 1);
        inner->addLayout(item);
    }
    auto *box = new TintPanel(editor.colour(), 0.08, 0.2, 12);
    auto *steps = new QVBoxLayout(box);
    steps->setContentsMargins(12, 10, 12, 12);
    steps->setSpacing(6);
    steps->addWidget(label(u"Quick Setup Steps:"_s, u"label-md text-primary"_s));
    // The numbers are part of the texts and are not made here, so steps added or moved in
    // editors() need their numbers changed by hand.
    for (const QString &step : editor.steps)
        steps->addWidget(label(step, u"body-sm text-secondary"_s));
    inner->addWidget(box);
    column->addWidget(details);
    return card;
}
