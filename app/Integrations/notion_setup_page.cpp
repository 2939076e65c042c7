/*
 * Gives the connector page its Notion wording and service calls, and adds a choice of the target
 * database. Once a connected status is reported, afterConnectedStatus() starts fetchDatabases(),
 * which fills _databases; addContentBeforeLastSynced() turns that list into a dropdown, and a
 * choice there goes through selectDatabase() to the service. Both coroutines check after their
 * wait that the page still exists before they use it.
 */
#include "Integrations/notion_setup_page.h"

#include "Components/long_form_common.h"
#include "Services/Integrations/notion_service.h"
#include "Theme/accent_tokens.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Designated initialisers must follow the order in which ConnectorTexts declares its members, so a
// new text has to go in at the matching place.
ConnectorTexts notionTexts()
{
    return {
        .pageTitle = u"Notion Integration"_s,
        .headerTitle = u"Notion 2-Way Calendar Sync"_s,
        .connectTitle = u"1-Click Notion OAuth Connection"_s,
        .connectDescription = u"Authorize VantrelAI to sync your scheduled content, ideas, and published post analytics directly into your Notion workspace."_s,
        .connectLabel = u"Connect with Notion (OAuth 2.0)"_s,
        .connectBusyLabel = u"Opening Notion..."_s,
        .linkOpened = u"Opened Notion authorization window. Complete access in your browser."_s,
        .oauthFailurePrefix = u"OAuth failed: "_s,
        .accountLabel = u"Connected to Notion Workspace:"_s,
        .syncDone = u"Notion sync completed!"_s,
        .disconnected = u"Notion disconnected successfully."_s,
    };
}

} // namespace

NotionSetupPage::NotionSetupPage(QString workspaceId, QString workspaceName, QWidget *parent)
    : ConnectorSetupPage(std::move(workspaceId), std::move(workspaceName), u"notion"_s, notionTexts(),
                          ConnectorLook{u"notion"_s, std::nullopt, AppIcon::link}, true, parent)
{
    setObjectName(u"NotionSetupPage"_s);
    // Called from this constructor's body, when the object already is a NotionSetupPage: virtual
    // calls made from here reach the overrides below, which they would not do from the base
    // constructor.
    begin();
}

QCoro::Task<QJsonObject> NotionSetupPage::fetchStatus() { return NotionService::getStatus(workspaceId()); }
QCoro::Task<QString> NotionSetupPage::fetchOAuthUrl() { return NotionService::getOAuthUrl(workspaceId()); }
QCoro::Task<QJsonObject> NotionSetupPage::sendSync() { return NotionService::triggerSync(workspaceId()); }

// All three fields are overwritten, so a value that is absent from the new status does not linger
// from the last one.
void NotionSetupPage::applyStatus(const QJsonObject &status)
{
    _notionWorkspace = optionalText(status, u"workspace_name"_s);
    _databaseId = optionalText(status, u"database_id"_s);
    _databaseTitle = optionalText(status, u"database_title"_s);
}

void NotionSetupPage::clearConnection()
{
    _notionWorkspace.reset();
    _databaseId.reset();
    _databaseTitle.reset();
    _databases.clear();
}

QString NotionSetupPage::accountValue() const { return _notionWorkspace.value_or(u"Notion Workspace"_s); }

// Runs detached, so the caller does not wait for the list; the page shows it through redraw()
// later.
void NotionSetupPage::afterConnectedStatus()
{
    detached_task::runDetached(fetchDatabases(), u"NotionSetup.fetchDatabases"_s);
}

QCoro::Task<> NotionSetupPage::fetchDatabases()
{
    QPointer self = this;
    // The flag is set and the old error dropped before the redraw, so that the progress bar stands
    // there during the wait.
    _loadingDatabases = true;
    _databasesError.reset();
    redraw();
    try {
        const QString workspace = workspaceId();
        const QList<QJsonObject> listed = co_await NotionService::getDatabases(workspace);
        if (!self)
            co_return;
        _databases = listed;
    } catch (...) {
        if (!self)
            co_return;
        _databasesError = u"Failed to load databases: "_s + rawErrorText(std::current_exception());
    }
    // Reached after success and failure alike, so the bar goes away in both cases.
    _loadingDatabases = false;
    redraw();
}

QCoro::Task<> NotionSetupPage::selectDatabase(QString databaseId)
{
    if (databaseId.isEmpty())
        co_return;
    QPointer self = this;
    const auto chosen = std::find_if(_databases.cbegin(), _databases.cend(),
                                     [&](const QJsonObject &d) { return d.value(u"id"_s).toString() == databaseId; });
    if (chosen == _databases.cend())
        co_return;
    // The title is copied before the wait: a fetch finishing meanwhile replaces _databases, and
    // chosen would then point into a list that is gone.
    const QString title = optionalText(*chosen, u"title"_s).value_or(u"Content Calendar"_s);
    try {
        const QString workspace = workspaceId();
        const std::optional<QString> sentTitle = title;
        co_await NotionService::selectDatabase(databaseId, sentTitle, workspace);
        if (!self)
            co_return;
        // Stored only once the service call has come back without an exception, so a failed
        // request leaves the earlier choice in these fields.
        _databaseId = databaseId;
        _databaseTitle = title;
        redraw();
        showMessage(u"Linked Notion database \""_s + title + u"\""_s);
    } catch (...) {
        if (!self)
            co_return;
        showMessage(u"Failed to select database: "_s + rawErrorText(std::current_exception()));
    }
}

// Shows one of four things, tested in this order: progress bar, error, a line for an empty list,
// dropdown. Loading comes first, so a list from an earlier fetch is not offered while a new one is
// on its way.
void NotionSetupPage::addContentBeforeLastSynced(QVBoxLayout *column)
{
    QWidget *owner = column->parentWidget();
    column->addWidget(divider(owner));
    column->addWidget(long_form_ui::label(u"Target Content Calendar Database:"_s, u"body-md-medium"_s, owner));
    if (_loadingDatabases) {
        auto *bar = new QProgressBar(owner);
        bar->setObjectName(u"databasesProgress"_s);
        // Equal minimum and maximum make Qt show a busy bar without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        column->addWidget(bar);
        return;
    }
    // An unread list is no empty one: the refresh above reads it again.
    if (_databasesError) {
        auto *line = errorLine(*_databasesError, u"databaseLine"_s, owner);
        column->addWidget(line);
        return;
    }
    if (_databases.isEmpty()) {
        auto *line = text(_databaseTitle ? u"Database: "_s + *_databaseTitle
                                                   : u"No databases found. Make sure to share a page/database with the VantrelAI integration."_s,
                                    u"body-md"_s, owner);
        line->setObjectName(u"databaseLine"_s);
        column->addWidget(line);
        return;
    }
    auto *dropdown = new QComboBox(owner);
    dropdown->setObjectName(u"databaseDropdown"_s);
    dropdown->setPlaceholderText(u"Choose a Notion Database"_s);
    for (const QJsonObject &database : std::as_const(_databases))
        dropdown->addItem(optionalText(database, u"title"_s).value_or(u"Untitled Database"_s), database.value(u"id"_s).toString());
    // An id that is not in the list gives -1 from findData(), the same as no id at all, and the
    // placeholder is shown. With ids a and b listed and b stored, index 1 is selected.
    dropdown->setCurrentIndex(_databaseId ? dropdown->findData(*_databaseId) : -1);
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so drawing
    // the page again does not send a selection to the service.
    connect(dropdown, &QComboBox::activated, this, [this, dropdown](int index) {
        const QString id = dropdown->itemData(index).toString();
        detached_task::runDetached(selectDatabase(id), u"NotionSetup.selectDatabase"_s);
    });
    column->addWidget(dropdown);
}
