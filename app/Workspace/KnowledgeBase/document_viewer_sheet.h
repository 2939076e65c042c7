/*
 * Declares the sheet that shows and edits a single document. Callers hand over the listed entry
 * and a callback, then follow progress through the read-only accessors and fetchFinished().
 */
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// One knowledge-base document in full: status, size, date, the indexed text and its chunks;
// in edit mode its title and text, saved and indexed again.
class DocumentViewerSheet final : public QWidget {
    Q_OBJECT
public:
    // onSaved runs after each successful save and may be empty. With fetchOnStart false the sheet
    // waits for showFetched().
    DocumentViewerSheet(QString workspaceId, QJsonObject listed, std::function<void()> onSaved,
                        QWidget *parent = nullptr, bool fetchOnStart = true);

    const QJsonObject &document() const { return _doc; }
    bool isLoading() const { return _loadingDoc; }
    bool isEditing() const { return _editing; }
    bool isSaving() const { return _saving; }
    const std::optional<QString> &fetchError() const { return _fetchError; }

    void setEditing(bool editing);
    QCoro::Task<> fetch();
    QCoro::Task<> save();
    // Shows a fetched document without asking the backend (the gallery).
    void showFetched(QJsonObject document);

signals:
    void fetchFinished();

private:
    void render();
    QWidget *buildBody();
    QWidget *buildBadges();
    QWidget *buildContentView();
    QWidget *buildEditor();
    void copyContent();

    QString _workspaceId;
    // Must stay declared before _doc: members are initialised in this order, and the constructor
    // reads the id before moving the same object into _doc.
    QString _id;
    QJsonObject _doc;
    std::function<void()> _onSaved;
    // Starts true so that the first render shows the spinner, not a half-filled document.
    bool _loadingDoc = true;
    bool _saving = false;
    bool _editing = false;
    std::optional<QString> _fetchError;

    ElidedLabel *_headerTitle = nullptr;
    QLabel *_headerType = nullptr;
    QLabel *_headerIcon = nullptr;
    QToolButton *_toggle = nullptr;
    QToolButton *_copy = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QWidget *_body = nullptr;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_text = nullptr;
    // Both buttons belong to the current editor body and are replaced with it, so these pointers
    // hold only while that body exists.
    QPushButton *_saveButton = nullptr;
    QPushButton *_cancelButton = nullptr;
};
