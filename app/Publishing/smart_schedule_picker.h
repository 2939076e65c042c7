#pragma once

#include "Services/Api/optimal_posting_time_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class QPushButton;
class ProgressSpinner;

// Chooses when a post goes out: up to four recommended slots of the platform and workspace,
// or any later date and time.
namespace SmartSchedulePicker {
// The chosen time, or none when the sheet was closed without a choice.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QWidget *context, QDateTime initial, QString platform,
                                                   QString workspaceId);
} // namespace SmartSchedulePicker

// The content of the picker's sheet.
class SmartScheduleSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kSuggestionCount = 4;

    SmartScheduleSheet(QDateTime initial, QString platform, QString workspaceId, QWidget *parent = nullptr);
    bool isLoading() const { return _loading; }
    const QList<OptimalTimeSuggestion> &suggestions() const { return _suggestions; }
    // Shown once the list has arrived (tests hand one in).
    void showSuggestions(const QList<OptimalTimeSuggestion> &suggestions);
    QPushButton *customButton() const { return _custom; }
    // Where the custom path's date picker starts, and its bounds.
    static QDate customInitialDate(const QDateTime &initial, const QDateTime &now);

Q_SIGNALS:
    void chosen(const QDateTime &time);

private:
    QCoro::Task<> _loadSuggestions();
    QCoro::Task<> _pickCustomDateTime();
    void finish(const QDateTime &time);
    QWidget *suggestionRow(const OptimalTimeSuggestion &suggestion);

    QDateTime _initial;
    QString _platform;
    QString _workspaceId;
    bool _loading = true;
    QList<OptimalTimeSuggestion> _suggestions;
    QVBoxLayout *_rows = nullptr;
    ProgressSpinner *_spinner = nullptr;
    QPushButton *_custom = nullptr;
};
