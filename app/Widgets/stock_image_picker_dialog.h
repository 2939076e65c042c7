#pragma once

#include "Models/stock_image_item.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The "Stock Photography" sheet: searches the backend's stock photos and returns the one the
// user taps; it stores nothing between openings.
class StockImagePickerDialog final : public QDialog {
    Q_OBJECT
public:
    static inline const QStringList kCategories = {
        QStringLiteral("Workspace"), QStringLiteral("Product"), QStringLiteral("People"), QStringLiteral("Office"),
        QStringLiteral("Tech"), QStringLiteral("Minimal"), QStringLiteral("Urban"), QStringLiteral("Nature")};
    static constexpr int kWideWindow = 640;
    static constexpr int kMaxPanelWidth = 800;

    // Opens the sheet over the context's window; the chosen photo, or none when it was closed.
    static QCoro::Task<std::optional<StockImageItem>> show(QWidget *context);

    explicit StockImagePickerDialog(QWidget *parent = nullptr);

    // Runs one search with the current search text; the latest search's answer wins.
    QCoro::Task<> _fetch();

    std::optional<StockImageItem> chosen() const { return _chosen; }
    const QList<StockImageItem> &results() const { return _results; }
    bool isLoading() const { return _loading; }
    // The query the last search sent.
    QString lastQuery() const { return _lastQuery; }
    QLineEdit *searchField() const { return _search; }
    // The chip shown selected, or an empty text.
    QString selectedCategory() const;
    static int columnsFor(int windowWidth) { return windowWidth >= kWideWindow ? 3 : 2; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildPanel();
    void startFetch();
    void updateChips();
    void showResults();
    void choose(const StockImageItem &item);

    QFrame *_panel = nullptr;
    QLineEdit *_search = nullptr;
    QList<QAbstractButton *> _chips;
    QStackedWidget *_area = nullptr;
    QWidget *_grid = nullptr;
    QGridLayout *_gridLayout = nullptr;
    QList<StockImageItem> _results;
    std::optional<StockImageItem> _chosen;
    QString _lastQuery;
    bool _loading = false;
    int _searchSerial = 0;
    int _columns = 0;
};
