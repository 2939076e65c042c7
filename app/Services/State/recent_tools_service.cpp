/*
 * Keeps the recently used tool names in memory, tells listeners through changed(), and then writes
 * the list to preferences. A change of user empties the list.
 */
#include "Services/State/recent_tools_service.h"

#include "Services/Storage/local_user_scope.h"
#include "Services/Storage/preferences.h"

#include <exception>

using namespace Qt::StringLiterals;

RecentToolsService::RecentToolsService()
{
    connect(&LocalUserScope::instance(), &LocalUserScope::userChanged, this, [this] {
        _tools.clear();
        Q_EMIT changed();
    });
}

RecentToolsService &RecentToolsService::instance()
{
    static RecentToolsService *service = new RecentToolsService;   // lives for the process
    return *service;
}

QCoro::Task<> RecentToolsService::recordTool(QString tool)
{
    if (tool.isEmpty() || tool == u"none"_s)
        co_return;
    LocalUserScope::instance().check();
    QStringList next{tool};
    for (const QString &name : std::as_const(_tools)) {
        if (name != tool)
            next.append(name);
    }
    // Recording C over [A, B, C] gives [C, A, B], since the old entry was skipped above; the cut
    // drops the oldest names beyond maxTools.
    _tools = next.mid(0, maxTools);
    Q_EMIT changed();
    try {
        Preferences::instance().setValue(storageKey, _tools);
    } catch (const std::exception &) {
        // the list in memory is what counts for this run
    }
}
