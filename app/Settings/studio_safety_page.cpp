/*
 * Builds a settings page with two switches that mirror the safety service. A click starts a
 * detached setter task, and the service's changed signal leads back to sync(), which copies the
 * service's values into the boxes, so the service holds the state and the page only shows it.
 */
#include "Settings/studio_safety_page.h"

#include "Components/settings_page_parts.h"
#include "Services/State/studio_safety_service.h"
#include "Theme/app_theme.h"
#include "Utils/detached_task.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StudioSafetySettingsPage::StudioSafetySettingsPage(QWidget *parent)
    : QWidget(parent)
{
    using namespace settings_parts;
    setObjectName(u"StudioSafetySettingsPage"_s);
    QVBoxLayout *column = scaffold(this, u"Studio Safety"_s);
    auto &safety = StudioSafetyService::instance();
    const QColor amber(0xF59E0B);

    column->addWidget(headerCard(AppIcon::verified, amber, u"Studio Safety Guards"_s,
                                 u"Keep finished work saved and generation running when an AI engine goes down."_s));

    column->addWidget(sectionHeader(u"Workflow & Failover Guards"_s, u"Automatic recovery & persistence rules"_s));
    {
        QVBoxLayout *rows = nullptr;
        QFrame *frame = card(&rows);
        rows->addWidget(switchRow(AppIcon::download, AppThemeContext::colors().primary, u"Auto-Save to Workspace"_s,
                                  u"Automatically stores completed scripts, renders, and drafts to your active workspace."_s,
                                  &_autoSave));
        rows->addWidget(divider());
        rows->addWidget(switchRow(AppIcon::refresh, amber, u"Auto-Failover Engine Recovery"_s,
                                  u"If a primary AI cloud engine is unreachable, seamlessly route generation to secondary model."_s,
                                  &_autoFailover));
        column->addWidget(frame);
    }
    column->addStretch(1);
    // Both pointers are null until the switchRow() calls above fill them through their last
    // argument, so naming and connecting must come after the rows.
    _autoSave->setObjectName(u"autoSaveSwitch"_s);
    _autoFailover->setObjectName(u"autoFailoverSwitch"_s);

    // QCheckBox emits clicked for user clicks but not for setChecked(), so a refresh by sync()
    // does not write the value back.
    connect(_autoSave, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(StudioSafetyService::instance().setAutoSave(on), u"StudioSafetyService.setAutoSave"_s);
    });
    connect(_autoFailover, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(StudioSafetyService::instance().setAutoFailover(on),
                                   u"StudioSafetyService.setAutoFailover"_s);
    });
    // Connected before ensureLoaded() starts, so a change signalled during loading still reaches
    // the boxes; the direct sync() shows the current values until then.
    connect(&safety, &StudioSafetyService::changed, this, [this] { sync(); });
    sync();
    detached_task::runDetached(safety.ensureLoaded(), u"StudioSafetySettingsPage.ensureLoaded"_s);
}

void StudioSafetySettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    settings_parts::showBackArrowWhenClosable(this);
}

// Dereferences both boxes, so it may run only once the rows exist.
void StudioSafetySettingsPage::sync()
{
    const StudioSafetyService &safety = StudioSafetyService::instance();
    const auto set = [](QCheckBox *box, bool on) {
        // Keeps toggled listeners quiet during the update; the box's earlier signal state returns
        // when the lambda ends.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    set(_autoSave, safety.autoSaveWorkspace());
    set(_autoFailover, safety.autoFailoverRecovery());
}
