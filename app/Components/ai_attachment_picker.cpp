/*
 * Builds the three sheets of the attach flow, together with the list and text logic they share. A
 * sheet answers its opener through VSheet::close, with a tile name, the word "hub" or a map that
 * names a page; skill ticks and attached connectors go out through callbacks instead. The skill
 * and connector sheets keep their state in members, redraw by discarding the old widgets and
 * building new ones, and load in a coroutine that checks a QPointer before it writes to the sheet.
 * Widgets are retired rather than deleted on the spot, because a redraw is often started by a
 * button inside them.
 */
#include "Components/ai_attachment_picker.h"

#include "Components/clickable_card.h"
#include "Components/tint_panel.h"
#include "Routes/page_registry.h"
#include "Services/Api/skill_service.h"
#include "Services/State/connector_permission_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/clear_layout.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "animations.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using layout_utils::retire;

namespace {

// Takes a rebuilt widget out of its window at once (a press may still be running in it) and
// deletes it once control is back in the event loop.
constexpr QRgb kEmerald = 0xFF10B981;
constexpr int kErrorLineMax = 160;

QLabel *label(const QString &text, QWidget *parent, std::initializer_list<const char *> classes)
{
    auto *l = new QLabel(text, parent);
    for (const char *c : classes)
        style::addClass(l, QString::fromLatin1(c));
    return l;
}

// A small round-ended badge in a fixed tint.
AccentLabel *tintBadge(const QString &text, const QColor &tint, QWidget *parent)
{
    return new AccentLabel(text, tint,
                         {.fill = 0.14, .border = 0.4, .radius = 999, .padding = {8, 2, 8, 2}, .fontSize = 11, .fontWeight = 700},
                         parent);
}

// A 40 by 40 rounded square in a light tint of a colour.
class TintSquare final : public QWidget {
public:
    TintSquare(QColor tint, QWidget *parent) : QWidget(parent), _tint(std::move(tint)) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(_tint, 0.14));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QColor _tint;
};

// A row of a sheet: a tinted icon square, title and subtitle, optional badge; all one button.
ClickableCard *tileRow(QWidget *parent, const QString &objectName, AppIcon icon, QColor tint, const QString &title,
                       const QString &subtitle, QLabel **subtitleOut, QLabel **badgeOut, const QString &badge)
{
    auto *row = new ClickableCard(parent);
    row->setObjectName(objectName);
    row->setAccessibleName(title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    auto *square = new TintSquare(tint, row);
    auto *squareLayout = new QVBoxLayout(square);
    // Margins of 10 round the 20 pixel icon fill the fixed 40 pixel square exactly.
    squareLayout->setContentsMargins(10, 10, 10, 10);
    auto *glyph = new IconView(icon, ColorRole::primary, 20, square);
    // Replaces the role colour that the constructor asks for, so the icon matches its square.
    glyph->setFixedColor(tint);
    squareLayout->addWidget(glyph);
    // The square and the labels below let mouse events through to the card. Without this, a press
    // on the icon or text would land on the child and not on the row.
    square->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = label(title, row, {"body-md-medium"});
    auto *subtitleLabel = label(subtitle, row, {"body-sm", "text-secondary"});
    // Names are built from the row's own: "skillsTile" gives "skillsTileSubtitle" and
    // "skillsTileBadge".
    subtitleLabel->setObjectName(objectName + u"Subtitle"_s);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    // The badge is created even when its text is empty and is merely hidden, so a caller that
    // asked for badgeOut gets a label it can fill and show later.
    auto *badgeLabel = tintBadge(badge, tint, row);
    badgeLabel->setObjectName(objectName + u"Badge"_s);
    badgeLabel->setVisible(!badge.isEmpty());
    layout->addWidget(badgeLabel);
    for (QWidget *w : {static_cast<QWidget *>(titleLabel), static_cast<QWidget *>(subtitleLabel),
                       static_cast<QWidget *>(badgeLabel)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both out parameters may be null. The labels belong to the row, so the pointers are good for
    // as long as the row lives.
    if (subtitleOut)
        *subtitleOut = subtitleLabel;
    if (badgeOut)
        *badgeOut = badgeLabel;
    return row;
}

// Empties a layout from the front, nested layouts included. Widgets go through retire() because
// the signal that led here may have come from one of them.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            retire(w);
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a widget this frees just the layout's item, not the widget. For a nested layout the
        // item is the layout itself, which has been emptied by now.
        delete item;
    }
}

} // namespace

namespace ai_attachment_picker {

// Appends the skills after the prompt, in list order, under one heading with a closing reminder.
// Names and instructions go in word for word. Without skills the prompt comes back unchanged, with
// no heading.
QString injectSkillsIntoPrompt(const QString &prompt, const QList<WorkspaceSkill> &skills)
{
    if (skills.isEmpty())
        return prompt;
    QString out = prompt + u"\n\n\n---\n# Active Skills & Authoritative Instructions\n"
                           "Treat each of the following attached skills as strict constraints and rules:\n"_s;
    for (const WorkspaceSkill &skill : skills)
        out += u"\n## Skill: "_s + skill.name + u"\n"_s + skill.instructions + u"\n"_s;
    out += u"\n- Adhere to all rules defined in the attached skills above.\n"_s;
    return out;
}

// Finds the workspace record for an id that has already been resolved. An empty id gives nothing;
// an id missing from the list falls back to the active workspace, so the id of the result can
// differ from the one passed in.
std::optional<Workspace> effectiveWorkspace(const QString &effectiveId)
{
    if (effectiveId.isEmpty())
        return std::nullopt;
    auto &context = WorkspaceContextService::instance();
    for (const Workspace &workspace : context.workspaces()) {
        if (workspace.id == effectiveId)
            return workspace;
    }
    return context.activeWorkspace();
}

// Turns the ticked ids back into full skills, without duplicates. Loaded skills come first, in
// loaded order, then ticked ones known just from the earlier attachment. With A, B, C loaded, X
// and C attached before and A, C, X ticked, the result is A, C, X. A ticked id found in neither
// list is dropped.
QList<WorkspaceSkill> attachedAfterToggle(const QList<WorkspaceSkill> &loaded, const QSet<QString> &selectedIds,
                                          const QList<WorkspaceSkill> &attachedBefore)
{
    QList<WorkspaceSkill> out;
    QSet<QString> seen;
    // The loaded list goes first so that its copy of a skill wins over the one attached earlier.
    for (const WorkspaceSkill &skill : loaded) {
        if (selectedIds.contains(skill.id) && !seen.contains(skill.id)) {
            out << skill;
            seen.insert(skill.id);
        }
    }
    // Keeps skills that were attached but are not in the loaded list. Without this pass, ticking
    // some other skill would silently detach them.
    for (const WorkspaceSkill &skill : attachedBefore) {
        if (selectedIds.contains(skill.id) && !seen.contains(skill.id)) {
            out << skill;
            seen.insert(skill.id);
        }
    }
    return out;
}

// Keeps the skills whose name or description contains the query, ignoring case and keeping their
// order. A blank query matches everything, while spaces in any other query count as part of the
// text to find.
QList<WorkspaceSkill> filterSkills(const QList<WorkspaceSkill> &skills, const QString &query)
{
    if (query.trimmed().isEmpty())
        return skills;
    const QString needle = query.toLower();
    QList<WorkspaceSkill> out;
    for (const WorkspaceSkill &skill : skills) {
        if (skill.name.toLower().contains(needle) || skill.description.toLower().contains(needle))
            out << skill;
    }
    return out;
}

// Cuts an exception text down to a line that fits the sheet.
QString shortSkillsError(const QString &message)
{
    QString text = message;
    text.replace(u"Exception: "_s, QString());
    // Finds the end of the bracketed part, so that what follows it can be dropped: "Exception:
    // Failed to load skills (500): long reply" becomes "Failed to load skills (500)." Here cut is
    // 26, and cut + 1 keeps the bracket.
    const qsizetype cut = text.indexOf(u"): "_s);
    if (text.startsWith(u"Failed to load skills ("_s) && cut > 0)
        return text.left(cut + 1) + u"."_s;
    text = text.section(u'\n', 0, 0).trimmed();
    // The ellipsis counts towards the limit: 160 characters stay as they are, while 161 become 159
    // plus the ellipsis.
    return text.size() > kErrorLineMax ? text.left(kErrorLineMax - 1) + u"…"_s : text;
}

// Lists the connectors the sheet knows, in display order, with the page that sets each one up. The
// given workspace is used, or else the active one; there may be neither.
QList<ConnectorRow> connectorCatalogue(const std::optional<Workspace> &given)
{
    const std::optional<Workspace> workspace = given ? given : WorkspaceContextService::instance().activeWorkspace();
    const QVariantMap named = workspace ? QVariantMap{{u"workspaceName"_s, workspace->name}} : QVariantMap{};
    // Pages that need a workspace get an empty name when there is none, and buildRow() then leaves
    // out the configure button. The Slack and Zapier rows name the general integrations page
    // directly, so they keep it.
    const auto page = [&](const QString &name) { return workspace ? name : QString(); };
    // Adds one entry to a copy of the shared arguments. It tells a page that serves several
    // connectors which one was meant, as "provider" does for Canva and Figma.
    const auto withKey = [&](const char *key, const QString &value) {
        QVariantMap extra = named;
        extra.insert(QString::fromLatin1(key), value);
        return extra;
    };
    // The ids are written with underscores, and shownConnectors() relies on that. The editorKey
    // values are a separate set of names: the row "davinci_resolve" passes "davinci".
    return {
        {u"notion"_s, u"Notion"_s, u"Briefs, content calendar, docs & brand knowledge bases"_s, 0xFFFFFFFF, page(u"NotionSetupPage"_s), named},
        {u"google_drive"_s, u"Google Drive"_s, u"Sync brand guidelines, raw assets & cloud footage"_s, 0xFF34A853, page(u"GoogleDriveSetupPage"_s), named},
        {u"google_sheets"_s, u"Google Sheets"_s, u"Live-sync content plans, scheduled posts & tables"_s, 0xFF0F9D58, page(u"GSheetsSetupPage"_s), named},
        {u"google_calendar"_s, u"Google Calendar"_s, u"Sync events, content schedules & calendar reminders"_s, 0xFF4285F4, page(u"GCalendarSetupPage"_s), named},
        {u"calendly"_s, u"Calendly"_s, u"Meeting bookings, client slots & call availability"_s, 0xFF006BFF, page(u"CalendlySetupPage"_s), named},
        {u"slack"_s, u"Slack"_s, u"Team channels, project alerts & draft sharing"_s, 0xFF4A154B, u"IntegrationsPage"_s, {}},
        {u"zapier"_s, u"Zapier"_s, u"Multi-app webhooks, triggers & custom automations"_s, 0xFFFF4A00, u"IntegrationsPage"_s, {}},
        {u"canva"_s, u"Canva"_s, u"Brand kits, graphics, design templates & exports"_s, 0xFF00C4CC, page(u"DesignIntegrationsPage"_s), withKey("provider", u"canva"_s)},
        {u"figma"_s, u"Figma"_s, u"Design files, vector components & UI wireframes"_s, 0xFFF24E1E, page(u"DesignIntegrationsPage"_s), withKey("provider", u"figma"_s)},
        {u"adobe_express"_s, u"Adobe Express"_s, u"Creative cloud assets, templates & quick exports"_s, 0xFFFF0000, page(u"DesignIntegrationsPage"_s), withKey("provider", u"adobe_express"_s)},
        {u"davinci_resolve"_s, u"DaVinci Resolve"_s, u"Timeline markers, EDL/XML & subtitle sync"_s, 0xFFE5A00D, page(u"NleSetupPage"_s), withKey("editorKey", u"davinci"_s)},
        {u"premiere_pro"_s, u"Premiere Pro"_s, u"Sequence markers, captions & XML sequence import"_s, 0xFF9999FF, page(u"NleSetupPage"_s), withKey("editorKey", u"premiere"_s)},
        {u"after_effects"_s, u"After Effects"_s, u"Motion graphics, text animations & template render"_s, 0xFFD291FF, page(u"NleSetupPage"_s), withKey("editorKey", u"aftereffects"_s)},
        {u"final_cut_pro"_s, u"Final Cut Pro"_s, u"FCPXML export, chapter markers & title assets"_s, 0xFF30D158, page(u"NleSetupPage"_s), withKey("editorKey", u"finalcut"_s)},
        {u"whatsapp_bot"_s, u"WhatsApp Bot"_s, u"1-tap review dispatch & client approval notifications"_s, 0xFF25D366, page(u"MessagingBotSettingsPage"_s), {}},
        {u"telegram_bot"_s, u"Telegram Bot"_s, u"Client sign-off push alerts & interactive actions"_s, 0xFF229ED9, page(u"MessagingBotSettingsPage"_s), {}},
    };
}

// Keeps the catalogue rows that are connected, in catalogue order. A connected id without a
// catalogue row is left out.
QList<ConnectorRow> shownConnectors(const QList<ConnectorRow> &catalogue, const QSet<QString> &connectedIds)
{
    QSet<QString> normalised;
    // Ids may arrive with hyphens, so "google-drive" has to match the row "google_drive". The copy
    // is needed because replace() changes the string in place.
    for (const QString &id : connectedIds)
        normalised.insert(QString(id).replace(u'-', u'_'));
    QList<ConnectorRow> out;
    for (const ConnectorRow &row : catalogue) {
        if (connectedIds.contains(row.id) || normalised.contains(row.id))
            out << row;
    }
    return out;
}

QString connectorsSubtitle(int count)
{
    if (count <= 0)
        return u"Connect tools (Notion, Drive, Sheets, Slack...)"_s;
    // One gives "1 connected tool active", two give "2 connected tools active".
    return QString::number(count) + u" connected tool"_s + (count >= 2 ? u"s"_s : QString()) + u" active"_s;
}

// Opens a registered page over the given widget. A null widget, an empty name or an unregistered
// page makes this a quiet no-op, so callers can pass on a sheet's answer without checking it
// first.
void pushPage(QWidget *context, const QString &page, const QString &workspaceId, const QVariantMap &extra)
{
    if (!context || page.isEmpty() || !pages::has(page))
        return;
    const pages::PageArgs args{.workspaceId = workspaceId, .token = {}, .extra = extra};
    // The builder holds its own copies of the name and arguments, so it does not depend on this
    // call still being active when it runs.
    animations::navigateTo(context, u"/"_s + page, [page, args] { return pages::create(page, args); });
}

} // namespace ai_attachment_picker

// --- UnifiedAttachmentModal ---------------------------------------------------------------

UnifiedAttachmentModal::UnifiedAttachmentModal(QString workspaceId, std::optional<Workspace> workspace,
                                               int attachedSkillCount, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _workspace(std::move(workspace))
{
    setObjectName(u"unifiedAttachmentModal"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 20);
    layout->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconView(AppIcon::plus, ColorRole::primary, 24, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Attach & Connect Context"_s, this, {"title-lg"}));
    titles->addWidget(label(u"Skills, Cloud Connectors, Files & Stock Assets"_s, this, {"body-sm", "text-secondary"}));
    header->addLayout(titles, 1);
    if (attachedSkillCount > 0) {
        auto *active = tintBadge(QString::number(attachedSkillCount) + u" Skills Active"_s,
                                     colorFor(ColorRole::success), this);
        active->setObjectName(u"skillsActiveBadge"_s);
        header->addWidget(active);
    }
    layout->addLayout(header);
    layout->addSpacing(8);

    // Empty at zero, which makes tileRow() hide the badge.
    const QString count = attachedSkillCount > 0 ? QString::number(attachedSkillCount) : QString();
    const QString skillsSubtitle = attachedSkillCount > 0
        ? count + u" skill(s) currently attached"_s
        : u"Attach custom AI writing rules, hooks & frameworks"_s;
    // The name does double duty: it is the stem of the row's object name and the value the sheet
    // closes with.
    struct Tile {
        const char *name;
        AppIcon icon;
        QRgb tint;
        QString title, subtitle, badge;
    };
    // The connectors tile starts without subtitle and badge text, because refreshConnectors()
    // fills both in.
    const QList<Tile> tiles = {
        {"skills", AppIcon::sparkles, kEmerald, u"Skills"_s, skillsSubtitle, count},
        {"files", AppIcon::link, 0xFF3B82F6, u"Attach Files"_s, u"Upload PDFs, DOCX, CSV, audio, images, or code"_s, {}},
        {"stock", AppIcon::image, 0xFFF59E0B, u"Stock Media"_s, u"Search millions of royalty-free photos & assets"_s, {}},
        {"connectors", AppIcon::globe, 0xFF6366F1, u"Connectors"_s, {}, {}},
    };
    for (const Tile &tile : tiles) {
        const QString name = QString::fromLatin1(tile.name);
        QLabel *subtitle = nullptr;
        QLabel *badge = nullptr;
        ClickableCard *row = tileRow(this, name + u"Tile"_s, tile.icon, QColor::fromRgba(tile.tint), tile.title,
                                   tile.subtitle, &subtitle, &badge, tile.badge);
        // The name becomes the sheet's answer, and AIAttachmentButton::_showAttachmentMenu() opens
        // the matching picker once this sheet has closed.
        connect(row, &ClickableCard::clicked, this, [this, name] { VSheet::close(this, name); });
        // These two labels are kept because their text can change while the sheet is open.
        if (name == u"connectors") {
            _connectorsSubtitle = subtitle;
            _connectorsBadge = badge;
        }
        layout->addWidget(row);
    }
    // Has to come after the loop: refreshConnectors() uses both label pointers without a null
    // check. The connection below then keeps them current while the sheet is open.
    refreshConnectors();
    connect(&ConnectorPermissionService::instance(), &ConnectorPermissionService::changed, this,
            &UnifiedAttachmentModal::refreshConnectors);
}

// Shows the number of connected ids the service holds at this moment. At zero the badge is hidden
// and the subtitle turns into an invitation to connect something.
void UnifiedAttachmentModal::refreshConnectors()
{
    const int count = int(ConnectorPermissionService::instance().getConnectedIds(_workspaceId, _workspace).size());
    _connectorsSubtitle->setText(ai_attachment_picker::connectorsSubtitle(count));
    _connectorsBadge->setText(count > 0 ? QString::number(count) : QString());
    _connectorsBadge->setVisible(count > 0);
}

QString UnifiedAttachmentModal::connectorsSubtitleText() const
{
    return _connectorsSubtitle->text();
}

// --- SkillSelectorSheet --------------------------------------------------------------------

SkillSelectorSheet::SkillSelectorSheet(QString workspaceId, QList<WorkspaceSkill> attachedSkills,
                                       std::function<void(QList<WorkspaceSkill>)> onSkillsChanged, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _attachedBefore(std::move(attachedSkills)),
      _onSkillsChanged(std::move(onSkillsChanged))
{
    setObjectName(u"skillSelectorSheet"_s);
    // Skills that are already attached start out ticked, even those that the loaded list turns out
    // not to contain.
    for (const WorkspaceSkill &skill : std::as_const(_attachedBefore))
        _selectedIds.insert(skill.id);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 20);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(new IconView(AppIcon::sparkles, ColorRole::success, 22, this));
    header->addWidget(label(u"Attach Skills"_s, this, {"title-lg"}), 1);
    auto *manage = new QPushButton(u"Manage"_s, this);
    manage->setObjectName(u"skillsManage"_s);
    style::addClass(manage, u"text"_s);
    connect(manage, &QPushButton::clicked, this, [this] { VSheet::close(this, u"hub"_s); });
    header->addWidget(manage);
    layout->addLayout(header);

    auto *search = new QLineEdit(this);
    search->setObjectName(u"skillsSearch"_s);
    search->setPlaceholderText(u"Search skills..."_s);
    search->addAction(icons::icon(AppIcon::search, colorFor(ColorRole::textTertiary), 16), QLineEdit::LeadingPosition);
    // Filtering follows the typing and works on the skills already loaded, so it sends no request.
    connect(search, &QLineEdit::textChanged, this, &SkillSelectorSheet::setQuery);
    layout->addWidget(search);

    // The changing part has a widget of its own, so a redraw leaves the search field alone, with
    // its text, cursor and focus.
    _bodyContent = new QWidget(this);
    _body = new QVBoxLayout(_bodyContent);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(8);
    // Keeps the sheet from shrinking to the height of a spinner or a single line.
    _bodyContent->setMinimumHeight(160);
    layout->addWidget(_bodyContent, 1);

    _done = new QPushButton(this);
    _done->setObjectName(u"skillsDone"_s);
    style::addClass(_done, u"primary"_s);
    _done->setMinimumHeight(44);
    // Closes without a value, since the ticks have been reported one by one already.
    connect(_done, &QPushButton::clicked, this, [this] { VSheet::close(this); });
    layout->addWidget(_done);
    // Needs _body, _bodyContent and _done, so it has to follow their creation.
    rebuildBody();
    _load();
}

// Counts the ticked ids, not the visible rows: attached skills that are filtered out or not in the
// loaded list are included.
QString SkillSelectorSheet::doneLabel() const
{
    return u"Done ("_s + QString::number(_selectedIds.size()) + u" Attached)"_s;
}

// Fetches the skills once for the sheet and ends in one of two states, a list or an error line.
// Both clear _loading, without which the spinner would stay.
QCoro::Task<> SkillSelectorSheet::_load()
{
    QPointer self = this;
    // The local copy lives in the coroutine, so the id stays valid even if the sheet is deleted
    // while the request runs.
    const QString workspaceId = _workspaceId;
    try {
        // Two awaits in one conditional expression miscompile with GCC 12.
        QList<WorkspaceSkill> skills;
        // An empty id means that no workspace could be resolved, and skills are then listed
        // regardless of workspace.
        if (workspaceId.isEmpty())
            skills = co_await SkillService::getAllSkills();
        else
            skills = co_await SkillService::getSkills(workspaceId);
        // The sheet may have been closed during the wait. This test must come before the first
        // write to a member.
        if (!self)
            co_return;
        _skills = std::move(skills);
        _loading = false;
    } catch (const std::exception &error) {
        // A failed request also arrives after a wait, so the same test is needed on this path.
        if (!self)
            co_return;
        _error = ai_attachment_picker::shortSkillsError(QString::fromUtf8(error.what()));
        _loading = false;
    }
    rebuildBody();
}

void SkillSelectorSheet::setQuery(const QString &query)
{
    _query = query;
    rebuildBody();
}

// Flips the id in the set, which is the single record of what is ticked. The checkbox that was
// clicked is thrown away by the redraw, and its successor is drawn from the set.
void SkillSelectorSheet::_toggleSkill(const WorkspaceSkill &skill)
{
    if (_selectedIds.contains(skill.id))
        _selectedIds.remove(skill.id);
    else
        _selectedIds.insert(skill.id);
    rebuildBody();
    // Reports the whole new list, not the difference, so the receiver can simply replace its own.
    if (_onSkillsChanged)
        _onSkillsChanged(ai_attachment_picker::attachedAfterToggle(_skills, _selectedIds, _attachedBefore));
}

// Redraws the part below the search field from the members. The states are tested in order:
// loading, error, no skills, rows. The first that applies is drawn alone.
void SkillSelectorSheet::rebuildBody()
{
    clearLayout(_body);
    // Comes before the early returns so that the count on the button is right in every state.
    _done->setText(doneLabel());
    if (_loading) {
        auto *spinner = new ProgressSpinner(28, 3, ColorRole::primary, _bodyContent);
        _body->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    if (_error) {
        auto *error = label(*_error, _bodyContent, {"body-md", "text-error"});
        error->setObjectName(u"skillsError"_s);
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        _body->addWidget(error, 0, Qt::AlignCenter);
        return;
    }
    // Tests the loaded list and not the filtered one, so a search without a match shows no rows
    // instead of claiming that no skills exist.
    if (_skills.isEmpty()) {
        _body->addStretch(1);
        _body->addWidget(new IconView(AppIcon::sparkles, ColorRole::textTertiary, 48, _bodyContent), 0, Qt::AlignCenter);
        _body->addWidget(label(u"No skills created yet."_s, _bodyContent, {"body-md", "text-secondary"}), 0, Qt::AlignCenter);
        auto *hub = new QPushButton(u"Open Skills Hub"_s, _bodyContent);
        hub->setObjectName(u"skillsOpenHub"_s);
        style::addClass(hub, u"primary"_s);
        // Gives the same answer as the Manage button; the opener then shows the hub page.
        connect(hub, &QPushButton::clicked, this, [this] { VSheet::close(this, u"hub"_s); });
        _body->addWidget(hub, 0, Qt::AlignCenter);
        _body->addStretch(1);
        return;
    }
    // Ticks are looked up by id, so a skill that a search had hidden comes back with its tick
    // intact.
    for (const WorkspaceSkill &skill : ai_attachment_picker::filterSkills(_skills, _query)) {
        const bool ticked = _selectedIds.contains(skill.id);
        auto *row = new QFrame(_bodyContent);
        row->setObjectName(u"skillRow"_s);
        row->setAccessibleName(skill.name);
        style::addClass(row, ticked ? u"tinted-success"_s : u"card"_s);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 10, 12, 10);
        rowLayout->setSpacing(12);
        auto *box = new QCheckBox(row);
        box->setObjectName(u"skillTick"_s);
        box->setAccessibleName(skill.name);
        box->setChecked(ticked);
        // Listens to clicked, which setChecked() does not emit, so drawing a row cannot count as a
        // choice. The skill is captured by value and does not depend on the filtered list, which
        // is gone after the loop.
        connect(box, &QCheckBox::clicked, this, [this, skill] { _toggleSkill(skill); });
        rowLayout->addWidget(box);
        auto *icon = label(skill.icon.trimmed().isEmpty() ? u"⚡"_s : skill.icon, row, {"body-lg"});
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        rowLayout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(label(skill.name, row, {"body-md-medium"}));
        // "Custom" is treated like no category at all and gets no badge.
        if (!skill.category.isEmpty() && skill.category != u"Custom") {
            auto *badge = tintBadge(skill.category, colorFor(ColorRole::primary), row);
            badge->setObjectName(u"skillCategory"_s);
            titleRow->addWidget(badge);
        }
        titleRow->addStretch(1);
        texts->addLayout(titleRow);
        if (!skill.description.isEmpty()) {
            auto *description = label(skill.description, row, {"body-sm", "text-secondary"});
            description->setWordWrap(true);
            // Limits the description to about two lines: with a line spacing of 16 pixels the
            // label is at most 34 high, and longer text is cut off.
            description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
            texts->addWidget(description);
        }
        rowLayout->addLayout(texts, 1);
        _body->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    _body->addStretch(1);
}

// --- ConnectorPickerModal ------------------------------------------------------------------

ConnectorPickerModal::ConnectorPickerModal(QString workspaceId, std::optional<Workspace> workspace,
                                           std::function<void(QString, QString)> onConnectorAttached, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _workspace(std::move(workspace)),
      _onConnectorAttached(std::move(onConnectorAttached))
{
    setObjectName(u"connectorPickerModal"_s);
    // Starts from the ids the service already holds, so known connectors can be drawn before the
    // fetch has answered.
    _connectedIds = ConnectorPermissionService::instance().getConnectedIds(_workspaceId, _workspace);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(20, 4, 20, 20);
    rebuild();
    _loadConnectors();
}

// Worked out from _connectedIds at each call, so the rows follow whatever the last fetch stored
// there.
QList<ai_attachment_picker::ConnectorRow> ConnectorPickerModal::shownRows() const
{
    return ai_attachment_picker::shownConnectors(ai_attachment_picker::connectorCatalogue(_workspace), _connectedIds);
}

// Fetches the connected ids anew. It runs when the sheet is created and again from the refresh
// button.
QCoro::Task<> ConnectorPickerModal::_loadConnectors()
{
    QPointer self = this;
    _loading = true;
    // Shows the loading state first. This swaps the refresh button for a spinner, so a second
    // fetch cannot be started from it while one is running.
    rebuild();
    try {
        const QSet<QString> ids =
            co_await ConnectorPermissionService::instance().fetchConnectedConnectors(_workspaceId, _workspace);
        if (!self)
            co_return;
        _connectedIds = ids;
    } catch (const std::exception &) {
        // A failed fetch leaves _connectedIds as it was, so the rows known before stay on screen.
        if (!self)
            co_return;
    }
    // Reached after success and failure alike, so the refresh button always returns on a sheet
    // that is still open.
    _loading = false;
    rebuild();
}

// Replaces the whole content with one drawn from _connectedIds, _loading and the service's
// switches. Everything built here is a child of _content, so retiring that one widget removes the
// lot.
void ConnectorPickerModal::rebuild()
{
    // Hiding the focused control would hand the keyboard to the page under the sheet, where
    // Escape no longer closes it: the sheet keeps it.
    const bool hadFocus = _content && _content->isAncestorOf(QApplication::focusWidget());
    // The focus has to move before the old content is retired, while the focused control is still
    // in place.
    if (hadFocus) {
        if (VSheet *sheet = VSheet::of(this))
            sheet->setFocus(Qt::OtherFocusReason);
    }
    // There is no content yet on the first call.
    if (_content)
        retire(_content);
    _content = new QWidget(this);
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    _layout->addWidget(_content);
    // Worked out once, so the badge, the caption and the rows below agree on the number.
    const QList<ai_attachment_picker::ConnectorRow> rows = shownRows();

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new IconView(AppIcon::globe, ColorRole::primary, 22, _content));
    header->addWidget(label(u"Connectors"_s, _content, {"title-lg"}));
    if (!rows.isEmpty()) {
        auto *added = tintBadge(QString::number(rows.size()) + u" Added"_s, QColor::fromRgba(kEmerald), _content);
        added->setObjectName(u"connectorsAdded"_s);
        header->addWidget(added);
    }
    header->addStretch(1);
    // The spinner stands where the refresh button was, and the rows below remain usable during a
    // fetch.
    if (_loading) {
        auto *spinner = new ProgressSpinner(16, 2, ColorRole::primary, _content);
        spinner->setObjectName(u"connectorsRefreshing"_s);
        spinner->setToolTip(u"Refresh status"_s);
        header->addWidget(spinner);
    } else {
        auto *refresh = new QToolButton(_content);
        refresh->setObjectName(u"connectorsRefresh"_s);
        refresh->setToolTip(u"Refresh status"_s);
        refresh->setAccessibleName(u"Refresh status"_s);
        refresh->setIcon(icons::icon(AppIcon::refresh, colorFor(ColorRole::textSecondary), 18));
        connect(refresh, &QToolButton::clicked, this, [this] { _loadConnectors(); });
        header->addWidget(refresh);
    }
    auto *manage = new QPushButton(u"Add / Manage"_s, _content);
    manage->setObjectName(u"connectorsManage"_s);
    style::addClass(manage, u"text"_s);
    manage->setIcon(icons::icon(AppIcon::plus, colorFor(ColorRole::primary), 16));
    // The answer names just a page. The opener reads the absent "extra" as an empty map and adds
    // the workspace id itself.
    connect(manage, &QPushButton::clicked, this,
            [this] { VSheet::close(this, QVariantMap{{u"page"_s, u"IntegrationsPage"_s}}); });
    header->addWidget(manage);
    layout->addLayout(header);

    auto *caption = label(rows.isEmpty() ? u"Only tools added to your workspace appear here."_s
                                         : u"Connected tools and databases. Toggle ON or OFF to control AI tool usage."_s,
                          _content, {"body-sm", "text-secondary"});
    caption->setWordWrap(true);
    layout->addWidget(caption);

    // The large spinner is for a sheet with nothing to show yet. If rows are known, they stay and
    // the small spinner in the header is the one sign of the fetch.
    if (_loading && rows.isEmpty()) {
        layout->addSpacing(24);
        layout->addWidget(new ProgressSpinner(28, 3, ColorRole::primary, _content), 0, Qt::AlignCenter);
        layout->addWidget(label(u"Checking connected tools..."_s, _content, {"body-sm", "text-secondary"}), 0, Qt::AlignCenter);
        layout->addSpacing(24);
        return;
    }
    if (!rows.isEmpty()) {
        for (const ai_attachment_picker::ConnectorRow &row : rows)
            layout->addWidget(buildRow(row));
        auto *more = new QPushButton(u"Connect More Tools & Integrations"_s, _content);
        more->setObjectName(u"connectorsMore"_s);
        more->setIcon(icons::icon(AppIcon::plus, colorFor(ColorRole::primary), 16));
        more->setMinimumHeight(44);
        connect(more, &QPushButton::clicked, this,
                [this] { VSheet::close(this, QVariantMap{{u"page"_s, u"IntegrationsPage"_s}}); });
        layout->addWidget(more);
        return;
    }
    // Reached when loading is over and no connector matched, so the sheet explains what connecting
    // is for.
    layout->addSpacing(16);
    layout->addWidget(new IconView(AppIcon::globe, ColorRole::textTertiary, 48, _content), 0, Qt::AlignCenter);
    layout->addWidget(label(u"No Connected Tools Yet"_s, _content, {"title-md"}), 0, Qt::AlignCenter);
    auto *text = label(u"Connect Notion, Google Drive, Sheets, Slack, or Figma to bring your workspace briefs, brand "
                       "assets, and data directly into AI generation."_s,
                       _content, {"body-sm", "text-secondary"});
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *connectTools = new QPushButton(u"Connect Tools & Integrations"_s, _content);
    connectTools->setObjectName(u"connectorsConnect"_s);
    style::addClass(connectTools, u"primary"_s);
    connectTools->setIcon(icons::icon(AppIcon::link, Qt::white, 16));
    // The primary class sizes the label without the "&" it draws.
    literal_text::keepWholeAsPolished(connectTools);
    connect(connectTools, &QPushButton::clicked, this,
            [this] { VSheet::close(this, QVariantMap{{u"page"_s, u"IntegrationsPage"_s}}); });
    layout->addWidget(connectTools, 0, Qt::AlignCenter);
    layout->addSpacing(16);
}

// Builds one row for a connected tool. Being connected and being switched on are separate: the row
// is there because of the first, and the switch at its end shows and changes the second.
QWidget *ConnectorPickerModal::buildRow(const ai_attachment_picker::ConnectorRow &row)
{
    auto &service = ConnectorPermissionService::instance();
    const bool on = service.isToggledOn(_workspaceId, row.id);
    const QColor tint = QColor::fromRgba(row.color);
    // The connector's own colour tints the row while it is on; off, it is a card of the theme.
    auto *frame = new TintPanel(on ? std::optional(tint) : std::nullopt, 0.05, 0.35, 14, _content);
    frame->setObjectName(u"connectorRow"_s);
    frame->setAccessibleName(row.name);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    auto *glyph = new IconView(AppIcon::link, ColorRole::primary, 20, frame);
    // Notion's catalogue colour is white, which would vanish on a light card, so its icon takes
    // the theme's text colour.
    glyph->setFixedColor(row.id == u"notion" ? colorFor(ColorRole::textPrimary) : tint);
    layout->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(label(row.name, frame, {"body-md-medium"}));
    // Needs no condition, because shownRows() passes on connected tools alone.
    titleRow->addWidget(tintBadge(u"● Connected"_s, QColor::fromRgba(kEmerald), frame));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // Metadata may be absent, and so may the account name in it; the line is added when there is a
    // name to show.
    if (const auto meta = service.getConnectorMetadata(_workspaceId, row.id)) {
        const QString account = meta->value(u"account_name"_s).toString();
        if (!account.isEmpty()) {
            auto *accountLabel = label(account, frame, {"body-sm", "text-accent"});
            accountLabel->setObjectName(u"connectorAccount"_s);
            texts->addWidget(accountLabel);
        }
    }
    auto *desc = label(row.desc, frame, {"body-sm", "text-secondary"});
    desc->setWordWrap(true);
    texts->addWidget(desc);
    layout->addLayout(texts, 1);
    // Without a callback there is no attach button, so the handler below need not test for an
    // empty function.
    if (_onConnectorAttached) {
        auto *attach = new QToolButton(frame);
        attach->setObjectName(u"connectorAttach"_s);
        attach->setToolTip(u"Attach to prompt"_s);
        attach->setAccessibleName(u"Attach to prompt"_s);
        attach->setIcon(icons::icon(AppIcon::link, colorFor(ColorRole::primary), 18));
        connect(attach, &QToolButton::clicked, this, [this, row] {
            // Copied to a local first, so that after the sheet is told to close the call no longer
            // goes through the sheet's member.
            const auto callback = _onConnectorAttached;
            VSheet::close(this);
            callback(row.id, row.name);
        });
        layout->addWidget(attach);
    }
    // The page is empty when the catalogue found no workspace to set the connector up in.
    if (!row.page.isEmpty()) {
        auto *configure = new QToolButton(frame);
        configure->setObjectName(u"connectorConfigure"_s);
        configure->setToolTip(u"Configure connector"_s);
        configure->setAccessibleName(u"Configure connector"_s);
        configure->setIcon(icons::icon(AppIcon::settings, colorFor(ColorRole::textSecondary), 18));
        connect(configure, &QToolButton::clicked, this, [this, row] {
            // AIAttachmentButton::openConnectorsSheet() reads these two keys, so both places have
            // to change together.
            VSheet::close(this, QVariantMap{{u"page"_s, row.page}, {u"extra"_s, row.pageExtra}});
        });
        layout->addWidget(configure);
    }
    auto *toggle = new QCheckBox(frame);
    toggle->setObjectName(u"connectorSwitch"_s);
    toggle->setAccessibleName(row.name);
    style::addClass(toggle, u"switch"_s);
    // Must stay ahead of the connection below. The toggled signal fires for setChecked() too, so
    // drawing a row that is on would otherwise write to the service and queue another redraw,
    // which would draw the row again.
    toggle->setChecked(on);
    connect(toggle, &QCheckBox::toggled, this, [this, id = row.id](bool value) {
        ConnectorPermissionService::instance().setToggled(_workspaceId, id, value);
        // The redraw updates the row's tint but also discards this switch. Queued, it runs once
        // the switch has finished handling the press, and Qt drops it if the sheet is deleted
        // first.
        QMetaObject::invokeMethod(this, &ConnectorPickerModal::rebuild, Qt::QueuedConnection);
    });
    layout->addWidget(toggle);
    return frame;
}
