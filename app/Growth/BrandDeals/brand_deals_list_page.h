#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class DealGrid;
struct BrandDealListFilter;

// How the list opens: its first filters, whether it keeps to the active deals, and its order.
struct BrandDealsListOpening {
    std::optional<QString> status{};
    std::optional<QString> paymentStatus{};
    bool activeOnly = false;
    QString sortBy = QStringLiteral("created_at");
    QString sortDir = QStringLiteral("desc");
};

// "All Deals": the deals of one workspace as cards, searched, filtered and sorted by the backend,
// fifty at a time. Opened active-only it lists the active statuses for its whole life, except
// while the user has chosen a status of their own.
class BrandDealsListPage final : public QWidget {
    Q_OBJECT
public:
    using Opening = BrandDealsListOpening;

    explicit BrandDealsListPage(QString workspaceId, Opening opening = Opening(), QWidget *parent = nullptr);

    QCoro::Task<> load() { return _load(false); }
    QCoro::Task<> loadMore() { return _load(true); }

    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    const QList<QJsonObject> &deals() const { return _deals; }
    int total() const { return _total; }
    std::optional<QString> statusFilter() const { return _status; }
    std::optional<QString> paymentFilter() const { return _payment; }
    QString sortBy() const { return _sortBy; }
    QString sortDir() const { return _sortDir; }
    // What the next request asks for.
    BrandDealListFilter currentFilter() const;

    void chooseStatus(std::optional<QString> status);
    void choosePayment(std::optional<QString> payment);
    void chooseSort(const QString &sortBy, const QString &sortDir);
    void clearFilters();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildFilterBar();
    void refreshChips();
    void showList();
    QWidget *_dealCard(const QJsonObject &deal);
    void reload();
    QCoro::Task<> _load(bool more);
    QCoro::Task<> _pickStatus();
    QCoro::Task<> _pickPaymentStatus();
    QCoro::Task<> _pickSort();
    QCoro::Task<> _openDeal(QString id);
    QCoro::Task<> _newDeal();

    QString _workspaceId;
    Opening _opening;
    std::optional<QString> _status;
    std::optional<QString> _payment;
    QString _sortBy;
    QString _sortDir;
    bool _loading = true;
    bool _loadingMore = false;
    std::optional<QString> _error;
    QList<QJsonObject> _deals;
    int _total = 0;
    int _page = 1;
    // Bumped by every load, so that only the answer of the latest choice is shown.
    int _run = 0;

    QLineEdit *_search = nullptr;
    QPushButton *_statusChip = nullptr;
    QPushButton *_paymentChip = nullptr;
    QPushButton *_sortChip = nullptr;
    QPushButton *_clear = nullptr;
    QLabel *_scopeLine = nullptr;
    QVBoxLayout *_listArea = nullptr;
    DealGrid *_grid = nullptr;
    QPushButton *_more = nullptr;
    QToolButton *_fab = nullptr;
};
