#pragma once

#include "Routes/page_registry.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
struct Workspace;

enum class IntegrationViewLayout { list, grid3x2, compactGrid, compactList };

// One connector of the hub's catalogue, with the page it opens already aimed at a workspace.
struct IntegrationEntry {
    QString title;
    QString subtitle;
    QString category;
    QString logoType;
    QColor accent;
    QString badge;                 // empty: no pill
    QString page;                  // page-table name of the setup page
    pages::PageArgs args;
};

namespace integrations_hub {
inline const QString kAll = QStringLiteral("All");
const QStringList &categories();
QString layoutText(IntegrationViewLayout layout);
// The 19 entries in catalogue ("Popular") order.
QList<IntegrationEntry> buildIntegrationsList(const Workspace &workspace);
// Entries whose category matches (or "All") and whose title or subtitle holds the trimmed,
// case-folded query, in the sort's order ("Popular", "Name (A-Z)" or "Category"; ties keep
// catalogue order).
QList<IntegrationEntry> filterAndSort(const QList<IntegrationEntry> &entries, const QString &query,
                                      const QString &category, const QString &sortBy);
int columnsFor(IntegrationViewLayout layout, std::optional<int> override, int width);
// Width over height of one tile; 0 for the layouts whose tiles take the height they need.
qreal aspectFor(IntegrationViewLayout layout, int columns);
} // namespace integrations_hub

// One catalogue entry drawn in one of the four layouts; presses open the entry.
class IntegrationTileView final : public QWidget {
    Q_OBJECT
public:
    IntegrationTileView(IntegrationEntry entry, IntegrationViewLayout layout, QWidget *parent = nullptr);
    const IntegrationEntry &entry() const { return _entry; }
    IntegrationViewLayout layoutKind() const { return _layout; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    IntegrationEntry _entry;
    IntegrationViewLayout _layout;
    bool _hovered = false;
    bool _down = false;
};

// The catalogue of outside services of the active workspace: search, category chips, sort,
// four layouts, and a tap opens the connector's setup page.
class IntegrationsPage final : public QWidget {
    Q_OBJECT
public:
    explicit IntegrationsPage(QWidget *parent = nullptr);

    const QString &searchQuery() const { return _searchQuery; }
    const QString &selectedCategory() const { return _selectedCategory; }
    const QString &sortBy() const { return _sortBy; }
    IntegrationViewLayout viewLayout() const { return _viewLayout; }
    std::optional<int> gridColumns() const { return _gridColumns; }
    void setSearchQuery(const QString &query);
    void setSelectedCategory(const QString &category);
    void setSortBy(const QString &sortBy);
    void setViewLayout(IntegrationViewLayout layout);
    void setGridColumns(std::optional<int> columns);
    // The entries shown now, in their order.
    const QList<IntegrationEntry> &shownEntries() const { return _shown; }
    int shownColumns() const { return _columns; }
    void showLayoutCustomizerSheet();

Q_SIGNALS:
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildContent();
    void layoutTiles();
    QWidget *buildHub();
    QWidget *buildViewModeToggle();
    void animateToggleTint(QToolButton *button, qreal target);

    QString _searchQuery;
    QString _selectedCategory = integrations_hub::kAll;
    QString _sortBy = QStringLiteral("Popular");
    IntegrationViewLayout _viewLayout = IntegrationViewLayout::grid3x2;
    std::optional<int> _gridColumns;
    QList<IntegrationEntry> _shown;
    int _columns = 1;
    QString _view;                 // "loading", "empty" or the workspace id the hub shows

    QVBoxLayout *_root = nullptr;
    QWidget *_body = nullptr;
    QWidget *_hub = nullptr;
    QLabel *_workspaceLine = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_countLabel = nullptr;
    QLabel *_sortLabel = nullptr;
    QWidget *_chips = nullptr;
    QWidget *_toggle = nullptr;
    QWidget *_grid = nullptr;
    QLabel *_noMatch = nullptr;
    QList<IntegrationTileView *> _tiles;
};
