/*
 * Shows the settings hub from one table of tiles, in a wide shape (a sidebar beside a detail area)
 * and a narrow one (two segments, or the open page alone). The sections, the search and the
 * selection all refer to tiles by table index. rebuild() makes the whole body anew when the shape,
 * segment or theme changes, rebuildList() refills only the list, and showDetail() fills the area
 * beside it. The search box and the pane outlive a rebuild: they are moved under the hub before
 * the old body is deleted. Back keys and clicks go through goBack().
 */
#include "Settings/settings_hub.h"

#include "Components/link_opener.h"
#include "Components/settings_page_parts.h"
#include "Components/vantrel_app_bar.h"
#include "Routes/page_registry.h"
#include "Services/Backend/api_config.h"
#include "Settings/insights_dashboard.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace settings {

namespace {

// The sheet the feedback tile opens; offered once it is part of the build.
const QString kFeedbackSheet = u"FeedbackSheet"_s;

} // namespace

// The position in this table is the tile's identity: sections are ranges of it, and _selected and
// the buttons' object names carry the index. A new tile must therefore stand among the tiles of
// its section. An entry has either a page name, created through the page registry, or an action
// that is run in place of opening a page.
const std::vector<_SettingsTileData> &_allTiles()
{
    static const std::vector<_SettingsTileData> tiles = {
        {AppIcon::user, u"Account Info"_s, u"Your name, birth date & profile details"_s, AccentToken::periwinkle, u"AccountInfoPage"_s},
        {AppIcon::history, u"History"_s, u"View your generation history"_s, AccentToken::lime, u"HistoryPage"_s},
        {AppIcon::diagnostics, u"Studio Insights"_s, u"Output velocity, weekly activity & streak heatmap"_s, AccentToken::purple, u"InsightsPage"_s},
        {AppIcon::globe, u"Active Sessions"_s, u"Manage signed-in devices"_s, AccentToken::royalViolet, u"ActiveSessionsScreen"_s},
        {AppIcon::lock, u"Change Password"_s, u"Update your credentials"_s, AccentToken::emerald, u"ChangePasswordScreen"_s},
        {AppIcon::mic, u"Audio & Voice"_s, u"Rizad Orid dictation, Whisper API & voice engines"_s, AccentToken::cyan, u"VoiceDictationSettingsPage"_s},
        {AppIcon::verified, u"Studio Safety"_s, u"Workflow guards before publishing & deleting"_s, AccentToken::amber, u"StudioSafetySettingsPage"_s},
        {AppIcon::visibilityOff, u"Privacy & Data Retention"_s, u"Incognito mode, AI training opt-out & data purge"_s, AccentToken::indigo, u"PrivacySettingsPage"_s},
        {AppIcon::settings, u"Interface & Ergonomics"_s, u"Reduced motion, compact density, sound chimes & haptics"_s, AccentToken::pink, u"InterfaceSettingsPage"_s},
        {AppIcon::send, u"Email Notifications"_s, u"Render alerts, growth digest & workspace updates"_s, AccentToken::rose, u"EmailNotificationsPage"_s},
        {AppIcon::link, u"Integrations"_s, u"Video editors, Notion, GSheets, Drive & Zapier"_s, AccentToken::zapier, u"IntegrationsPage"_s},
        {AppIcon::build, u"Developer & MCP"_s, u"API keys, one-time secrets & Claude/Antigravity integration"_s, AccentToken::indigo, u"DeveloperMcpPage"_s},
        {AppIcon::lightbulb, u"Skills"_s, u"Custom AI prompts, rules & instructions"_s, AccentToken::emerald, u"SkillsHubPage"_s},
        {AppIcon::briefcase, u"LinkedIn Connected App"_s, u"Showcase Vantrel AI under Connected apps on your LinkedIn profile"_s, AccentToken::linkedIn, u"LinkedinConnectedAppPage"_s},
        {AppIcon::image, u"Appearance"_s, u"Theme presets, accents & display mode"_s, AccentToken::purple, u"AppearancePage"_s},
        {AppIcon::infoCircle, u"About Us"_s, u"Learn about VantrelAI"_s, AccentToken::cyan, u"AboutPage"_s},
        {AppIcon::edit, u"Give Feedback"_s, u"Tell us what's working & what's not"_s, AccentToken::pink, {}, _openFeedbackForm},
        {AppIcon::forum, u"Join Community"_s, u"Connect with creators on WhatsApp"_s, AccentToken::whatsApp, {}, _openWhatsAppCommunity},
        {AppIcon::infoOutline, u"Legal"_s, u"Privacy Policy, Terms & Cookies"_s, AccentToken::grey, u"LegalHubPage"_s},
        {AppIcon::logout, u"Logout"_s, u"Sign out of your account"_s, AccentToken::orange, u"LogoutPage"_s},
        {AppIcon::trash, u"Delete Account"_s, u"Permanently remove your data"_s, AccentToken::destructive, u"DeleteAccountPage"_s, {}, true},
    };
    return tiles;
}

// Matches the title exactly, case included, and gives -1 when there is none.
int _tileIndex(const QString &title)
{
    const auto &tiles = _allTiles();
    for (int i = 0; i < int(tiles.size()); ++i) {
        if (tiles[size_t(i)].title == title)
            return i;
    }
    return -1;
}

// Cuts the table into half-open ranges, each starting where the one before ends, so a tile added
// between two borders joins a section by its position alone. With the present table voice is 5 and
// integrations 10, so "Studio Preferences" holds tiles 5 to 9. The borders are found by title, so
// renaming a border tile means renaming it here too: with voice at -1 the account section would be
// empty and its tiles would appear under "Studio Preferences".
const std::vector<_Section> &_sections()
{
    static const std::vector<_Section> sections = [] {
        const int voice = _tileIndex(u"Audio & Voice"_s);
        const int integrations = _tileIndex(u"Integrations"_s);
        const int appearance = _tileIndex(u"Appearance"_s);
        const int about = _tileIndex(u"About Us"_s);
        const int danger = _tileIndex(u"Delete Account"_s);
        return std::vector<_Section>{
            {u"Your Account"_s, 0, voice},
            {u"Studio Preferences"_s, voice, integrations},
            {u"Integrations & Tools"_s, integrations, appearance},
            {u"Appearance"_s, appearance, about},
            {u"Support & Legal"_s, about, danger},
            {u"Danger Zone"_s, danger, int(_allTiles().size())},
        };
    }();
    return sections;
}

// Makes queries comparable: "  Legal " becomes "legal", and a text of blanks alone counts as no
// query.
QString normalizedQuery(const QString &text)
{
    return text.trimmed().toLower();
}

// Decides whether a tile is shown and whether a tap on it does anything. An index outside the
// table is refused rather than read, so callers may pass one unchecked.
bool isOffered(int index)
{
    const auto &tiles = _allTiles();
    if (index < 0 || index >= int(tiles.size()))
        return false;
    const _SettingsTileData &tile = tiles[size_t(index)];
    // An action tile has no page to look up. Of these, only the feedback tile depends on something
    // else, the sheet it opens.
    if (tile.action)
        return tile.title != u"Give Feedback"_s || pages::canOpen(kFeedbackSheet);
    return pages::has(tile.page);
}

// Expects a query that went through normalizedQuery(): the texts are lowered here but the query is
// not, so a capital letter in it would match nothing. For example "data" finds tiles 7 (title) and
// 20 (subtitle), if both are offered. The result keeps the table's order, and an empty query
// returns all the offered tiles.
std::vector<int> _filteredTiles(const QString &query)
{
    std::vector<int> found;
    const auto &tiles = _allTiles();
    for (int i = 0; i < int(tiles.size()); ++i) {
        const _SettingsTileData &tile = tiles[size_t(i)];
        if (isOffered(i)
            && (query.isEmpty() || tile.title.toLower().contains(query) || tile.subtitle.toLower().contains(query)))
            found.push_back(i);
    }
    return found;
}

void _openFeedbackForm(QWidget *anchor)
{
    pages::open(kFeedbackSheet, anchor);
}

void _openWhatsAppCommunity(QWidget *anchor)
{
    link_opener::openLink(anchor, ApiConfig::communityInviteUrl());
}

} // namespace settings

namespace {

// The colour as a value, for icon tiles that are painted; tileTone() gives the matching name for
// the style rules. A danger tile uses the theme's error colour in both, whatever accent the table
// names, so the two have to change together.
QColor tileAccent(const settings::_SettingsTileData &tile)
{
    return tile.isDanger ? AppThemeContext::colors().error : accentColor(tile.accent);
}

QString tileTone(const settings::_SettingsTileData &tile)
{
    return tile.isDanger ? u"error"_s : accentName(tile.accent);
}

// The button carries no text of its own, because its content is laid over it as labels. The
// accessible name is what a screen reader has to go by.
QPushButton *tapTarget(const QString &name, const QString &accessible)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    style::addClass(button, u"hub-tap"_s);
    return button;
}

QWidget *noMatch(const QString &text)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(10);
    auto *icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(icons::pixmap(AppIcon::search, AppThemeContext::colors().textTertiary, 36));
    column->addWidget(icon);
    auto *label = settings_parts::label(text, u"body-sm text-secondary"_s);
    label->setObjectName(u"noMatch"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return box;
}

QWidget *sectionLabel(const QString &text)
{
    auto *label = settings_parts::label(text, u"caption-medium text-secondary"_s);
    label->setObjectName(u"sectionLabel"_s);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    label->setFont(font);
    return label;
}

// The entrance of new content: a fade, none under reduced motion.
void fadeIn(QWidget *widget, int ms)
{
    if (animations::reducedMotion() || !widget)
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Starts at zero before the animation runs, so no frame shows the widget at full strength
    // first.
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The widget owns the effect and the animation. Removing the effect at the end also deletes
    // it, which is fine by then because the animation has finished with it.
    QPointer<QWidget> target = widget;
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [target] {
        if (target)
            target->setGraphicsEffect(nullptr);   // effects cost every paint
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The section's tiles that this build offers; a section with none shows no label either.
std::vector<int> offeredIn(const settings::_Section &section)
{
    std::vector<int> offered;
    // The end is exclusive: a section of 5 to 10 covers tiles 5 to 9.
    for (int i = section.start; i < section.end; ++i) {
        if (settings::isOffered(i))
            offered.push_back(i);
    }
    return offered;
}

QScrollArea *scrollOf(QWidget *content)
{
    // The scroll area takes ownership of the content. It is resizable with no horizontal bar, so
    // the content follows the available width and scrolls only downwards.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    page_sheet::attach(this, feature_rules::settingsPages);
    setFocusPolicy(Qt::StrongFocus);
    // The hub's body is built again whole (wide or narrow, a theme switch): it takes the frame's
    // fixed area, under the signed-in tabs' bar.
    _frame = new PageFrame(this, u"SettingsPage"_s,
                           {.title = {}, .body = PageFrame::Body::fixed, .bar = new VantrelAppBar(false)});
    _searchBox = buildSearchBox();
    // The mouse's back button reaches the app before the navigators see it.
    qApp->installEventFilter(this);
    // The width before the first layout is only provisional; resizeEvent() corrects the shape when
    // the real size falls on the other side of the limit.
    _wide = isWide(width());
    // Needs the frame and the search box to exist, since it puts the body into the one and reads
    // the focus and query state of the other.
    rebuild();
    // The hub's sheets and pictures carry the colours of the theme they were made under.
    connect(&AppTheme::instance(), &AppTheme::applied, this, &SettingsPage::rebuild);
}

PageNavigator *SettingsPage::pane() const
{
    return _pane;
}

SettingsPage::~SettingsPage()
{
    // The filter sits on the application, which can outlive this page; qApp is null if the
    // application object went first.
    if (qApp)
        qApp->removeEventFilter(this);
}

// Made once for the life of the hub, so the text, the cursor and the undo history survive the
// rebuilds that move the box from body to body.
QWidget *SettingsPage::buildSearchBox()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit;
    _search->setObjectName(u"settingsSearch"_s);
    _search->setPlaceholderText(u"Search preferences & tools…"_s);
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(44);
    _search->addAction(icons::icon(AppIcon::search, ColorRole::textTertiary), QLineEdit::LeadingPosition);
    row->addWidget(_search);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString query = settings::normalizedQuery(text);
        // A change that normalizes to the same query, such as a trailing blank, leaves the list
        // alone.
        if (query == _query)
            return;
        // Read before the new query is stored, because the case below asks whether the query went
        // from empty to filled or back. Take "voice" typed under Preferences and the segment then
        // switched to Insights: box and results stay. Clearing the text there must bring back the
        // dashboard and remove the box, which rebuildList() alone cannot do.
        const bool wasEmpty = _query.isEmpty();
        _query = query;
        syncSearchBox();
        // Under the insights segment the box and the results come and go with the query.
        if (!_wide && _segment == 0 && wasEmpty != _query.isEmpty())
            rebuild();
        else
            rebuildList();
    });
    return box;
}

void SettingsPage::syncSearchBox()
{
    style::addClass(_search, u"hub-search"_s);
    style::toggleClass(_search, u"hub-search-active"_s, !_query.isEmpty());
}

// The query is kept across the switch, so a search in progress goes on showing its results under
// the other segment.
void SettingsPage::setSegment(int segment)
{
    if (segment == _segment)
        return;
    _segment = segment;
    rebuild();
}

void SettingsPage::keepFocus(QWidget *leaving)
{
    // Keys go nowhere once the focused control is deleted; the hub keeps them, so the back
    // keys still work after a tap.
    QWidget *focus = QApplication::focusWidget();
    // Focus inside the search box or the pane is left alone, because both are moved out and go on
    // living. A null leaving widget, as on the very first build, changes nothing.
    if (focus && leaving && leaving->isAncestorOf(focus) && !_searchBox->isAncestorOf(focus)
        && !(_pane && _pane->isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
}

// Replaces the body in a fixed order: save what survives, delete the old body, build the shape
// that fits, refill the list, restore the focus. The shape follows from _wide, then from whether a
// pane is open, then from the segment and the query.
void SettingsPage::rebuild()
{
    // Asked first, since hiding the box below takes the focus away from it.
    const bool searchFocused = _search->hasFocus();
    keepFocus(_body);
    // Both the box and the pane are children of the old body at this point and would be deleted
    // along with it.
    _searchBox->setParent(this);
    _searchBox->hide();
    if (_pane) {
        _pane->setParent(this);
        _pane->hide();
    }
    // The list and detail layouts belong to the body, so their pointers are cleared with it;
    // rebuildList() and showDetail() take null as "not in this shape".
    delete _body;
    _list = nullptr;
    _detail = nullptr;
    _body = new QWidget;
    _frame->body()->addWidget(_body, 1);
    syncSearchBox();

    if (_wide) {
        auto *row = new QHBoxLayout(_body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *side = new QWidget;
        side->setObjectName(u"settingsSidebar"_s);
        auto *column = new QVBoxLayout(side);
        column->setContentsMargins(16, 20, 16, 24);
        column->setSpacing(8);
        column->addWidget(settings_parts::label(u"Settings"_s, u"title-md"_s));
        column->addWidget(settings_parts::label(u"Manage your account"_s, u"body-sm text-secondary"_s));
        column->addSpacing(6);
        column->addWidget(_searchBox);
        // The box was hidden explicitly above, so being added to a visible parent does not bring
        // it back.
        _searchBox->show();
        auto *listHost = new QWidget;
        _list = new QVBoxLayout(listHost);
        _list->setContentsMargins(0, 6, 0, 0);
        _list->setSpacing(4);
        column->addWidget(listHost);
        column->addStretch(1);
        auto *scroll = scrollOf(side);
        scroll->setFixedWidth(290);
        row->addWidget(scroll);
        auto *line = new QFrame;
        style::addClass(line, u"divider"_s);
        line->setFixedWidth(1);
        row->addWidget(line);
        auto *detailHost = new QWidget;
        detailHost->setObjectName(u"settingsDetail"_s);
        _detail = new QVBoxLayout(detailHost);
        _detail->setContentsMargins(0, 0, 0, 0);
        row->addWidget(detailHost, 1);
        // The earlier content went with the old body or was parked under the hub, so showDetail()
        // has nothing to retire. It also skips the fade of the dashboard, which is meant for a
        // change the user made, not for a resize.
        _detailContent = nullptr;
        showDetail();
    } else if (_pane) {
        // Narrowed with a page open in the pane: the page keeps the whole width, and its state.
        auto *bodyLayout = new QVBoxLayout(_body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->addWidget(_pane);
        _pane->show();
    } else {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 16, 20, 32);
        column->setSpacing(12);
        column->addWidget(settings_parts::label(u"Options"_s, u"title-md"_s));
        auto *subtitle = settings_parts::label(_segment == 0 ? u"Studio activity & creation insights"_s
                                                             : u"Manage your account & preferences"_s,
                                               u"body-sm text-secondary"_s);
        subtitle->setObjectName(u"optionsSubtitle"_s);
        column->addWidget(subtitle);
        auto *segments = new QWidget;
        auto *segRow = new QHBoxLayout(segments);
        segRow->setContentsMargins(0, 0, 0, 0);
        segRow->setSpacing(8);
        const QStringList names = {u"Insights"_s, u"Preferences"_s};
        const AppIcon segIcons[] = {AppIcon::diagnostics, AppIcon::settings};
        for (int i = 0; i < 2; ++i) {
            // The buttons are made anew with each rebuild, so the chosen look is decided here once
            // and never has to be updated.
            const bool chosen = _segment == i;
            const QColor accent = AppThemeContext::colors().primary;
            auto *button = new QPushButton(icons::icon(segIcons[i], chosen ? accent : AppThemeContext::colors().textSecondary, 18), names[i]);
            button->setObjectName(u"segment_"_s + QString::number(i));
            button->setCheckable(true);
            button->setChecked(chosen);
            button->setCursor(Qt::PointingHandCursor);
            button->setMinimumHeight(40);
            style::addClass(button, chosen ? u"hub-segment hub-segment-on"_s : u"hub-segment"_s);
            connect(button, &QPushButton::clicked, this, [this, i] { setSegment(i); });
            segRow->addWidget(button, 1);
        }
        column->addWidget(segments);
        // Under the insights segment the box appears only while a query is set; otherwise a user
        // could not see or clear the search that shapes the list.
        if (_segment == 1 || !_query.isEmpty()) {
            column->addWidget(_searchBox);
            _searchBox->show();
        }
        auto *listHost = new QWidget;
        _list = new QVBoxLayout(listHost);
        _list->setContentsMargins(0, 4, 0, 0);
        _list->setSpacing(10);
        auto *bodyLayout = new QVBoxLayout(_body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        if (_segment == 0 && _query.isEmpty()) {
            // The dashboard scrolls on its own and takes the rest of the height.
            column->addWidget(listHost, 1);
            bodyLayout->addWidget(content);
        } else {
            // Here the content is as tall as its rows: the stretch pushes them to the top, and the
            // scroll area takes over when they do not fit.
            column->addWidget(listHost);
            column->addStretch(1);
            bodyLayout->addWidget(scrollOf(content));
        }
    }
    // Fills whichever list the chosen shape has; with only the pane shown there is none, and the
    // call returns at once.
    rebuildList();
    // Typing can itself cause the rebuild, so the box gets its focus back and the user can type
    // on. A box left hidden in the new shape is passed over.
    if (searchFocused && _searchBox->isVisible())
        _search->setFocus(Qt::OtherFocusReason);
    // A rebuild from a resize lays the new body out now, not on the next pass of the event loop.
    _frame->body()->activate();
}

// Empties the list and fills it again for the current shape, query and segment, leaving the rest
// of the body untouched. A query goes before the segment: results replace the sections and the
// dashboard alike.
void SettingsPage::rebuildList()
{
    if (!_list)
        return;
    keepFocus(_list->parentWidget());
    // Removing a layout item does not remove its widget, so both are dropped. The widgets go by
    // deleteLater() because a sidebar entry's own click can lead here, and that button must
    // outlast its signal. Spacings are items without a widget.
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const auto &sections = settings::_sections();
    if (_wide) {
        if (!_query.isEmpty()) {
            const std::vector<int> found = settings::_filteredTiles(_query);
            if (found.empty())
                _list->addWidget(noMatch(u"No settings found"_s));
            for (int index : found)
                _list->addWidget(sidebarEntry(index));
            return;
        }
        for (const settings::_Section &section : sections) {
            const std::vector<int> offered = offeredIn(section);
            // The label is added only after this test, so a section whose tiles are all missing
            // from the build leaves no trace.
            if (offered.empty())
                continue;
            _list->addSpacing(10);
            _list->addWidget(sectionLabel(section.label.toUpper()));
            for (int index : offered)
                _list->addWidget(sidebarEntry(index));
        }
        return;
    }
    if (_segment == 0 && _query.isEmpty()) {
        auto *dashboard = new InsightsDashboardView(true);
        dashboard->setObjectName(u"insights_embedded"_s);
        _list->addWidget(dashboard);
        return;
    }
    if (!_query.isEmpty()) {
        const std::vector<int> found = settings::_filteredTiles(_query);
        if (found.empty()) {
            // Shows the normalized query, so a search for "Foo " is reported as "foo".
            _list->addWidget(noMatch(u"No settings match \"%1\""_s.arg(_query)));
            return;
        }
        _list->addWidget(sectionLabel(u"Search Results (%1)"_s.arg(found.size())));
        // Results share one card without section labels; their order is still the table's.
        _list->addWidget(groupCard(found));
        return;
    }
    for (const settings::_Section &section : sections) {
        const std::vector<int> offered = offeredIn(section);
        if (offered.empty())
            continue;
        _list->addWidget(sectionLabel(section.label));
        _list->addWidget(groupCard(offered));
    }
}

// Expects valid table indexes, as _filteredTiles() and offeredIn() give them: the table is read
// without a check.
QWidget *SettingsPage::groupCard(const std::vector<int> &tiles)
{
    QVBoxLayout *rows = nullptr;
    QFrame *card = settings_parts::card(&rows);
    bool first = true;
    for (int index : tiles) {
        const settings::_SettingsTileData &tile = settings::_allTiles()[size_t(index)];
        // Dividers go between rows and not around them: three tiles get two.
        if (!first)
            rows->addWidget(settings_parts::divider());
        first = false;
        auto *button = tapTarget(u"tile_"_s + QString::number(index), tile.title);
        button->setMinimumHeight(64);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(14);
        const QColor accent = tileAccent(tile);
        row->addWidget(settings_parts::iconTile(tile.icon, accent));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = settings_parts::label(tile.title, u"body-md-medium"_s);
        if (tile.isDanger) {
            style::addClass(title, u"tone-text"_s);
            style::setTone(title, tileTone(tile));
        }
        texts->addWidget(title);
        auto *subtitle = settings_parts::label(tile.subtitle, u"caption text-secondary"_s);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *chevron = new QLabel;
        chevron->setPixmap(icons::pixmap(AppIcon::chevronRight, AppThemeContext::colors().textTertiary, 18));
        row->addWidget(chevron);
        // The labels lie on top of the button and would otherwise be what the mouse hits;
        // transparent to it, they let the press and the hover reach the button.
        for (QLabel *label : button->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Captures the index rather than the tile, and false for a page pushed over the hub
        // instead of opened beside the list.
        connect(button, &QPushButton::clicked, this, [this, index] { _onTileTap(index, false); });
        rows->addWidget(button);
    }
    return card;
}

// The selected look is fixed when the entry is made, so a change of _selected shows only after
// rebuildList().
QWidget *SettingsPage::sidebarEntry(int index)
{
    const settings::_SettingsTileData &tile = settings::_allTiles()[size_t(index)];
    const QColor accent = tileAccent(tile);
    const bool selected = index == _selected;
    auto *button = tapTarget(u"sidebar_"_s + QString::number(index), tile.title);
    button->setMinimumHeight(44);
    if (selected) {
        style::addClass(button, u"tone-picked"_s);
        style::setTone(button, tileTone(tile));
    }
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(10);
    row->addWidget(settings_parts::iconTile(tile.icon, accent, 30));
    auto *title = settings_parts::label(tile.title, u"body-sm"_s);
    // A danger tile keeps its coloured title when it is not selected; the heavier title class and
    // the dot are for the selected one alone.
    if (selected || tile.isDanger) {
        style::addClass(title, selected ? u"tone-text hub-rail-title-on"_s : u"tone-text"_s);
        style::setTone(title, tileTone(tile));
    }
    row->addWidget(title, 1);
    if (selected) {
        auto *dot = new QLabel;
        dot->setFixedSize(6, 6);
        style::addClass(dot, u"tone-dot hub-rail-dot"_s);
        style::setTone(dot, tileTone(tile));
        row->addWidget(dot);
    }
    for (QLabel *label : button->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button, &QPushButton::clicked, this, [this, index] { _onTileTap(index, true); });
    return button;
}

// Handles a tap from either shape. Actions run at once and leave the selection as it is; a page
// goes into the pane or is pushed by the navigation, depending on inPane.
void SettingsPage::_onTileTap(int index, bool inPane)
{
    if (!settings::isOffered(index))
        return;
    const settings::_SettingsTileData &tile = settings::_allTiles()[size_t(index)];
    if (tile.action) {
        tile.action(this);
        return;
    }
    if (inPane) {
        if (index == _selected)
            return;   // the pane and the pages inside it stay
        _selected = index;
        // showDetail() creates a pane only while _pane is null, so the old one has to go for the
        // new selection to get its page.
        delete _pane;
        _pane = nullptr;
        if (_wide) {
            // Moves the highlight in the sidebar; showDetail() then fills the area beside it.
            rebuildList();
            showDetail();
        }
        return;
    }
    // The name is copied into the factory, which makes the page when the navigation asks for it.
    // Tile 1, for example, gets the route "/HistoryPage".
    const QString name = tile.page;
    animations::navigateTo(this, u"/"_s + name, [name]() -> QWidget * { return pages::create(name); });
}

// Puts the dashboard into the detail area when nothing is selected, otherwise the pane. An
// existing pane is reused as it stands, so after a resize or a theme change the user is still on
// the same page inside it. Without a detail area, as in the narrow shape, it does nothing.
void SettingsPage::showDetail()
{
    if (!_detail)
        return;
    QWidget *content = nullptr;
    if (_selected < 0) {
        content = new InsightsDashboardView(false);
        content->setObjectName(u"insights_default"_s);
    } else {
        if (!_pane) {
            _pane = new PageNavigator;
            _pane->setObjectName(u"detailPane_"_s + QString::number(_selected));
            const settings::_SettingsTileData &tile = settings::_allTiles()[size_t(_selected)];
            // The insights page in the pane is the dashboard without the page's own bar.
            QWidget *first = tile.page == u"InsightsPage"_s ? new InsightsDashboardView(false) : pages::create(tile.page);
            _pane->setRootPage(first);
            // The first page's Cancel or back arrow closes the pane, as it would close a pushed page.
            connect(_pane, &PageNavigator::rootCloseRequested, this, [this] {
                closePane();
                setFocus(Qt::OtherFocusReason);
            });
            fadeIn(_pane, 300);
        }
        content = _pane;
    }
    // The old content is retired before the new one is added. A pane the hub still holds is moved
    // under the hub to keep its pages; other content is deleted once control is back in the event
    // loop.
    if (_detailContent && _detailContent != content) {
        if (_detailContent == _pane)
            _detailContent->setParent(this);
        else
            _detailContent->deleteLater();
        _detailContent->hide();
    }
    _detail->addWidget(content);
    content->show();
    // Fades the dashboard only when it takes the place of something; on a fresh body
    // _detailContent is null and it simply appears.
    if (_selected < 0 && _detailContent)
        fadeIn(content, 300);
    _detailContent = content;
}

// Returns the hub to the state with nothing selected, in either shape.
void SettingsPage::closePane()
{
    _selected = -1;
    QPointer<PageNavigator> pane = _pane;
    // Cleared before anything is rebuilt, because rebuild() and showDetail() both take a pane that
    // is set as one to keep on screen.
    _pane = nullptr;
    if (pane) {
        // It may be closing from a button of its own page: it goes later, not with the body.
        pane->hide();
        pane->setParent(this);
        pane->deleteLater();
    }
    if (_wide) {
        // In the wide shape the list loses its highlight and the dashboard returns. The narrow
        // shape had given its whole body to the pane, so there the body is built again.
        rebuildList();
        showDetail();
    } else {
        rebuild();
    }
}

// Takes one step back and tells whether there was one to take. With a second page open inside the
// pane, the first call pops that page, the next closes the pane, and a third returns false, which
// leaves the key or click to whatever surrounds the hub.
bool SettingsPage::goBack()
{
    if (_selected < 0 || !_pane)
        return false;
    if (_pane->canPop())
        return _pane->pop();
    closePane();
    setFocus(Qt::OtherFocusReason);
    return true;
}

void SettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as a return from a pushed page, do not repeat the entrance.
    if (!_built) {
        _built = true;   // the entrance, once the first layout has its real size
        fadeIn(_body, 400);
    }
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = isWide(width());
    // Only crossing the limit between the shapes costs a rebuild; other changes of size are left
    // to the layouts.
    if (wide != _wide) {
        _wide = wide;
        rebuild();
    }
}

void SettingsPage::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out so that holding the key does not close one page after another. If
    // goBack() had nothing to close, the event goes on to the base class and from there to the
    // parents.
    if (PageNavigator::isBackKey(event) && !event->isAutoRepeat() && goBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Buttons take Alt+Left for moving focus, and the mouse's back button reaches the app before
    // the navigators: both are caught here, where the key or click first lands inside the hub.
    const bool backKey = event->type() == QEvent::KeyPress && PageNavigator::isBackKey(static_cast<QKeyEvent *>(event))
        && !static_cast<QKeyEvent *>(event)->isAutoRepeat();
    const bool backClick = event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton;
    // The filter sees the events of the whole application, so all the others leave here before any
    // further work.
    if (!backKey && !backClick)
        return false;
    // Events are also delivered to objects that are no widgets, such as windows, and these fail
    // the cast. isAncestorOf() holds only within one window, so a back key in a separate dialog is
    // not taken by the hub, nor is any while the hub is hidden.
    auto *origin = qobject_cast<QWidget *>(watched);
    if (!origin || !isVisible() || (origin != this && !isAncestorOf(origin)))
        return false;
    // The pane's own pages close first, then the pane; only then the hub itself.
    return goBack();
}
