/*
 * Packs a workspace into a ZIP in memory and offers ways to get it out: a save dialog, the linked
 * folder or Google Drive. Showing the dialog starts the packing, and its result is stored in
 * members from which render() rebuilds the whole content. Each step follows the same pattern: set
 * a flag, render, await the service, check that the dialog still exists, then close it or clear
 * the flag and render again. The flags therefore decide both what is visible and which further
 * clicks are accepted.
 */
#include "Workspace/Connections/workspace_backup_dialog.h"

#include "Services/Api/supabase_service.h"
#include "Services/State/local_folder_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Brand/brand_settings_integrations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widest the panel gets, and the width for which sizeHint() works out its height.
constexpr int kMaxWidth = 540;
const QColor kBackupFallbackBrand(0x7C, 0x5C, 0xFC);
const QColor kGoogleGreen(0x34, 0xA8, 0x53);

// The error as a sentence after its lead-in: the message alone, never a type name before it.
QString printed(const std::exception &error)
{
    return error_text::sentence(error);
}

// Turns the key of a part that could not be read into words for the warning, such as "posts" into
// "posts and drafts". A key without an entry is shown as it is, so a new part still gets named.
QString partName(const QString &part)
{
    static const QMap<QString, QString> names = {
        {u"workspace"_s, u"workspace settings"_s}, {u"summary"_s, u"summary"_s}, {u"posts"_s, u"posts and drafts"_s},
        {u"projects"_s, u"projects"_s}, {u"knowledge_base"_s, u"knowledge base documents"_s},
        {u"brand_deals"_s, u"brand deals"_s}};
    return names.value(part, part);
}

QLabel *dialogText(const QString &value, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(value, parent);
    // Workspace names and error messages pass through here. Plain text keeps a "<" in them from
    // being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

QPushButton *wayOut(const QString &label, const QString &name, AppIcon icon, const QColor &colour, bool filled,
                    QWidget *parent)
{
    auto *b = new AccentButton(label, colour, filled ? accent_ink::Look::filled : accent_ink::Look::outlined, 12, parent);
    b->setObjectName(name);
    b->setMinimumHeight(44);
    // A filled button has `colour` as its background, so an icon in the same colour would vanish;
    // it is drawn white there and in `colour` on an outlined button.
    const QColor ink = filled ? QColor(Qt::white) : colour;
    b->setIcon(icons::icon(icon, ink, 18));
    return b;
}

} // namespace

// Renders once before there is a barrier, so this first pass skips the relayout at the end of
// render(). The packing is not started here but by show().
WorkspaceBackupDialog::WorkspaceBackupDialog(Workspace workspace, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace))
{
    setObjectName(u"workspaceBackupDialog"_s);
    setAccessibleName(u"Workspace Backup"_s);
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(24, 22, 24, 22);
    _body->setSpacing(14);
    render();
}

QSize WorkspaceBackupDialog::sizeHint() const
{
    return QSize(kMaxWidth, heightForWidth(kMaxWidth));
}

int WorkspaceBackupDialog::heightForWidth(int width) const
{
    // Wrapped labels make the height depend on the width; without them the size hint holds.
    const int forWidth = _body->hasHeightForWidth() ? _body->totalHeightForWidth(width) : -1;
    // Without a width-dependent item `forWidth` is -1 and the size hint wins. Otherwise the larger
    // of the two holds, so a wide panel never gets less than the layout's preferred height.
    return qMax(forWidth, _body->totalSizeHint().height());
}

void WorkspaceBackupDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    p.setPen(QPen(c.cardBorder, 1));
    p.setBrush(c.surface);
    // A 1 px pen is centred on the path, so the half pixel inset keeps the outline inside the
    // widget: at 540 px wide it runs from 0.5 to 539.5 and no edge is cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// Completes when the dialog has closed, whether or not a backup was saved; a null context returns
// at once without a dialog. The packing runs detached, so the caller waits for the closing and not
// for the archive.
QCoro::Task<> WorkspaceBackupDialog::show(QWidget *context, Workspace workspace)
{
    if (!context)
        co_return;
    QWidget *host = PageNavigator::rootOf(context);
    if (!host)
        host = context->window();
    auto *dialog = new WorkspaceBackupDialog(std::move(workspace));
    ShellModalBarrier::Options options;
    options.label = u"Workspace Backup"_s;
    // Only its close button or a finished way out closes it.
    options.dismissOnTap = false;
    options.dismissOnEscape = false;
    options.place = [](const QWidget *panel, const QSize &area) {
        // Leaves at least 16 px on either side. An area 1000 px wide gives the full 540 with x at
        // 230; one of 500 px gives 468 with x at 16. The height is asked for at that final width,
        // because narrower text wraps into more lines, and is then capped in the same way.
        const int w = qMin(kMaxWidth, area.width() - 32);
        const int h = qMin(panel->heightForWidth(w), area.height() - 32);
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto *barrier = new ShellModalBarrier(host, dialog, options);
    // These must be set before _startBackup() runs: it renders straight away, and render() needs
    // the barrier to fit the panel to its new content.
    dialog->_barrier = barrier;
    dialog->_host = host;
    dialog->_context = context;
    // The result is taken before the barrier opens, so a close cannot come before there is
    // something to wait on.
    const RouteResult closed = barrier->closed();
    barrier->open();
    detached_task::runDetached(dialog->_startBackup(), u"WorkspaceBackupDialog.start"_s);
    co_await closed;
}

// Finds the open dialog by searching the same host that show() would choose for this context. It
// returns null when there is no context, no dialog, or just one that is already closing.
WorkspaceBackupDialog *WorkspaceBackupDialog::current(QWidget *context)
{
    QWidget *host = context ? PageNavigator::rootOf(context) : nullptr;
    if (!host && context)
        host = context->window();
    if (!host)
        return nullptr;
    // One that is fading out is no longer the open dialog.
    for (WorkspaceBackupDialog *dialog : host->findChildren<WorkspaceBackupDialog *>())
        if (dialog->_barrier && !dialog->_barrier->isClosing())
            return dialog;
    return nullptr;
}

// Does nothing until show() has set the barrier.
void WorkspaceBackupDialog::closeDialog()
{
    if (_barrier)
        _barrier->close();
}

QWidget *WorkspaceBackupDialog::messageHost() const
{
    // The screen it was opened from carries its messages, also once the dialog is gone.
    if (_context)
        return _context;
    // Used when the opening screen is gone: the host comes next, and the dialog's own window is
    // the last resort.
    return _host ? _host.data() : window();
}

void WorkspaceBackupDialog::snack(const QString &message, bool error, bool success)
{
    showVSnackBar(messageHost(), message, SnackBarOptions{}.withIsError(error).withIsSuccess(success));
}

// Counts in steps of 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1572864 gives "1.50 MB".
QString WorkspaceBackupDialog::_formatBytes(qint64 n)
{
    if (n < 1024)
        return u"%1 B"_s.arg(n);
    if (n < 1048576)
        return u"%1 KB"_s.arg(double(n) / 1024.0, 0, 'f', 1);
    return u"%1 MB"_s.arg(double(n) / 1048576.0, 0, 'f', 2);
}

// ---- building the archive

QCoro::Task<> WorkspaceBackupDialog::_startBackup()
{
    // The dialog can be destroyed during an await. Members may be touched after one only once
    // `self` has been checked, which is why the id is copied to a local as well.
    QPointer self = this;
    _loading = true;
    _error.reset();
    render();
    const QString id = _workspace.id;
    try {
        // QCoro tasks start when they are called, so the folder lookup, the Drive status and the
        // packing are all under way before the first await below. Awaiting each call directly
        // would run them one after another.
        auto folderTask = LocalFolderService::getLinkedFolder(id);
        // A failed status request must not cost the user the backup, so it becomes an empty
        // object, which later reads as not connected. The id is a parameter and not a capture
        // because the lambda object is gone while its coroutine may still be running; a parameter
        // is kept in the coroutine itself.
        auto statusTask = [](QString id) -> QCoro::Task<QJsonObject> {
            try {
                co_return co_await SupabaseService::getGDriveStatus(id);
            } catch (const std::exception &) {
                co_return QJsonObject();
            }
        }(id);
        auto backupTask = WorkspaceBackupService::generateBackup(id, _workspace.name);
        const std::optional<QString> folder = co_await std::move(folderTask);
        const QJsonObject status = co_await std::move(statusTask);
        WorkspaceBackupData backup = co_await std::move(backupTask);
        if (!self)
            co_return;
        _backup = std::move(backup);
        _linkedFolder = folder;
        // A folder that was linked but is gone is said so, not quietly treated as never linked.
        const QString stored = Preferences::instance().value(LocalFolderService::folderKeyPrefix + id).toString();
        // Missing means that a path is stored for this workspace but the lookup gave no folder.
        // With nothing stored, the folder counts as never linked and no warning appears.
        _folderMissing = !folder && !stored.isEmpty();
        // Requires a real JSON true. A missing key, as in the empty object after a failed request,
        // or a value such as the text "true" hides the Drive button.
        _driveConnected = status.value(u"is_connected"_s) == QJsonValue(true);
        _loading = false;
        render();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _error = u"Failed to generate backup: "_s + printed(error);
        _loading = false;
        render();
    }
}

// ---- layout

QWidget *WorkspaceBackupDialog::_statRow(AppIcon icon, const QString &label, int count)
{
    auto *row = new QWidget;
    row->setObjectName(u"statRow"_s);
    row->setAccessibleName(label);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    line->addWidget(new IconView(icon, ColorRole::textSecondary, 16, row));
    line->addWidget(dialogText(label, u"body-md"_s, row), 1);
    auto *value = dialogText(QString::number(count), u"body-md-medium"_s, row);
    value->setObjectName(u"statValue"_s);
    // The number must stay on one line; the label beside it takes the remaining width and does the
    // wrapping.
    value->setWordWrap(false);
    line->addWidget(value);
    return row;
}

// Rebuilds everything from the members, so a state change becomes visible only after another call.
// Loading comes before an error and an error before the archive, so _startBackup() has to clear
// the error and the loading flag for the summary to show. No pointer to a child widget may be kept
// across a call.
void WorkspaceBackupDialog::render()
{
    brand_settings::clearLayout(_body);
    const AppColors c = AppThemeContext::colors();
    // A brand colour that cannot be parsed falls back to a fixed one, so the badge, spinner and
    // main button have a colour in either case.
    const QColor brand = workspace_model::parseHexColor(_workspace.brandColor).value_or(kBackupFallbackBrand);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *badge = new QLabel(this);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setObjectName(u"backupBadge"_s);
    badge->setPixmap(accent_ink::tintedIconTile(AppIcon::folder, brand, 40, 22, 12, 40 / 255.0, badge->devicePixelRatioF()));
    header->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(dialogText(u"Workspace Backup"_s, u"title-md"_s, this));
    titles->addWidget(dialogText(_workspace.name, u"body-sm text-secondary"_s, this));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"backupClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, c.textSecondary, 18));
    // Locked while a file is being written, but not during a Drive sync: the user may close the
    // dialog then, and _syncToGDrive() finds out through its `self` check.
    close->setEnabled(!_busy);
    connect(close, &QToolButton::clicked, this, [this] { closeDialog(); });
    header->addWidget(close, 0, Qt::AlignTop);
    _body->addLayout(header);

    if (_loading) {
        auto *spinner = new ProgressSpinner(32, 3, ColorRole::primary, this);
        spinner->setFixedColor(brand);
        _body->addSpacing(12);
        _body->addWidget(spinner, 0, Qt::AlignHCenter);
        auto *line = dialogText(u"Packaging workspace assets & documents..."_s, u"body-md text-secondary"_s, this);
        line->setAlignment(Qt::AlignCenter);
        _body->addWidget(line);
        _body->addSpacing(12);
    } else if (_error) {
        auto *box = dialogText(*_error, u"body-sm text-error"_s, this);
        box->setObjectName(u"backupError"_s);
        style::addClass(box, u"backup-error"_s);
        _body->addWidget(box);
        auto *retry = new QPushButton(u"Try Again"_s, this);
        retry->setObjectName(u"tryAgain"_s);
        style::addClass(retry, u"ghost small"_s);
        retry->setIcon(icons::icon(AppIcon::refresh, c.textPrimary, 16));
        connect(retry, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_startBackup(), u"WorkspaceBackupDialog.retry"_s); });
        _body->addWidget(retry, 0, Qt::AlignRight);
    } else if (_backup) {
        auto *summary = new QFrame(this);
        summary->setObjectName(u"archiveSummary"_s);
        style::addClass(summary, u"card radius-sm"_s);
        auto *column = new QVBoxLayout(summary);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->addWidget(dialogText(u"Archive Summary"_s, u"title-sm"_s, summary), 1);
        auto *size = new AccentLabel(_formatBytes(_backup->zipBytes.size()), brand,
                                   {.fill = 36 / 255.0, .radius = 6, .padding = {8, 2, 8, 2}, .fontSize = 12, .fontWeight = 400},
                                   summary);
        size->setObjectName(u"archiveSize"_s);
        style::addClass(size, u"mono-text"_s);
        head->addWidget(size);
        column->addLayout(head);
        auto *rule = new QFrame(summary);
        style::addClass(rule, u"divider"_s);
        rule->setFixedHeight(1);
        column->addWidget(rule);
        column->addWidget(_statRow(AppIcon::send, u"Published & Scheduled Posts"_s, _backup->publishedAndScheduledPosts));
        column->addWidget(_statRow(AppIcon::edit, u"Draft Posts"_s, _backup->drafts));
        column->addWidget(_statRow(AppIcon::folder, u"Knowledge Base Documents"_s, _backup->knowledgeBaseDocuments));
        column->addWidget(_statRow(AppIcon::sparkles, u"Projects & Generations"_s, _backup->projects));
        // The other counts are shown even at zero; this row appears only when there are deals.
        if (_backup->brandDeals > 0)
            column->addWidget(_statRow(AppIcon::briefcase, u"Brand Deals"_s, _backup->brandDeals));
        _body->addWidget(summary);

        // An archive that lacks a part says which, so nobody mistakes it for a full copy.
        if (!_backup->failedParts.isEmpty()) {
            QStringList names;
            for (const QString &part : std::as_const(_backup->failedParts))
                names << partName(part);
            auto *warning =
                dialogText(u"Could not read: %1. The archive does not hold them."_s.arg(names.join(u", "_s)),
                           u"body-sm text-warning"_s, this);
            warning->setObjectName(u"failedParts"_s);
            _body->addWidget(warning);
        }
        if (_folderMissing) {
            auto *missing =
                dialogText(u"The linked folder no longer exists. Link it again in Brand Settings, or save the ZIP "
                           "somewhere else."_s,
                           u"body-sm text-warning"_s, this);
            missing->setObjectName(u"folderMissing"_s);
            _body->addWidget(missing);
        }

        if (_driveConnected) {
            auto *drive = wayOut(u"Sync Backup to Google Drive"_s, u"syncDriveButton"_s, AppIcon::upload, kGoogleGreen,
                                 false, this);
            // A sync is blocked by a running export and by itself. The file buttons below look at
            // _busy alone, so a ZIP can still be saved while the sync is running.
            drive->setEnabled(!_busy && !_syncing);
            if (_syncing)
                drive->setIcon(QIcon());
            connect(drive, &QPushButton::clicked, this,
                    [this] { detached_task::runDetached(_syncToGDrive(), u"WorkspaceBackupDialog.drive"_s); });
            _body->addWidget(drive);
        }
        // Without a linked folder the save dialog is the one file route and gets the filled
        // button. With one, saving to the folder is filled and the save dialog becomes the
        // outlined second choice; both call _download().
        if (!_linkedFolder) {
            auto *download = wayOut(u"Download Backup ZIP"_s, u"downloadButton"_s, AppIcon::download, brand, true, this);
            download->setEnabled(!_busy);
            connect(download, &QPushButton::clicked, this,
                    [this] { detached_task::runDetached(_download(), u"WorkspaceBackupDialog.download"_s); });
            _body->addWidget(download);
        } else {
            auto *save = wayOut(u"Save to Linked Folder"_s, u"saveToFolderButton"_s, AppIcon::upload, brand, true, this);
            save->setEnabled(!_busy);
            connect(save, &QPushButton::clicked, this,
                    [this] { detached_task::runDetached(_saveToFolder(), u"WorkspaceBackupDialog.folder"_s); });
            _body->addWidget(save);
            auto *saveAs = wayOut(u"Save As / Download ZIP"_s, u"saveAsButton"_s, AppIcon::download, c.textPrimary, false, this);
            saveAs->setEnabled(!_busy);
            connect(saveAs, &QPushButton::clicked, this,
                    [this] { detached_task::runDetached(_download(), u"WorkspaceBackupDialog.download"_s); });
            _body->addWidget(saveAs);
        }
        if (_busy || _syncing) {
            auto *spinner = new ProgressSpinner(18, 2, ColorRole::primary, this);
            // Green marks a Drive sync and the brand colour an export. If both are running, green
            // wins.
            spinner->setFixedColor(_syncing ? kGoogleGreen : brand);
            _body->addWidget(spinner, 0, Qt::AlignHCenter);
        }
    }
    if (_barrier) {
        // Makes the layout take in the widgets just added, so that the barrier's placement asks
        // for the height of the new content and not the old.
        _body->activate();
        _barrier->relayout();
        // New widgets know their size once polished, on the next turn of the loop.
        QTimer::singleShot(0, _barrier, [barrier = _barrier] {
            if (barrier)
                barrier->relayout();
        });
    }
}

// ---- ways out

QCoro::Task<> WorkspaceBackupDialog::_download()
{
    // Guards against a call without an archive or during another export, since a disabled button
    // stops clicks but not calls. _saveToFolder() shares the _busy flag, so the two exclude each
    // other.
    if (!_backup || _busy)
        co_return;
    QPointer self = this;
    _busy = true;
    render();
    try {
        const std::optional<QString> written = co_await WorkspaceBackupService::downloadBackup(_backup->fileName, _backup->zipBytes);
        if (!self)
            co_return;
        // A cancelled save dialog wrote nothing: the dialog stays for another way out.
        if (written) {
            snack(u"Backup file exported successfully."_s, false, true);
            closeDialog();
            co_return;
        }
    } catch (const std::exception &error) {
        if (self)
            snack(u"Error exporting: "_s + printed(error), true);
    }
    // Reached after a cancelled save dialog or an error, and unlocks the buttons for another try.
    // After a success the function has returned with _busy still set, so the buttons stay disabled
    // while the dialog closes.
    if (!self)
        co_return;
    _busy = false;
    render();
}

QCoro::Task<> WorkspaceBackupDialog::_saveToFolder()
{
    if (!_backup || _busy)
        co_return;
    QPointer self = this;
    _busy = true;
    render();
    try {
        // Local copies, because the "Open Folder" action on the message can be pressed after the
        // dialog and its members are gone.
        const QString id = _workspace.id;
        const QString fileName = _backup->fileName;
        const std::optional<QString> written = co_await WorkspaceBackupService::saveToLinkedFolder(fileName, id, _backup->zipBytes);
        if (!self)
            co_return;
        if (written) {
            showVSnackBar(messageHost(), u"Backup saved to linked folder: "_s + fileName,
                          SnackBarOptions{}.withIsSuccess(true).withAction(SnackBarAction{
                              .label = u"Open Folder"_s,
                              .textColor = QColor(),
                              .onPressed = [id] {
                                  // The id goes in as a parameter so that the coroutine holds its
                                  // own copy; the message and its handler may disappear while the
                                  // folder is still being opened.
                                  detached_task::runDetached(
                                      [](QString id) -> QCoro::Task<> { co_await LocalFolderService::openFolder(id); }(id),
                                      u"WorkspaceBackupDialog.openFolder"_s);
                              }}));
            closeDialog();
            co_return;
        }
        // The folder went away since the dialog opened: say so, and offer the save dialog.
        _linkedFolder.reset();
        // Together with the cleared folder this makes the render below show the missing folder
        // warning and replace both file buttons with the single download button.
        _folderMissing = true;
        snack(u"Error saving: the linked folder no longer exists."_s, true);
    } catch (const std::exception &error) {
        if (self)
            snack(u"Error saving: "_s + printed(error), true);
    }
    if (!self)
        co_return;
    _busy = false;
    render();
}

// Uploads the archive under its own flag instead of _busy, which leaves the close button and the
// file exports usable during a long upload.
QCoro::Task<> WorkspaceBackupDialog::_syncToGDrive()
{
    if (!_backup || _busy || _syncing)
        co_return;
    QPointer self = this;
    _syncing = true;
    render();
    try {
        co_await WorkspaceBackupService::syncToGoogleDrive(_backup->fileName, _workspace.id, _backup->zipBytes);
        if (!self)
            co_return;
        // The message goes to the screen behind the dialog, so it stays visible after the close
        // that follows.
        snack(u"Backup ZIP & workspace assets synced to Google Drive!"_s, false, true);
        closeDialog();
        co_return;
    } catch (const std::exception &error) {
        if (self)
            snack(u"Error syncing to Google Drive: "_s + printed(error), true);
    }
    // A failed upload ends here: the flag is cleared, and the render brings back the button's icon
    // and lets the user try again. If the dialog was closed meanwhile, the function ends without a
    // message.
    if (!self)
        co_return;
    _syncing = false;
    render();
}
