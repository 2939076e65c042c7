#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QBoxLayout;
class QPushButton;
class QToolButton;
class QWidget;
class FlowLayout;
class PageFrame;

// The first step of a new post: a platform from the backend's list, then its composer; and the
// bulk import of posts from a CSV file. It stays beneath the composer it continued to; it closes
// with true after an import, and when it is left after that composer saved, so that the screen
// behind it reloads.
class PlatformPublisherEntryPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 800;

    explicit PlatformPublisherEntryPage(std::optional<Workspace> workspace, QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    const QList<QJsonObject> &platforms() const { return _platforms; }
    std::optional<QString> selectedPlatform() const { return _selected; }
    void selectPlatform(const QString &id);
    QPushButton *continueButton() const { return _continueButton; }

    QCoro::Task<> _continue();
    QCoro::Task<> _handleBulkCSVImport();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> _load();
    void buildAppBar();
    void leave();
    QWidget *_buildPlatformSelector();
    QWidget *_buildContinueButton();
    void rebuildChips();
    void refresh();
    void notify(const QString &message);

    std::optional<Workspace> _workspace;
    bool _loading = true;
    int _importsRunning = 0;
    QList<QJsonObject> _platforms;
    std::optional<QString> _selected;
    bool _composerSaved = false;

    PageFrame *_frame = nullptr;
    QBoxLayout *_sections = nullptr;
    QWidget *_selectorCard = nullptr;
    QWidget *_chips = nullptr;
    FlowLayout *_chipFlow = nullptr;
    QList<QAbstractButton *> _chipButtons;
    QPushButton *_continueButton = nullptr;
    QToolButton *_import = nullptr;
};
