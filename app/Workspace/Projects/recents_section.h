#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QJsonObject;
class QVBoxLayout;

// The newest results of the text tools and the newest projects, under the Home tab's "Recent Activity".
namespace recents {

inline constexpr int kShown = 5;
inline constexpr int kExcerptLength = 80;   // UTF-16 code units

struct RecentItem {
    QString type;
    QString result;
    std::optional<QDateTime> createdAt;
};

struct TypeMeta {
    QString key;
    QString label;
    QColor color;
};
// The tools in the order they are asked for and joined.
const QList<TypeMeta> &typeTable();

// Dated items first, newest first; undated ones after them; only the first five.
QList<RecentItem> newestFirst(QList<RecentItem> items);
// The screen a row of this type opens: its tool, or the Projects page for a project.
QString pageOf(const QString &type);
QString labelOf(const QString &type);
// A project as a row: its name, dated by its creation; none without a name.
std::optional<RecentItem> projectItem(const QJsonObject &project);
// "just now", "5m ago", "3h ago", "2d ago", else the local day as 3/7/2025; empty for none.
QString timeAgo(const std::optional<QDateTime> &time, const QDateTime &now = QDateTime::currentDateTime());
// The whole text up to 80 code units, else its start up to 80 cut where a character ends, and "…".
QString excerpt(const QString &text);

} // namespace recents

class RecentsSection final : public QWidget {
    Q_OBJECT
public:
    explicit RecentsSection(QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    // Whether a read of the last load failed; with nothing read, the section says so with a Retry.
    bool hasFailed() const { return _failed; }
    const QList<recents::RecentItem> &items() const { return _items; }

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _load();
    void showItems();
    QWidget *row(const recents::RecentItem &item);

    bool _loading = true;
    bool _shown = false;
    bool _failed = false;
    QList<recents::RecentItem> _items;
    QVBoxLayout *_layout = nullptr;
    QWidget *_body = nullptr;
};
