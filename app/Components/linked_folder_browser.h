#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QSet>
#include <QStringList>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TintBadge;

// A dialog listing the files of a workspace's linked folder, marking those that arrived since
// the folder was last looked at, and returning the file or files the user picks.
class LinkedFolderBrowser final : public QDialog {
    Q_OBJECT
public:
    LinkedFolderBrowser(QString workspaceId, bool allowMultiple = false,
                        std::optional<QStringList> allowedExtensions = std::nullopt, QWidget *parent = nullptr);

    // Opens the browser over the caller's window; the picked files, or none when cancelled.
    static QCoro::Task<std::optional<QStringList>> show(QWidget *context, QString workspaceId, bool allowMultiple = false,
                                                        std::optional<QStringList> allowedExtensions = std::nullopt);

    bool isLoading() const { return _loading; }
    QStringList files() const { return _files; }
    QSet<QString> newPaths() const { return _newPaths; }
    QStringList selection() const { return _selection; }
    std::optional<QString> folderPath() const { return _folderPath; }
    std::optional<QStringList> pickedFiles() const { return _picked; }
    // Finishes once the first load has ended (tests wait for it).
    QCoro::Task<> loaded();

    // Taps a row, as the user would.
    void tapFile(const QString &path);

Q_SIGNALS:
    void loadFinished();

private:
    QCoro::Task<> _load();
    void rebuild();
    void toggle(const QString &path);
    void finishWith(std::optional<QStringList> files);

    QString _workspaceId;
    bool _allowMultiple;
    std::optional<QStringList> _allowedExtensions;
    bool _loading = true;
    QStringList _files;
    QSet<QString> _newPaths;
    QStringList _selection;
    std::optional<QString> _folderPath;
    std::optional<QStringList> _picked;

    QLabel *_path = nullptr;
    TintBadge *_badge = nullptr;
    QToolButton *_open = nullptr;
    QStackedWidget *_body = nullptr;
    QVBoxLayout *_rows = nullptr;
    QPushButton *_select = nullptr;
};
