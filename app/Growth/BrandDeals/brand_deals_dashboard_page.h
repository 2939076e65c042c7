#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PageFrame;
class QStackedWidget;
class QLabel;
class QVBoxLayout;

// The brand-deals pipeline of one workspace: the backend's figures (active, upcoming, pending
// payment, completed), paid earnings per currency, a status breakdown and short lists of what
// is due and what starts soon. Each figure opens the deal list, with the filters set that lead
// to its deals.
class BrandDealsDashboardPage final : public QWidget {
    Q_OBJECT
public:
    explicit BrandDealsDashboardPage(QString workspaceId, QWidget *parent = nullptr);

    QCoro::Task<> load() { return _load(); }
    bool isLoading() const;
    std::optional<QString> error() const { return _error; }
    const std::optional<QJsonObject> &answer() const { return _answer; }

private:
    void showState();
    QWidget *_buildDashboard(const QJsonObject &answer);
    QWidget *_statCard(const QString &label, int count, const QColor &color, AppIcon icon, const QString &name,
                       std::function<void()> open);
    QWidget *_earningsCard(const QJsonObject &answer);
    QWidget *_dealStatusCard(int active, int upcoming, int pending, int completed);
    QWidget *_dealRow(const QJsonObject &summary, const QString &rightText, const QString &colorClass);
    QCoro::Task<> _load();
    QCoro::Task<> _openFiltered(std::optional<QString> status, bool activeOnly = false,
                                std::optional<QString> paymentStatus = std::nullopt);
    QCoro::Task<> _openAll();
    QCoro::Task<> _openDeal(QString id);
    QCoro::Task<> _newDeal();

    QString _workspaceId;
    std::optional<QString> _error;
    std::optional<QJsonObject> _answer;
    int _run = 0;
    PageFrame *_frame = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    class QToolButton *_fab = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
