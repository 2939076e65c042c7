/*
 * Runs the Google Drive page of a workspace: it reads the connection status, connects or
 * disconnects the account, and starts backups. Status answers land in _status, from which
 * buildBody() chooses the rows and buttons to show. The connect, disconnect and backup tasks hold
 * _busy while they run and report their outcome through a toast. Every task can outlive the page,
 * so each checks a guarded pointer after waiting before it touches members again.
 */
#include "Integrations/drive_setup_page.h"

#include "Components/link_opener.h"
#include "Services/Api/supabase_service.h"
#include "Services/State/workspace_backup_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QColor kGoogleGreen(0x34, 0xA8, 0x53);

// Turns a JSON scalar into display text. Missing and null values give the fallback, and so do
// arrays and objects, but an empty string is returned as it is.
QString valueText(const QJsonValue &value, const QString &absent)
{
    if (value.isUndefined() || value.isNull())
        return absent;
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return absent;
}
} // namespace

GoogleDriveSetupPage::GoogleDriveSetupPage(QString workspaceId, QString workspaceName, QWidget *parent)
    : SetupPageShell(u"Google Drive"_s, u"Refresh"_s, parent)
    , _workspaceId(std::move(workspaceId))
    , _workspaceName(std::move(workspaceName))
{
    setObjectName(u"GoogleDriveSetupPage"_s);
    // QCoro tasks start at once, so checkStatus() runs up to its first suspension inside this
    // constructor. The members it uses must therefore be initialised before this call.
    detached_task::runDetached(checkStatus(), u"DriveSetup.status"_s);
}

// Only a JSON true counts as connected; a missing field, null, 1 or the string "true" does not.
bool GoogleDriveSetupPage::connected() const { return _status.value(u"is_connected"_s) == QJsonValue(true); }

void GoogleDriveSetupPage::refresh() { detached_task::runDetached(checkStatus(), u"DriveSetup.status"_s); }

// Builds a fixed illustration of the layout without asking Drive. For "My Brand" the top folder
// keeps that spelling, while the archive line becomes "my_brand_backup_[date].zip".
QStringList GoogleDriveSetupPage::folderTree(const QString &workspaceName)
{
    const QString fileStem = workspaceName.toLower().replace(u' ', u'_');
    return {u"/VantrelAI-Backup/"_s + workspaceName + u"/"_s,
            u"    ├── "_s + fileStem + u"_backup_[date].zip"_s,
            u"    ├── manifest.json & README.md"_s,
            u"    ├── workspace.json (Brand settings & tone)"_s,
            u"    ├── Posts/ (Published, scheduled posts & .md)"_s,
            u"    ├── Drafts/ (WIP post drafts & .md)"_s,
            u"    ├── KnowledgeBase/ (Brand documents & .txt)"_s,
            u"    ├── Projects/ (AI creations & prompt history)"_s,
            u"    └── Deals/ (Brand sponsorships & contracts)"_s};
}

// Joins the counts into one line, listed keys first and the rest after them. With order [posts,
// drafts] and counts {docs: 1, drafts: 2, posts: 5} the result is "posts: 5 · drafts: 2 · docs:
// 1".
QString GoogleDriveSetupPage::countsText(const QJsonValue &counts, const QStringList &order)
{
    if (!counts.isObject() || counts.toObject().isEmpty())
        return u"0"_s;
    const QJsonObject object = counts.toObject();
    // The answer's own order where the client kept it; a parsed object alone sorts its keys.
    QStringList keys;
    // Keys in the order list that have no count are skipped, and a repeated key is shown once.
    for (const QString &key : order)
        if (object.contains(key) && !keys.contains(key))
            keys << key;
    // Counts the order list does not mention are still shown, in the object's sorted key order.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!keys.contains(it.key()))
            keys << it.key();
    QStringList parts;
    for (const QString &key : std::as_const(keys))
        parts << key + u": "_s + valueText(object.value(key), u"0"_s);
    return parts.join(u" · "_s);
}

QCoro::Task<> GoogleDriveSetupPage::checkStatus()
{
    // QPointer turns null when the page is destroyed, which makes the checks after each co_await
    // possible; a raw this would dangle.
    QPointer self = this;
    beginLoad();
    std::optional<QString> failure;
    try {
        // The copy lives in the coroutine frame, so the argument stays valid even if the page goes
        // away during the request.
        const QString workspace = _workspaceId;
        const QJsonObject status = co_await SupabaseService::getGDriveStatus(workspace);
        if (!self)
            co_return;
        // Assigned only after a successful answer, so a failed refresh leaves the previous status
        // in place.
        _status = status;
    } catch (...) {
        if (!self)
            co_return;
        failure = u"Could not load the Drive status."_s;
    }
    endLoad(failure);
}

// Ends once the browser has been asked to open the sign-in page. It does not learn whether the
// user finished, so the new state appears only when refresh() runs checkStatus() again.
QCoro::Task<> GoogleDriveSetupPage::connectDrive()
{
    QPointer self = this;
    _busy = true;
    redraw();
    try {
        const QString workspace = _workspaceId;
        const QString link = co_await SupabaseService::startGDriveAuth(workspace);
        if (!self)
            co_return;
        // Thrown to the catch below, so an empty link takes the same toast and busy reset as a
        // failed request.
        if (link.isEmpty())
            throw AppError(u"No authorization URL returned."_s);
        // Whatever the answer holds, only an http(s) page leaves the app.
        if (!link_opener::openLink(this, link))
            throw AppError(u"The authorization link could not be opened."_s);
        toast(u"Finish the Google sign-in in your browser, then tap Refresh."_s);
    } catch (...) {
        if (!self)
            co_return;
        toast(failureText(std::current_exception()), true);
    }
    // Success and failure both arrive here, so the busy state ends either way as long as the page
    // exists.
    _busy = false;
    redraw();
}

QCoro::Task<> GoogleDriveSetupPage::disconnectDrive()
{
    QPointer self = this;
    _busy = true;
    redraw();
    try {
        const QString workspace = _workspaceId;
        co_await SupabaseService::disconnectGDrive(workspace);
        if (!self)
            co_return;
        toast(u"Google Drive disconnected."_s);
        // Reloads the status while _busy is still set. checkStatus() handles its own request
        // failure, so a failed reload is not reported as a failed disconnect.
        co_await checkStatus();
        // The nested task returns normally when the page has died, so its return alone does not
        // prove that this is still valid.
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        toast(failureText(std::current_exception()), true);
    }
    _busy = false;
    redraw();
}

// Builds the archive on the client and uploads it, falling back to a backup made by the backend if
// the upload fails. An error while generating the archive skips the fallback and goes straight to
// the outer catch.
QCoro::Task<> GoogleDriveSetupPage::backupNow()
{
    QPointer self = this;
    _busy = true;
    redraw();
    try {
        const QString workspace = _workspaceId;
        const QString name = _workspaceName;
        const WorkspaceBackupData backup = co_await WorkspaceBackupService::generateBackup(workspace, name);
        if (!self)
            co_return;
        // C++ forbids co_await inside a catch handler, so the failure is recorded here and the
        // fallback request runs after the handler.
        bool uploaded = true;
        try {
            const QString fileName = backup.fileName;
            const QByteArray bytes = backup.zipBytes;
            co_await WorkspaceBackupService::syncToGoogleDrive(fileName, workspace, bytes);
        } catch (...) {
            uploaded = false;
        }
        if (!uploaded) {
            // The backend can still back the workspace up from what it holds itself.
            try {
                // Sends only the workspace id; the archive built above is not part of this
                // request.
                co_await SupabaseService::backupWorkspaceToGDrive(workspace);
            } catch (...) {
                throw AppError(u"Could not sync backup to Google Drive: "_s + failureText(std::current_exception()));
            }
        }
        // Covers both routes, since the page may have been destroyed during the upload or the
        // fallback.
        if (!self)
            co_return;
        QString done = u"Backed up %1 posts, %2 drafts, and %3 docs to Google Drive."_s.arg(backup.publishedAndScheduledPosts)
                           .arg(backup.drafts)
                           .arg(backup.knowledgeBaseDocuments);
        // A part the backend would not give is not in the archive: say so rather than claim it all.
        if (!backup.failedParts.isEmpty())
            done += u" Not included (could not be read): "_s + backup.failedParts.join(u", "_s) + u"."_s;
        // Missing parts switch the toast to its error form although the backup went through. With
        // one failed part "drafts", the text ends in "Not included (could not be read): drafts."
        toast(done, !backup.failedParts.isEmpty());
        co_await checkStatus();
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        toast(failureText(std::current_exception()), true);
    }
    _busy = false;
    redraw();
}

// Fills the column from the current _status and _busy. The detail rows and the backup and
// disconnect buttons need a connection; otherwise the connect button takes their place.
void GoogleDriveSetupPage::buildBody(QVBoxLayout *column)
{
    QWidget *owner = column->parentWidget();
    const bool isConnected = connected();
    QVBoxLayout *statusColumn = nullptr;
    // connectionCard() hands back the card's inner layout through the last argument, and the rows
    // below are added to it.
    QWidget *status = connectionCard(owner, isConnected, AppIcon::cloudOff, kGoogleGreen, &statusColumn);
    statusColumn->addWidget(text(isConnected
                                     ? u"Everything in this workspace (ZIP bundle, posts, drafts, knowledge base docs, and brand settings) is synced and organized in your Google Drive."_s
                                     : u"Connect your Google account to auto-backup published posts, drafts, knowledge base docs, and portable ZIP snapshots."_s,
                                 u"body-md text-secondary"_s, status));
    if (isConnected) {
        // Parsed JSON objects sort their keys, so the original order travels in a separate array.
        // If that is missing, the list stays empty and countsText() uses sorted order.
        QStringList countsOrder;
        for (const QJsonValue &key : _status.value(u"counts_order"_s).toArray())
            countsOrder << key.toString();
        auto *folder = kv(u"Folder"_s, valueText(_status.value(u"folder_path"_s), u"—"_s), status);
        folder->setObjectName(u"folderRow"_s);
        statusColumn->addWidget(folder);
        auto *sync = kv(u"Last sync"_s, valueText(_status.value(u"last_sync_at"_s), u"Never"_s), status);
        sync->setObjectName(u"lastSyncRow"_s);
        statusColumn->addWidget(sync);
        auto *items = kv(u"Items backed up"_s, countsText(_status.value(u"counts"_s), countsOrder), status);
        items->setObjectName(u"countsRow"_s);
        statusColumn->addWidget(items);
    }
    column->addWidget(status);

    if (isConnected) {
        // _busy is read while the body is being built, which is why the tasks call redraw() after
        // each change to it.
        addAction(column, {u"backupButton"_s, u"Back up entire workspace to Drive now"_s, AppIcon::upload, true, true,
                           [this] { return backupNow(); }}, _busy);
        addAction(column, {u"disconnectButton"_s, u"Disconnect"_s, AppIcon::linkOff, false, false,
                           [this] { return disconnectDrive(); }}, _busy);
    } else {
        addAction(column, {u"connectButton"_s, u"Connect Google Drive"_s, AppIcon::link, true, true,
                           [this] { return connectDrive(); }}, _busy);
    }

    column->addSpacing(6);
    column->addWidget(text(u"Folder structure & contents"_s, u"title-sm"_s, owner));
    auto *tree = new QLabel(folderTree(_workspaceName).join(u'\n'), owner);
    tree->setObjectName(u"folderTree"_s);
    tree->setWordWrap(true);
    tree->setTextInteractionFlags(Qt::TextSelectableByMouse);
    style::addClass(tree, u"setup-mono setup-mono-tree"_s);
    column->addWidget(tree);
}
