#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class IconView;
class ProgressSpinner;

// The outlined full-width button both exports share: an icon or a spinner, and a label.
class _ExportStateButton : public QWidget {
    Q_OBJECT
public:
    enum class Look { idle, busy, succeeded };
    QString labelText() const;
    bool isEnabledForTap() const;
    QPushButton *button() const { return _button; }

protected:
    _ExportStateButton(QString idleLabel, int idleIcon, QString busyLabel, QString doneLabel, int doneRole,
                       QWidget *parent);
    void setLook(Look look);
    virtual void tapped() = 0;

private:
    QString _idle, _busy, _done;
    QPushButton *_button = nullptr;
    IconView *_icon = nullptr;
    ProgressSpinner *_spinner = nullptr;
    QLabel *_label = nullptr;
    int _doneRole = 0;
};

// Exports the record to the workspace's Notion database; once per showing of the result.
class _NotionExportButton final : public _ExportStateButton {
    Q_OBJECT
public:
    _NotionExportButton(QString workspaceId, QString recordId, QString table, QString content, QWidget *parent = nullptr);
    bool busy() const { return _busy; }
    bool exported() const { return _exported; }
    QCoro::Task<> _export();

protected:
    void tapped() override;

private:
    QString _workspaceId, _recordId, _table, _content;
    bool _busy = false;
    bool _exported = false;
};

// Puts the text on the workspace's Google Calendar at a day and time the user picks.
class _GCalendarScheduleButton final : public _ExportStateButton {
    Q_OBJECT
public:
    _GCalendarScheduleButton(QString workspaceId, QString title, QString content, QWidget *parent = nullptr);
    bool busy() const { return _busy; }
    bool scheduled() const { return _scheduled; }
    QCoro::Task<> _schedule();
    // Sends a chosen local time (the picker's part done); refuses one that has passed.
    QCoro::Task<> scheduleAt(QDateTime when);

protected:
    void tapped() override;

private:
    QString _workspaceId, _title, _content;
    bool _busy = false;
    bool _scheduled = false;
};
