#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AddDocumentSheet;
class PageFrame;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class ProgressSpinner;
struct AddDocumentDraft;

// One workspace's knowledge base: its documents by category with their indexing status, the
// source types it still lacks, and the ways to add, view, edit and remove documents.
class KnowledgeBasePage final : public QWidget {
    Q_OBJECT
public:
    explicit KnowledgeBasePage(Workspace workspace, QWidget *parent = nullptr, bool loadOnStart = true);

    // Shows a state without asking the backend (the gallery and tests).
    void showLoaded(QList<QJsonObject> documents, QList<QJsonObject> recommendations,
                    std::optional<QString> error = std::nullopt);

    const QList<QJsonObject> &documents() const { return _documents; }
    const QList<QJsonObject> &recommendations() const { return _recommendations; }
    bool isLoading() const;
    bool isBusy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }

    QCoro::Task<> reload();
    // Opens the add sheet, as the add button or a recommendation row does.
    void showAddSheet(std::optional<QString> preselectSourceType = std::nullopt);
    void viewDocument(const QJsonObject &document);
    QCoro::Task<> deleteDocument(QString id, QString title);

    // The add operations the sheet calls.
    QCoro::Task<> addTextDocument(QString sourceType, QString title, QString text);
    QCoro::Task<> addUrlDocument(QString url, std::optional<QString> title);
    QCoro::Task<> uploadPickedFiles(QString selectedType);
    QCoro::Task<> uploadLinkedFiles(QString sourceType, QStringList paths);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _loadRecommendations();
    QCoro::Task<> _openAddSheet(std::optional<QString> preselect, std::optional<AddDocumentDraft> draft);
    // After a text or web-address add: reload, and bring a failed one back as typed.
    QCoro::Task<> _finishAdd(AddDocumentDraft draft, std::optional<QString> failure);
    QCoro::Task<> _reportFailedAdd(AddDocumentDraft draft, QString message);
    void closeAddSheet();
    void setBusy(bool busy);
    void openInspiration();
    void render();
    QWidget *buildList();
    QWidget *buildInspirationBanner();
    QWidget *buildRecommendationsBanner();
    QWidget *buildEmptyState();
    QWidget *buildSection(const QString &category, const QList<QJsonObject> &documents, int width);
    QWidget *buildDocCard(const QJsonObject &document);
    void placeFab();

    Workspace _workspace;
    QList<QJsonObject> _documents;
    QList<QJsonObject> _recommendations;
    std::optional<QString> _error;
    bool _loadingRecommendations = true;
    bool _busy = false;
    int _renderedColumns = 0;

    PageFrame *_frame = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QWidget *_body = nullptr;
    int _keptScroll = 0;  // where the list stood before a reload replaced it
    QPushButton *_fab = nullptr;
    ProgressSpinner *_fabSpinner = nullptr;
    QPointer<AddDocumentSheet> _sheet;
};
