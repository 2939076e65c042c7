#pragma once

#include "Workspace/Projects/project_widgets.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>

class QToolButton;
class IconView;

// The card of one project on the Projects tab: platform, title, badges, favourite star,
// content type, the QR share button, options, description, who has access and the status.
// It holds no list: every change ends in the list's reload.
class ProjectCard final : public RoundedPanel {
    Q_OBJECT
public:
    struct Inputs {
        QJsonObject project;
        QString projectId;
        QString dateLabel;
        bool isSelected = false;
        std::function<void()> onOpen;
        std::function<void()> onChanged;                // the list's reload
        std::function<void(bool)> onFavoriteWritten;    // writes is_favorite into the list's copy
    };

    explicit ProjectCard(Inputs inputs, QWidget *parent = nullptr);

    bool isFavorite() const { return _isFavorite; }
    const QJsonObject &project() const { return _in.project; }
    QToolButton *starButton() const { return _star; }
    QToolButton *qrButton() const { return _qr; }
    QToolButton *moreButton() const { return _more; }

    QCoro::Task<> _toggleFavorite();
    QCoro::Task<> _showOptionsDialog();

Q_SIGNALS:
    void favoriteSettled();   // the toggle's request has ended, whatever its outcome

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeader(class QVBoxLayout *layout);
    void buildBody(class QVBoxLayout *layout);
    void setFavorite(bool value);
    QCoro::Task<> deleteProject();
    QCoro::Task<> leaveProject();
    void repurpose();

    Inputs _in;
    bool _isFavorite = false;
    QToolButton *_star = nullptr;
    QToolButton *_qr = nullptr;
    QToolButton *_more = nullptr;
    QWidget *_typePill = nullptr;
};
