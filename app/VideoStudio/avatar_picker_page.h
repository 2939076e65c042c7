#pragma once

#include "VideoStudio/avatar_models.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class PageFrame;
class QLineEdit;
class QVBoxLayout;

// Chooses the avatar of a new video: the user's own and the stock ones, searchable by name;
// a tap opens the generate page for it.
class AvatarPickerPage final : public QWidget {
    Q_OBJECT
public:
    explicit AvatarPickerPage(QWidget *parent = nullptr);

    const QList<AvatarModel> &allAvatars() const { return _all; }
    const QList<AvatarModel> &shownAvatars() const { return _shown; }
    bool isLoading() const;
    QLineEdit *searchField() const { return _searchField; }

    QCoro::Task<> _load();
    void _search(const QString &query);
    QCoro::Task<> _openCreate();
    QCoro::Task<> _openGenerate(AvatarModel avatar);

    // The avatars whose name holds the query, ignoring case; all of them for an empty query.
    static QList<AvatarModel> matching(const QList<AvatarModel> &avatars, const QString &query);

private:
    void _buildBody();

    QList<AvatarModel> _all;
    QList<AvatarModel> _shown;
    // A list came at least once.
    bool _listed = false;
    PageFrame *_frame = nullptr;
    QLineEdit *_searchField = nullptr;
    QVBoxLayout *_body = nullptr;
};
