#pragma once

#include <QWidget>

#include <array>

class QStackedWidget;
class QLabel;
class QAbstractButton;

// The signed-in shell: four tabs with a side rail on wide windows and a floating bottom bar on
// narrow ones.
class MainPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 4;
    explicit MainPage(int initialIndex = 0, QWidget *parent = nullptr);

    int selectedIndex() const { return _selected; }
    int visibleIndex() const;
    void _select(int index);
    bool hasSideNav() const { return _sideNavShown; }
    QWidget *tabPage(int index) const;
    // The class names of the tab pages, in order.
    static QStringList tabPageNames();
    // Shows the tab of a page by its class name; false when no tab shows it. Screens below the
    // shell reach it through this invokable.
    Q_INVOKABLE bool selectTabPage(const QString &pageName);
    // The tab that shows what a step of the feature tour presents.
    static int tabForTourStep(int step);

Q_SIGNALS:
    void selectedChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();
    void syncMarks();
    QWidget *buildSideNav();
    QWidget *buildBottomBar();
    QWidget *buildBottomSection();
    void syncWorkspaceCard();

    int _selected = 0;
    bool _sideNavShown = false;
    bool _expanded = false;
    QStackedWidget *_stack = nullptr;
    QWidget *_sideNav = nullptr;
    QWidget *_bottomBar = nullptr;
    QWidget *_workspaceSlot = nullptr;
    QWidget *_workspaceCard = nullptr;    // in the slot while a workspace is active
    QList<QAbstractButton *> _railLabels;   // icon only while the rail is collapsed
    QList<QWidget *> _expandedOnly;          // hidden while the rail is collapsed
    std::array<QAbstractButton *, kTabCount> _railItems{};
    std::array<QAbstractButton *, kTabCount> _barItems{};
    class QToolButton *_barSettings = nullptr;
    bool _tourOffered = false;
};
