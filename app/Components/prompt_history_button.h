#pragma once

#include "Components/prompt_field.h"

#include <QCoroTask>
#include <QDateTime>
#include <QToolButton>
#include <QWidget>

class QMenu;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;
struct PromptHistoryItem;

namespace prompt_history_format {
// "Just now", "5m ago", "3h ago", "2d ago", then the date: "3/3" in the menu, "3/3/2031" in
// the sheet.
QString formatTimestamp(const QDateTime &time, const QDateTime &now, bool withYear);
// "Recent Video Prompts" for "video".
QString menuTitle(const QString &category);
} // namespace prompt_history_format

// The clock beside a prompt field: the ten newest prompts of its category to roll back to,
// and the full history sheet.
class PromptHistoryButton final : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kMenuItems = 10;
    static inline const QString browseAllValue = QStringLiteral("__browse_all__");

    PromptHistoryButton(PromptField field, QString category = QStringLiteral("general"), QWidget *parent = nullptr);

    QCoro::Task<> _showHistoryMenu();
    // The menu for the history as it is now; the previous text is what Undo puts back.
    QMenu *buildMenu(const QString &previousText);
    QCoro::Task<> _openFullSheet();
    void _restorePrompt(const QString &text, const QString &previousText);

private:
    PromptField _field;
    QString _category;
};

// The full prompt history: category chips, search, copy, remove, clear and restore by tap.
class PromptHistorySheet final : public QWidget {
    Q_OBJECT
public:
    PromptHistorySheet(PromptField field, QString category, QWidget *parent = nullptr);

    QString selectedCategory() const { return _selectedCat; }
    void selectCategory(const QString &category);
    void setSearch(const QString &text);
    QList<PromptHistoryItem> shownItems() const;
    QCoro::Task<> clearWithConfirmation();

private:
    void rebuildList();
    void rebuildChips();

    PromptField _field;
    QString _selectedCat;
    QString _query;
    QLineEdit *_search = nullptr;
    QHBoxLayout *_chips = nullptr;
    QWidget *_chipRow = nullptr;
    QVBoxLayout *_list = nullptr;
    QWidget *_listHost = nullptr;
};
