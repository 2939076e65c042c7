#pragma once

#include "Shell/command_catalogue.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class CommandPaletteRow;
class PageNavigator;

// The application-wide launcher: a search field over the command catalogue, driven by the
// keyboard. Every rebuild takes the catalogue afresh from the data of that moment.
class GlobalCommandPalette final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 620;
    static constexpr int kSideMargin = 16;
    static constexpr int kVerticalMargin = 32;
    static constexpr double kMaxHeightFraction = 0.82;
    static constexpr int kRowExtent = 64;          // one row and its spacing
    static constexpr int kScrollMs = 100;
    static inline const QString kSearchHint =
        QStringLiteral("Type a command, tool (\"New Script\", \"Remove BG\"), or workspace (\"Nike\")...");

    // `context` is the widget the palette acts for (the root navigator when shown).
    explicit GlobalCommandPalette(QWidget *parent = nullptr, QWidget *context = nullptr);

    // Opens the palette as a modal dialog over the root navigator found from the context;
    // completes when it closes. While one is open, another call does nothing.
    static QCoro::Task<> show(QWidget *context);
    // The palette open now, or nullptr.
    static GlobalCommandPalette *current();

    QString query() const { return _query; }
    int selectedIndex() const { return _selectedIndex; }
    QLineEdit *searchField() const { return _searchField; }
    QList<CommandPaletteRow *> rows() const { return _rows; }
    // The items the list shows now.
    QList<CommandPaletteItem> shownItems() const { return _shown; }
    // Closes the palette (Escape, the "ESC" badge, or a command).
    void close();
    // The height the panel wants, within the limit.
    int preferredHeight(int limit) const;

    QList<CommandPaletteItem> _buildAllCommands();
    QList<CommandPaletteItem> _filterItems(const QList<CommandPaletteItem> &items) const;
    // True when the key was one the palette acts on.
    bool _onKeyDown(QKeyEvent *event);
    void _executeItem(const CommandPaletteItem &item);
    void _scrollToIndex(int index);
    static std::optional<QString> _paletteIdToToolName(const QString &id);
    static QWidget *_buildKeyBadge(const QString &key, const QString &label);

Q_SIGNALS:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildSearchRow(QVBoxLayout *layout);
    void buildFooter(QVBoxLayout *layout);
    void rebuild();
    void setQuery(const QString &text);
    int listHeight() const;
    // Where the row at the index starts inside the list.
    int rowTop(int index) const;
    command_catalogue::Actions actions();

    // The commands' actions.
    void openPage(const QString &pageName, const pages::PageArgs &args);
    void switchWorkspace(const Workspace &workspace);
    void copyLastPrompt();
    void openPromptHistory();
    void toggleTheme();
    void openSettings();
    // A tool link's location ("/tools/<id>"), through the router.
    void openLink(const QString &location);

    QPointer<QWidget> _context;
    QLineEdit *_searchField = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_listContent = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QWidget *_emptyState = nullptr;
    QList<CommandPaletteRow *> _rows;
    QList<CommandPaletteItem> _shown;
    QString _query;
    int _selectedIndex = 0;
    int _fullListHeight = 0;   // the list's height without a query
};

// One row of the result list: icon tile, title (with its "Active" tag), subtitle, key hint.
class CommandPaletteRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;

    CommandPaletteRow(CommandPaletteItem item, bool selected, QWidget *parent = nullptr);
    const CommandPaletteItem &item() const { return _item; }
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return QSize(400, kHeight); }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CommandPaletteItem _item;
    bool _selected = false;
};

// Places Ctrl+K and Meta+K around the child: both open the palette on the root navigator,
// whichever widget inside the child has focus. Other modifiers (Shift, Alt) do nothing.
class GlobalCommandPaletteGate final : public QWidget {
    Q_OBJECT
public:
    explicit GlobalCommandPaletteGate(QWidget *child, QWidget *parent = nullptr);
    ~GlobalCommandPaletteGate() override;

    // Whether the key event is one of the two bindings.
    static bool isPaletteShortcut(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_child = nullptr;
};
