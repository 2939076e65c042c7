#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class PageFrame;
class PageNavigator;
class QLineEdit;
class QVBoxLayout;
enum class AccentToken;

// The catalogue behind the settings hub: one list of tiles grouped into sections.
namespace settings {

struct _SettingsTileData {
    AppIcon icon;
    QString title;
    QString subtitle;
    AccentToken accent;
    QString page = {};                            // the page to open by name; empty for an action tile
    std::function<void(QWidget *anchor)> action = {};
    bool isDanger = false;                       // drawn in the error colour
};

struct _Section {
    QString label;
    int start;
    int end;   // exclusive
};

// Built once on first use and kept for the process.
const std::vector<_SettingsTileData> &_allTiles();
const std::vector<_Section> &_sections();
// The first tile whose title equals the text exactly, or -1.
int _tileIndex(const QString &title);

// The field's text trimmed and in lower case.
QString normalizedQuery(const QString &text);
// Whether the tile's page (or the action's sheet) is part of this build; others are not offered.
bool isOffered(int index);
// The catalogue indexes of the offered tiles whose title or subtitle contains the query.
std::vector<int> _filteredTiles(const QString &query);

void _openFeedbackForm(QWidget *anchor);
void _openWhatsAppCommunity(QWidget *anchor);

} // namespace settings

// The entry to every account and preference page. Below 720 px one column with the insights and
// preferences segments; from 720 px a sidebar of tiles beside a detail pane that keeps its own
// stack of pages (narrowed below 720 px, an open pane takes the whole width). The back action
// closes the pane's pages first, then the pane, then the hub.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 720;
    static bool isWide(int width) { return width >= kWideFrom; }

    explicit SettingsPage(QWidget *parent = nullptr);
    ~SettingsPage() override;

    QString query() const { return _query; }
    int selectedTile() const { return _selected; }
    int segment() const { return _segment; }
    bool wideLayout() const { return _wide; }
    PageNavigator *pane() const;

    void setSegment(int segment);
    // Opens the tile: runs its action, selects it for the pane, or pushes its page.
    void _onTileTap(int index, bool inPane);
    // One step back inside the hub; false when nothing of the hub's own is left to close.
    bool goBack();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepFocus(QWidget *leaving);
    void rebuild();
    void rebuildList();
    void showDetail();
    void closePane();
    QWidget *buildSearchBox();
    void syncSearchBox();
    QWidget *groupCard(const std::vector<int> &tiles);
    QWidget *sidebarEntry(int index);

    QString _query;
    int _selected = -1;
    int _segment = 0;
    bool _wide = false;
    bool _built = false;
    QWidget *_searchBox = nullptr;
    QLineEdit *_search = nullptr;
    PageFrame *_frame = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_list = nullptr;
    QVBoxLayout *_detail = nullptr;
    QPointer<QWidget> _detailContent;
    QPointer<PageNavigator> _pane;
};
