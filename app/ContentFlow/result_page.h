#pragma once

#include "Models/workspace.h"
#include "Services/Api/zodezer_ovud_service.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QPushButton;

// "Ready": what a content-flow job made, one card per record, and the ways onward.
class ZodezerOvudResultPage final : public QWidget {
    Q_OBJECT
public:
    ZodezerOvudResultPage(ZodezerOvudType contentType, QList<QJsonObject> records, std::optional<Workspace> workspace,
                          QString table, ZodezerOvudKept kept = ZodezerOvudKept::Saved,
                          QWidget *parent = nullptr);

    bool sideBySide() const { return _sideBySide; }
    // Shown inside another screen (the project's detail): no top bar and no "Done", which would
    // close that screen instead of a wizard.
    void setEmbedded(bool embedded);
    void _finish();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildActions(QWidget *parent);
    void relayout();

    ZodezerOvudType _contentType;
    QList<QJsonObject> _records;
    std::optional<Workspace> _workspace;
    QString _table;
    ZodezerOvudKept _kept;
    bool _sideBySide = false;

    QWidget *_body = nullptr;
    QWidget *_main = nullptr;
    QWidget *_actionsCard = nullptr;
};

// One record: its video, slides or image, its text, and copy and post.
class _RecordCard final : public QWidget {
    Q_OBJECT
public:
    _RecordCard(QJsonObject record, QString table, std::optional<QString> heading,
                ZodezerOvudKept kept = ZodezerOvudKept::Saved, QWidget *parent = nullptr);

private:
    QCoro::Task<> _downloadZip(QPushButton *button);
    QJsonObject _record;
    QString _table;
};

