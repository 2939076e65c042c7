#pragma once

#include "Theme/accent_tokens.h"

#include "Services/State/desktop_nle_bridge.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// The desktop video editors the studio hands timelines to: which run here now, the one-click
// panel install for the Adobe editors, and each editor's capabilities and setup steps.
class NleSetupPage final : public QWidget {
    Q_OBJECT
public:
    struct Editor {
        QString id;
        QString title;
        QString badge;
        AccentToken accent;
        QString versions;
        QStringList capabilities;
        QStringList steps;
        QColor colour() const { return accentColor(accent); }
    };
    static const QList<Editor> &editors();

    explicit NleSetupPage(QString initialEditor, QWidget *parent = nullptr);

    bool installing() const { return _installing; }
    const DesktopNleStatus &status() const { return _status; }
    bool isExpanded(const QString &editorId) const { return _expanded.contains(editorId); }
    void setExpanded(const QString &editorId, bool expanded);
    QCoro::Task<> refresh();
    QCoro::Task<> _runInstaller();

private:
    void _render();
    QWidget *_buildHeader();
    QWidget *_buildPanelCard();
    QWidget *_buildEditorCard(const Editor &editor);
    QWidget *_buildStatusChip(AccentToken accent, bool active, const QString &label);

    DesktopNleStatus _status;
    bool _installing = false;
    QSet<QString> _expanded;
    QVBoxLayout *_body = nullptr;   // owned by the scrolled content
};
