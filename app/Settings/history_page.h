#pragma once

#include "Settings/history_logic.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class PageFrame;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class QWidget;

namespace history {
class HistoryModel;
}

// Every text generation the text tools stored on the backend: searched, narrowed to one kind,
// in full or compact cards, opened in a detail sheet, copied for another tool or deleted with
// undo. The list is a view over a model so that thousands of items scroll and filter at once.
class HistoryPage final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPage(QWidget *parent = nullptr);

    // Loads every kind afresh; also what pulling the list down does.
    QCoro::Task<> _loadAll();
    bool isLoading() const;
    bool hasPartialFailure() const { return _partialFailure; }

    const QList<history::HistoryItem> &items() const { return _items; }
    // Shows the items as a finished load would, for the list benchmark.
    void setItemsForTesting(QList<history::HistoryItem> items);
    QList<history::HistoryItem> _filteredItems() const;
    void selectType(std::optional<history::GenType> type);
    QLineEdit *searchField() const { return _search; }
    QListView *listView() const { return _list; }

    // The card actions.
    void showDetail(const history::HistoryItem &item);
    void handleRerun(const history::HistoryItem &item);
    void _confirmDelete(const history::HistoryItem &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void syncDensity();
    void onListClicked(const QPoint &position);

    QList<history::HistoryItem> _items;
    std::optional<history::GenType> _selected;
    bool _partialFailure = false;
    int _pull = 0;

    PageFrame *_frame = nullptr;
    QLineEdit *_search = nullptr;
    QList<QToolButton *> _chips;
    QWidget *_failureStrip = nullptr;
    QLabel *_count = nullptr;
    QListView *_list = nullptr;
    QWidget *_empty = nullptr;
    QLabel *_emptyIcon = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyText = nullptr;
    QToolButton *_density = nullptr;
    history::HistoryModel *_model = nullptr;
};

// The body of the detail sheet of one item: header with "Copy", the field chips and the text,
// in sections for repurposed posts and editing guides.
QWidget *historyDetailContent(QWidget *context, const history::HistoryItem &item);
