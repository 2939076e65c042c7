#pragma once

#include "Models/workspace.h"
#include "Services/Api/zodezer_ovud_service.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QGridLayout;
class QStackedWidget;
class QLabel;

// "New Project": where the content will be posted. The wizard's first page and its anchor:
// the last pages close it with true.
class PlatformPickerPage final : public QWidget {
    Q_OBJECT
public:
    // The attached files go on to the format page with the description. A platform already
    // chosen (the console's, by id or name) opens its formats as soon as the platforms are known.
    PlatformPickerPage(std::optional<Workspace> workspace, std::optional<QString> prefilledDescription,
                       QStringList attachedFiles = {}, QString chosenPlatform = {}, QWidget *parent = nullptr);

    const std::optional<QList<ContentPlatform>> &platforms() const { return _platforms; }
    const std::optional<QString> &error() const { return _error; }
    // Columns of the tile grid at a width: 3 from 1000, 2 from 720, else 1.
    static int columnsFor(int width);
    int columns() const { return _columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _load();
    void showPlatforms();
    void arrangeTiles();
    void openFormats(const ContentPlatform &platform);

    std::optional<Workspace> _workspace;
    std::optional<QString> _prefilledDescription;
    QStringList _attachedFiles;
    QString _chosenPlatform;
    std::optional<QList<ContentPlatform>> _platforms;
    std::optional<QString> _error;
    int _columns = 0;

    QStackedWidget *_views = nullptr;
    QLabel *_errorLabel = nullptr;
    QWidget *_tileHost = nullptr;
    QGridLayout *_grid = nullptr;
    QList<QWidget *> _tiles;
};

// One platform: its icon on a tint of its colour, its name and how many formats it has.
class _PlatformTile final : public QWidget {
    Q_OBJECT
public:
    _PlatformTile(const ContentPlatform &platform, QWidget *parent = nullptr);
    static QString formatCountText(int count);

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
