#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TintBadge;

enum class AddMode { file, text, url };

// What the sheet holds: how it opens, and how it reopens after a failed add.
struct AddDocumentDraft {
    AddMode mode = AddMode::file;
    QString sourceType = QStringLiteral("note");
    QString title{};
    QString content{};
    QString url{};

    static AddDocumentDraft forPreselected(const std::optional<QString> &sourceType);
};

// The sheet that collects a new knowledge-base document: pasted text, a web address, or files
// picked or taken from the workspace's linked folder. The page's actions send it.
class AddDocumentSheet final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(QString sourceType)> uploadPicked;
        std::function<void(QString sourceType, QStringList paths)> uploadLinked;
        std::function<void(QString sourceType, QString title, QString text)> addText;
        std::function<void(QString url, std::optional<QString> title)> addUrl;
    };

    AddDocumentSheet(QString workspaceId, AddDocumentDraft draft, Actions actions, QWidget *parent = nullptr);

    AddMode mode() const { return _mode; }
    QString sourceType() const { return _sourceType; }
    AddDocumentDraft draft() const;
    bool hasLinkedFolder() const { return _hasLinkedFolder; }
    int newFileCount() const { return _newFileCount; }
    // Finishes once the linked folder has been looked at (tests wait for it).
    QCoro::Task<> folderChecked();

    void setMode(AddMode mode);
    void setSourceType(const QString &type);

signals:
    void folderCheckFinished();

private:
    QCoro::Task<> _checkFolder();
    QCoro::Task<> _browseFolder();
    void submitText();
    void submitUrl();
    void rebuildChips();
    void showFolderButton();

    QString _workspaceId;
    Actions _actions;
    AddMode _mode;
    QString _sourceType;
    bool _hasLinkedFolder = false;
    int _newFileCount = 0;
    bool _folderChecked = false;

    QList<QPushButton *> _modeButtons;
    QLabel *_typeLabel = nullptr;
    QWidget *_chips = nullptr;
    QStackedWidget *_parts = nullptr;
    QVBoxLayout *_textPart = nullptr;
    QVBoxLayout *_urlPart = nullptr;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_content = nullptr;
    QLineEdit *_url = nullptr;
    QPushButton *_folderButton = nullptr;
    TintBadge *_folderBadge = nullptr;
};
