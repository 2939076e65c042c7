#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

// The generation tools opened last from the command palette, most recent first, at most 5.
// Each run starts empty; the list is stored but not read back.
class RecentToolsService final : public QObject {
    Q_OBJECT
public:
    static RecentToolsService &instance();

    static constexpr int maxTools = 5;
    static inline const QString storageKey = QStringLiteral("vantrelai_recently_used_tools");

    QStringList tools() const { return _tools; }
    QCoro::Task<> recordTool(QString tool);

    void resetForTesting() { _tools.clear(); }

Q_SIGNALS:
    void changed();

private:
    RecentToolsService();
    QStringList _tools;
};
