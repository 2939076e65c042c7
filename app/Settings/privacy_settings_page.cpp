/*
 * Builds the privacy page and keeps its controls in step with StudioPrivacyService, which holds
 * the values. A user's change goes to the service as a detached task, and the service's changed
 * signal leads back to sync(), the one place that writes state into the controls. Export and purge
 * are coroutines that raise a busy flag, call sync() to lock and relabel their button, await the
 * service, then lower the flag and report in a snack bar. The page can be destroyed during an
 * await, so they test a QPointer before touching it again.
 */
#include "Settings/privacy_settings_page.h"

#include "Components/settings_page_parts.h"
#include "Services/State/studio_privacy_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The labels of the retention box with the days stored as item data. "Keep Forever" is stored as
// 0, so 0 must not be read as a period of no days. The list is built on the first call and shared
// afterwards.
const QList<std::pair<QString, int>> &retentionChoices()
{
    static const QList<std::pair<QString, int>> choices = {
        {u"7 Days"_s, 7}, {u"14 Days"_s, 14}, {u"30 Days"_s, 30}, {u"90 Days"_s, 90}, {u"Keep Forever"_s, 0}};
    return choices;
}

// A row with an icon tile, title and text, and a control at the right.
QWidget *actionRow(AppIcon icon, const QColor &color, const QString &title, const QString &text, QWidget *control,
                   bool danger = false)
{
    using namespace settings_parts;
    // The row starts without a parent; the layout it is added to gives it one, and the control
    // becomes a child of the row in the same way. The danger flag changes only the title's colour:
    // the caller styles the control itself.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(iconTile(icon, color), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, danger ? u"body-md-medium text-error"_s : u"body-md-medium"_s));
    auto *line = label(text, u"caption text-secondary"_s);
    line->setWordWrap(true);
    texts->addWidget(line);
    // The texts take the spare width through the stretch of 1, which keeps the control at the
    // right edge at its own size.
    layout->addLayout(texts, 1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

PrivacySettingsPage::PrivacySettingsPage(QWidget *parent)
    : QWidget(parent)
{
    using namespace settings_parts;
    // The order below matters in one respect: the rows fill in the member pointers, so the
    // connections and the first sync() come after all the cards are built.
    setObjectName(u"PrivacySettingsPage"_s);
    page_sheet::attach(this, feature_rules::settingsPages);
    QVBoxLayout *column = scaffold(this, u"Privacy & Data Retention"_s);
    auto &privacy = StudioPrivacyService::instance();

    column->addWidget(headerCard(AppIcon::lock, QColor(0x6366F1), u"Studio Privacy & Ephemeral Mode"_s,
                                 u"Manage incognito generations, telemetry, AI training opt-outs, and export your personal studio data."_s));

    column->addWidget(sectionHeader(u"Incognito & Ephemeral Generation"_s, u"Keep confidential client work and private drafts unlogged"_s));
    {
        // card() hands back the frame and, through this pointer, the layout that takes its rows.
        // The other cards below are filled the same way.
        QVBoxLayout *rows = nullptr;
        _incognitoCard = card(&rows);
        _incognitoCard->setObjectName(u"incognitoCard"_s);
        rows->addWidget(switchRow(AppIcon::visibilityOff, QColor(0x6366F1), u"Incognito / Ephemeral Mode"_s,
                                  u"When enabled, generated media, prompt text, and voice transcripts are completely ephemeral and are "
                                  u"NEVER saved to history logs or cloud databases."_s,
                                  &_incognito));
        // Built once and kept in the card; sync() shows it only while incognito mode is on, so the
        // divider above the text comes and goes with it.
        _incognitoStrip = new QWidget;
        auto *strip = new QVBoxLayout(_incognitoStrip);
        strip->setContentsMargins(0, 0, 0, 4);
        strip->addWidget(divider());
        auto *info = label(u"Incognito is currently ACTIVE studio-wide. Prompts will not appear in Rollback History."_s,
                           u"body-sm tone-faint privacy-strip"_s);
        info->setWordWrap(true);
        info->setObjectName(u"incognitoActiveStrip"_s);
        style::setTone(info, AccentToken::indigo);
        strip->addWidget(info);
        rows->addWidget(_incognitoStrip);
        column->addWidget(_incognitoCard);
    }

    column->addWidget(sectionHeader(u"AI Model Policies & Telemetry"_s, u"Your brand content and prompts are strictly protected"_s));
    {
        QVBoxLayout *rows = nullptr;
        QFrame *frame = card(&rows);
        rows->addWidget(switchRow(AppIcon::lock, QColor(0x10B981), u"AI Vendor Training Opt-Out"_s,
                                  u"Sends zero-retention headers (X-AI-Data-Retention: none) to upstream model providers (Gemini, "
                                  u"OpenAI, Fal). Your prompts and brand assets are never used to train foundation models."_s,
                                  &_optOut, SwitchTrack::rowColour));
        rows->addWidget(divider());
        rows->addWidget(switchRow(AppIcon::diagnostics, QColor(0x3B82F6), u"Anonymous Product Analytics"_s,
                                  u"Share anonymous UI metrics and crash reports to help improve VantrelAI. No prompt content or "
                                  u"personal information is ever collected."_s,
                                  &_analytics));
        column->addWidget(frame);
    }

    column->addWidget(sectionHeader(u"Data Retention & Local Storage"_s, u"Manage local storage, draft rollbacks, and offline cache"_s));
    {
        QVBoxLayout *rows = nullptr;
        QFrame *frame = card(&rows);
        _retention = new QComboBox;
        _retention->setObjectName(u"retentionChoice"_s);
        _retention->setAccessibleName(u"Local Cache Retention Period"_s);
        // The days travel as item data, so the handler and sync() work by value, and the order or
        // wording of the choices can change without touching either.
        for (const auto &[text, days] : retentionChoices())
            _retention->addItem(text, days);
        rows->addWidget(actionRow(AppIcon::history, QColor(0xF59E0B), u"Local Cache Retention Period"_s,
                                  u"Automatically purge cached drafts older than this period."_s, _retention));
        rows->addWidget(divider());
        auto *clear = new QPushButton(u"Purge Cache"_s);
        clear->setObjectName(u"purgeCache"_s);
        clear->setCursor(Qt::PointingHandCursor);
        style::addClass(clear, u"ghost"_s);
        rows->addWidget(actionRow(AppIcon::trash, QColor(0x06B6D4), u"Clear Local Cache & Drafts"_s,
                                  u"Purge local prompt history, scratchpad buffers, and device caches."_s, clear));
        column->addWidget(frame);
        connect(clear, &QPushButton::clicked, this, [this] {
            detached_task::runDetached(_handleClearCache(), u"PrivacySettingsPage._handleClearCache"_s);
        });
    }

    column->addWidget(sectionHeader(u"Data Portability & Purge (GDPR / CCPA)"_s, u"Download all your studio history or permanently wipe it"_s));
    {
        QVBoxLayout *rows = nullptr;
        QFrame *frame = card(&rows);
        // Made without text or icon: sync() sets both, since they depend on whether an export is
        // running.
        _export = new QPushButton;
        _export->setObjectName(u"exportJson"_s);
        _export->setCursor(Qt::PointingHandCursor);
        style::addClass(_export, u"tone-fill privacy-action"_s);
        style::setTone(_export, AccentToken::emerald);
        rows->addWidget(actionRow(AppIcon::download, QColor(0x10B981), u"Export Studio Data (JSON)"_s,
                                  u"Download an archive containing your generation history, prompt logs, and workspaces."_s, _export));
        rows->addWidget(divider());
        // Its label comes from sync() as well, which switches between the idle and the busy
        // wording.
        _purge = new QPushButton;
        _purge->setObjectName(u"purgeAll"_s);
        _purge->setCursor(Qt::PointingHandCursor);
        style::addClass(_purge, u"tone-outline privacy-action"_s);
        style::setTone(_purge, AccentToken::destructive);
        rows->addWidget(actionRow(AppIcon::trash, QColor(0xEF4444), u"Purge All Generation History"_s,
                                  u"Irreversibly delete all generated scripts, images, and history records from both cloud and device."_s,
                                  _purge, true));
        column->addWidget(frame);
        connect(_export, &QPushButton::clicked, this, [this] {
            // sync() disables the button while the flag is up; this test also keeps a second
            // export from starting should a click signal arrive all the same.
            if (!_exporting)
                detached_task::runDetached(_handleExport(), u"PrivacySettingsPage._handleExport"_s);
        });
        connect(_purge, &QPushButton::clicked, this, [this] {
            if (!_purging)
                detached_task::runDetached(_confirmPurgeAllGenerations(), u"PrivacySettingsPage._confirmPurgeAllGenerations"_s);
        });
    }
    column->addStretch(1);

    // clicked comes from the user's action and not from setChecked(), so values written by sync()
    // are not sent back to the service. The lambda captures nothing of the page: the task belongs
    // to the service call and may outlive the page, while the context object ends the connection
    // with it.
    connect(_incognito, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(StudioPrivacyService::instance().setIncognitoMode(on), u"setIncognitoMode"_s);
    });
    connect(_optOut, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(StudioPrivacyService::instance().setAiTrainingOptOut(on), u"setAiTrainingOptOut"_s);
    });
    connect(_analytics, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(StudioPrivacyService::instance().setAnonymousAnalytics(on), u"setAnonymousAnalytics"_s);
    });
    // activated, unlike currentIndexChanged, is raised only by the user's choice. Choosing the
    // entry that is already current raises it too, so the same number of days may be sent again.
    connect(_retention, &QComboBox::activated, this, [this](int index) {
        const int days = _retention->itemData(index).toInt();
        detached_task::runDetached(StudioPrivacyService::instance().setCacheRetentionDays(days), u"setCacheRetentionDays"_s);
    });
    // Connected before ensureLoaded() is started, so a change announced during the load already
    // reaches the controls.
    connect(&privacy, &StudioPrivacyService::changed, this, [this] { sync(); });
    // Shows the values the service has at this moment and gives the export and purge buttons their
    // first labels, without waiting for the load.
    sync();
    detached_task::runDetached(privacy.ensureLoaded(), u"PrivacySettingsPage.ensureLoaded"_s);
}

// Copies the service's values and the two busy flags into the controls. It only reads the service,
// so it can be called at any time after the constructor has built the rows, and calling it twice
// changes nothing more.
void PrivacySettingsPage::sync()
{
    const StudioPrivacyService &privacy = StudioPrivacyService::instance();
    const auto set = [](QCheckBox *box, bool on) {
        // setChecked() would emit toggled; with the signals blocked, no listener can take a synced
        // value for a choice of the user.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    set(_incognito, privacy.incognitoMode());
    set(_optOut, privacy.aiTrainingOptOut());
    set(_analytics, privacy.anonymousAnalytics());
    _incognitoStrip->setVisible(privacy.incognitoMode());
    style::toggleClass(_incognitoCard, u"privacy-incognito-on"_s, privacy.incognitoMode());
    {
        const QSignalBlocker quiet(_retention);
        // A stored period that is not among the choices, say 45 days, gives -1 here, and the box
        // falls back to the entry of the service's default. Only the display falls back: the
        // stored value is not written.
        const int at = _retention->findData(privacy.cacheRetentionDays());
        _retention->setCurrentIndex(at >= 0 ? at : _retention->findData(StudioPrivacyService::defaultCacheRetentionDays));
    }
    _export->setEnabled(!_exporting);
    _export->setText(_exporting ? u"Exporting..."_s : u"Export JSON"_s);
    // The empty icon removes the download picture for as long as the busy text stands.
    _export->setIcon(_exporting ? QIcon() : icons::icon(AppIcon::download, Qt::white, 16));
    _purge->setEnabled(!_purging);
    _purge->setText(_purging ? u"Purging..."_s : u"Purge All"_s);
}

QCoro::Task<> PrivacySettingsPage::_handleClearCache()
{
    // The pointer turns null when the page is destroyed during the await, whereas the coroutine's
    // own this would be left dangling.
    QPointer self = this;
    try {
        co_await StudioPrivacyService::instance().clearLocalCache();
    } catch (const std::exception &) {
        // An exception from the service ends the task here, so the message below appears only
        // after the call has returned normally.
        co_return;
    }
    if (self)
        showVSnackBar(this, u"Local prompt history and cache purged."_s);
}

QCoro::Task<> PrivacySettingsPage::_handleExport()
{
    // Raised before the first await, so the button is already locked when control returns to the
    // event loop.
    QPointer self = this;
    _exporting = true;
    sync();
    using Outcome = StudioPrivacyService::ExportOutcome;
    const Outcome outcome = co_await StudioPrivacyService::instance().exportAllUserData();
    // With the page gone there is no flag to lower and no place for a message, whatever the
    // outcome was.
    if (!self)
        co_return;
    // Lowered before the outcome is looked at, so the button is usable again after a cancelled or
    // failed export as well as after a finished one.
    _exporting = false;
    sync();
    switch (outcome) {
    case Outcome::exported:
        showVSnackBar(this, u"Studio data exported successfully as JSON."_s, SnackBarOptions{}.withIsSuccess(true));
        break;
    // This outcome is neither marked as a success nor as an error: a file was written, but it
    // lacks the cloud part, and the text says so.
    case Outcome::exportedWithoutCloudData:
        showVSnackBar(this, u"Studio data exported without cloud data: the server did not send it."_s);
        break;
    case Outcome::cancelled:
        showVSnackBar(this, u"Export cancelled."_s);
        break;
    case Outcome::failed:
        showVSnackBar(this, u"Failed to export data. Please try again."_s, SnackBarOptions{}.withIsError(true));
        break;
    }
}

QCoro::Task<> PrivacySettingsPage::_confirmPurgeAllGenerations()
{
    QPointer self = this;
    // The texts and the look are locals of the coroutine, so they live in its frame and stay valid
    // for as long as the dialog is awaited.
    const QString title = u"Purge All History?"_s;
    const QString message = u"This will permanently delete ALL your generated scripts, ideas, images, and history records from both the "
                            u"cloud database and this device.\n\nThis action cannot be undone."_s;
    const QString confirm = u"Delete Forever"_s;
    const ConfirmLook look{.icon = AppIcon::warning};
    const bool yes = co_await confirmDestructive(this, title, message, confirm, look);
    // Two reasons to stop: the user declined, or the page was destroyed while the dialog was open.
    if (!yes || !self)
        co_return;
    // Raised only after the confirmation, so declining leaves the button as it was.
    _purging = true;
    sync();
    const bool purged = co_await StudioPrivacyService::instance().purgeAllGenerationsCloud();
    if (!self)
        co_return;
    _purging = false;
    sync();
    // One call serves both results: the error look is simply the opposite of purged.
    showVSnackBar(this, purged ? u"All generation history permanently purged."_s : u"Failed to purge history from server."_s,
                  SnackBarOptions{}.withIsError(!purged));
}
