#pragma once

#include "Models/social_post.h"

#include <QColor>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class IconView;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
struct AppColors;

// The pieces of the workspace detail page's Posts, Drafts and Projects tabs: the two cards, the
// loading, error and empty states around a list and the selection bar.
namespace workspace_content {

// A post's day (scheduled, else published, else created) in local time, as 5/3/2025.
QString postDate(const SocialPost &post);
// A project's `created_at` day in local time, as 3/5/2025; empty when absent or unreadable.
QString projectDate(const QJsonObject &project);
QString projectTitle(const QJsonObject &project);
// The platform and the content type that are given, joined by " • ".
QString projectSubtitle(const QJsonObject &project);
QString projectStatus(const QJsonObject &project);   // lower case, "processing" when absent
int variantCount(const QJsonObject &project);        // 1 when absent
QColor postStatusColor(PostStatus status, const AppColors &colors);
QColor projectStatusColor(const QString &status, const AppColors &colors);

} // namespace workspace_content

// A small rounded tag in one colour on the same colour at 12 % opacity.
class StatusChip final : public QWidget {
    Q_OBJECT
public:
    StatusChip(QString text, std::function<QColor()> colour, QWidget *parent = nullptr);
    QString text() const { return _text; }
    QColor colour() const { return _colour(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    std::function<QColor()> _colour;
};

// Text cut with an ellipsis after a number of lines.
class ClampedLabel final : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(QString text, int maxLines, QString styleClass, QWidget *parent = nullptr);
    QString text() const { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;
    QString _text;
    int _maxLines;
};

// The card of one post or draft (`_PostListItem`): check mark in selection mode, status chip and
// day, two lines of text, a thumbnail, and the three-dot button outside selection mode.
class PostListItem final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal selectedness READ selectedness WRITE setSelectedness)
public:
    explicit PostListItem(const SocialPost &post, QWidget *parent = nullptr);

    const SocialPost &post() const { return _post; }
    void setSelectionState(bool selected, bool selectionMode);
    bool isSelected() const { return _selected; }
    bool inSelectionMode() const { return _selectionMode; }
    QToolButton *moreButton() const { return _more; }
    qreal selectedness() const { return _selectedness; }
    void setSelectedness(qreal value);

    static constexpr int kThumbnail = 56;
    static constexpr int kThumbnailDecodeHeight = 150;

Q_SIGNALS:
    void activated();
    void moreRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildThumbnail();
    SocialPost _post;
    bool _selected = false;
    bool _selectionMode = false;
    qreal _selectedness = 0;
    QWidget *_check = nullptr;
    QLabel *_thumbnail = nullptr;
    QToolButton *_more = nullptr;
    QVariantAnimation *_fade = nullptr;
};

// The card of one project (`_ProjectListItem`), not tappable.
class ProjectListItem final : public QFrame {
    Q_OBJECT
public:
    explicit ProjectListItem(const QJsonObject &project, QWidget *parent = nullptr);
    const QJsonObject &project() const { return _project; }

private:
    QJsonObject _project;
};

// One content tab: four shimmering blocks while loading, an error line, an empty message over
// one button, or the list of cards; an optional strip above the list and the empty state.
class ContentTabView final : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, list };

    explicit ContentTabView(QWidget *parent = nullptr);

    // Shown above the list and above the empty state only (the "New Draft" button).
    void setHeader(QWidget *header);
    void showLoading();
    void showError(const QString &message);
    void showEmpty(const QString &message, const QString &buttonLabel, std::function<void()> action);
    // Takes the cards in order.
    void showList(const QList<QWidget *> &cards);

    State state() const { return _state; }
    QList<QWidget *> cards() const { return _cards; }

private:
    void placeHeader(QVBoxLayout *into);

    State _state = State::loading;
    QStackedLayout *_pages = nullptr;
    QWidget *_shimmer = nullptr;
    QWidget *_errorPage = nullptr;
    QLabel *_errorText = nullptr;
    QWidget *_emptyPage = nullptr;
    QVBoxLayout *_emptyLayout = nullptr;
    QLabel *_emptyText = nullptr;
    QPushButton *_emptyButton = nullptr;
    std::function<void()> _emptyAction;
    QWidget *_listPage = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QVBoxLayout *_listColumn = nullptr;
    QPointer<QWidget> _header;
    QList<QWidget *> _cards;
};

// The bar between the page header and the tab bar while posts are selected: Cancel, the count
// and the three bulk actions (a spinner instead while one runs), tinted with the brand colour.
// Its height opens and closes over 180 ms.
class SelectionBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    static constexpr int kAnimationMs = 180;

    explicit SelectionBar(QWidget *parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return _open; }
    void setCount(int count);
    void setBusy(bool busy);
    void setTint(const QColor &colour);

    QToolButton *cancelButton() const { return _cancel; }
    QToolButton *rescheduleButton() const { return _reschedule; }
    QToolButton *draftsButton() const { return _drafts; }
    QToolButton *deleteButton() const { return _delete; }
    QLabel *countLabel() const { return _count; }
    ProgressSpinner *spinner() const { return _spinner; }

Q_SIGNALS:
    void cancelRequested();
    void rescheduleRequested();
    void moveToDraftsRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _open = false;
    QColor _tint;
    QToolButton *_cancel = nullptr;
    QLabel *_count = nullptr;
    ProgressSpinner *_spinner = nullptr;
    QToolButton *_reschedule = nullptr;
    QToolButton *_drafts = nullptr;
    QToolButton *_delete = nullptr;
    QVariantAnimation *_height = nullptr;
};
