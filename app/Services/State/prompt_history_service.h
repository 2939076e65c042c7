#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QJsonObject;

// One remembered prompt.
struct PromptHistoryItem {
    QString id{};                     // milliseconds since the epoch when recorded, as text
    QString text{};
    QString category = QStringLiteral("general");
    QDateTime timestamp{};            // local time

    // Raises AppError when a member has another JSON type than text.
    static PromptHistoryItem fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// The prompts sent to the generators on this installation, newest first, at most 40.
// Nothing is recorded while incognito mode is on.
class PromptHistoryService final : public QObject {
    Q_OBJECT
public:
    static PromptHistoryService &instance();

    static constexpr int maxItems = 40;
    static inline const QString storageKey = QStringLiteral("vantrelai_prompt_history_items");

    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return _loaded; }

    QList<PromptHistoryItem> items() const { return _items; }
    // None, "" and "all" give every item.
    QList<PromptHistoryItem> getHistory(const std::optional<QString> &category = std::nullopt) const;

    QCoro::Task<> recordPrompt(QString prompt, QString category = QStringLiteral("general"));
    QCoro::Task<> removeItem(QString id);
    QCoro::Task<> clearHistory(std::optional<QString> category = std::nullopt);

    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    PromptHistoryService();
    void load();
    void _save();
    void forgetUser();

    QList<PromptHistoryItem> _items;
    bool _loaded = false;
};
