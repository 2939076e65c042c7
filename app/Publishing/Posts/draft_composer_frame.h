#pragma once

#include "Models/social_post.h"
#include "Models/workspace.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ProgressSpinner;

// The frame of the composers that save a post as a draft and publish nothing: the top bar, the
// editor column beside a live preview card (from kPreviewFrom wide), the banner that says why
// publishing waits, the error text and the action row with its one working button, Save Draft.
// A screen adds its sections to editorLayout() and its mock-up to previewLayout(), and says what
// it saves through canSave() and draft().
class DraftComposerFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewFrom = 850;
    static inline const QString kSaveFailedText = QStringLiteral("Could not save — try again.");

    ~DraftComposerFrame() override;

    const Workspace &workspace() const { return _workspace; }
    const std::optional<SocialPost> &post() const { return _post; }
    bool isSaving() const { return _saving; }
    QString errorText() const { return _errorText; }
    bool isPreviewShown() const;

    // The save of every composer: creates the draft or updates the edited post, then closes
    // with true; a failure leaves everything as it was with kSaveFailedText.
    QCoro::Task<> _saveDraft();

protected:
    struct Draft {
        QString text;
        // None: the key is left out of a new post and sent as null for an edited one.
        std::optional<QJsonObject> platformData;
    };

    DraftComposerFrame(const QString &pageName, QString platformId, QString title, QString previewTitle, QString bannerText,
                       Workspace workspace, std::optional<SocialPost> post, QWidget *parent = nullptr);

    virtual bool canSave() const = 0;
    virtual Draft draft() const = 0;
    // Repaints what follows the state: the screen's own sections and its mock-up.
    virtual void refreshScreen() {}

    QVBoxLayout *editorLayout() const { return _editor; }
    QVBoxLayout *previewLayout() const { return _preview; }
    // Brings the Save button, the error text and the screen's own parts up to date; nothing
    // before ready().
    void refresh();
    // Called once the screen's own parts are built: a field may be filled with a recovered
    // draft while they are still being built.
    void ready();

    // A section label.
    QLabel *sectionLabel(const QString &text);
    // A note in the tertiary text colour.
    QLabel *noteLabel(const QString &text);
    // A caption or post field as every composer has one: filled, multi-line, with the dictation
    // button; kept as a draft under the key when one is given. The counter goes below it.
    QWidget *textField(QPlainTextEdit *field, const QString &hint, int lines, const std::optional<QString> &draftKey,
                       QWidget *counter);

    // The video tile with the linked-folder button under it, for a screen that takes one video.
    QWidget *videoPicker(const QString &emptyText, QToolButton **tile);
    // Shows the video (or none) on the tile.
    void showVideoOnTile(QToolButton *tile, const QString &emptyText, bool hasVideo,
                         const std::optional<QString> &fileName);
    QCoro::Task<> _pickVideo();
    virtual void setVideo(QByteArray bytes, QString fileName) { Q_UNUSED(bytes) Q_UNUSED(fileName) }

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildEditorColumn(const QString &bannerText);
    QWidget *buildPreviewCard(const QString &previewTitle);

    QString _platformId;
    Workspace _workspace;
    std::optional<SocialPost> _post;
    bool _saving = false;
    bool _ready = false;
    bool _focusOrdered = false;
    QString _errorText;

    QScrollArea *_editorScroll = nullptr;
    QScrollArea *_previewScroll = nullptr;
    QVBoxLayout *_editor = nullptr;
    QVBoxLayout *_preview = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_publish = nullptr;
    QPushButton *_save = nullptr;
    ProgressSpinner *_spinner = nullptr;
};
