#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QToolButton;
class QPushButton;
class QAbstractButton;
class TintBadge;
class ProgressSpinner;

// Placed beside a screen's own file picker: shows how many new files wait in the workspace's
// linked folder, opens the browser and hands the picked file to the screen. Hidden while the
// workspace has no linked folder.
class LinkedFolderButton final : public QWidget {
    Q_OBJECT
public:
    using FilePicked = std::function<void(QByteArray bytes, QString fileName)>;
    LinkedFolderButton(QString workspaceId, std::optional<QStringList> allowedExtensions, FilePicked onFilePicked,
                       bool compact = false, QWidget *parent = nullptr);

    bool hasFolder() const { return _hasFolder; }
    int newFileCount() const { return _newCount; }
    QAbstractButton *button() const;
    // Finishes once the first check has ended (tests wait for it).
    QCoro::Task<> checked();

Q_SIGNALS:
    void checkFinished();
    void browseFinished();

private:
    QCoro::Task<> _check();
    QCoro::Task<> _browse();
    void refresh();

    QString _workspaceId;
    std::optional<QStringList> _allowedExtensions;
    FilePicked _onFilePicked;
    bool _compact;
    bool _hasFolder = false;
    bool _checking = true;
    int _newCount = 0;
    QToolButton *_iconButton = nullptr;
    QPushButton *_textButton = nullptr;
    TintBadge *_badge = nullptr;
};

// On a result card: writes the result into the active workspace's linked folder and offers to
// open it. Hidden while no workspace is active or it has no linked folder.
class SaveToLinkedFolderButton final : public QWidget {
    Q_OBJECT
public:
    SaveToLinkedFolderButton(std::optional<QByteArray> bytes, std::optional<QString> text, QString fileName,
                             QWidget *parent = nullptr);

    bool hasFolder() const { return _hasFolder; }
    bool isExporting() const { return _exporting; }
    std::optional<QString> workspaceId() const { return _workspaceId; }
    QToolButton *button() const { return _button; }
    QCoro::Task<> checked();

Q_SIGNALS:
    void checkFinished();
    void exportFinished();

private:
    QCoro::Task<> _check();
    QCoro::Task<> _export();
    void refresh();

    std::optional<QByteArray> _bytes;
    std::optional<QString> _text;
    QString _fileName;
    bool _hasFolder = false;
    bool _checking = true;
    std::optional<QString> _workspaceId;
    bool _exporting = false;
    QStackedWidget *_stack = nullptr;
    QToolButton *_button = nullptr;
};
