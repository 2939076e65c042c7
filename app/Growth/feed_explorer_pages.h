/*
 * Declares the two explorer pages and the text helpers that turn their results into labels and
 * prompts. On both pages a public search method starts a private coroutine, whose answer lands in
 * the fields that render draws from and the accessors report. The answer comes later, so callers
 * see isLoading first and the results or the error after it.
 */
#pragma once

#include "Models/integration_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ProgressSpinner;
class QLineEdit;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace feed_explorer {
// 1000 and below as they are, above as thousands with one decimal and "k".
QString likesText(int likes);
// Takes the platform's key, such as "tiktok", and writes it in capitals.
QString repurposePrompt(const QString &platform, const ApifyFeedItem &item);
QString keywordPrompt(const SemrushKeyword &keyword);
} // namespace feed_explorer

// The top-performing posts of one platform for a keyword, hashtag or account.
class ApifyContentExplorerPage final : public QWidget {
    Q_OBJECT
public:
    explicit ApifyContentExplorerPage(std::optional<QString> workspaceId = std::nullopt, QWidget *parent = nullptr);

    void _performSearch();
    // Expects one of the keys of the chips; another value would be searched for but leave no chip
    // marked.
    void selectPlatform(const QString &key);
    void _repurposePost(const ApifyFeedItem &item);

    bool isLoading() const { return _isLoading; }
    // Still holds the previous answer while a search runs and after one fails, so check isLoading
    // and error as well.
    const QList<ApifyFeedItem> &items() const { return _items; }
    std::optional<QString> error() const { return _error; }
    QString platform() const { return _platform; }

private:
    QCoro::Task<> search(QString platform, QString query, quint64 attempt);
    void render();
    QWidget *buildFeedCard(const ApifyFeedItem &item);

    // Sent as an empty string when it has no value.
    std::optional<QString> _workspaceId;
    QLineEdit *_queryController = nullptr;
    QPushButton *_searchButton = nullptr;
    ProgressSpinner *_searchSpinner = nullptr;
    // Each chip carries its platform key, accent and icon as properties, which render reads back.
    QList<QToolButton *> _chips;
    QLabel *_count = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QString _platform = QStringLiteral("instagram");
    bool _isLoading = false;
    QList<ApifyFeedItem> _items;
    std::optional<QString> _error;
    // Only the latest search writes its answer.
    quint64 _attempt = 0;
};

// Keyword ideas with their demand, difficulty, cost per click, intent and questions.
class SemrushKeywordToolPage final : public QWidget {
    Q_OBJECT
public:
    explicit SemrushKeywordToolPage(std::optional<QString> workspaceId = std::nullopt, QWidget *parent = nullptr);

    void _search();
    void _generatePost(const SemrushKeyword &keyword);

    bool isLoading() const { return _isLoading; }
    const QList<SemrushKeyword> &keywords() const { return _keywords; }
    std::optional<QString> error() const { return _error; }

private:
    QCoro::Task<> lookUp(QString query, quint64 attempt);
    void render();
    QWidget *buildKeywordCard(const SemrushKeyword &keyword);

    std::optional<QString> _workspaceId;
    QLineEdit *_queryController = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    bool _isLoading = false;
    QList<SemrushKeyword> _keywords;
    // Stays set during the next lookup and is replaced when that one ends.
    std::optional<QString> _error;
    // Number of the latest lookup; an answer with a lower number is dropped.
    quint64 _attempt = 0;
};
