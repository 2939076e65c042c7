#pragma once

#include "Chat/artifact_model.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class MarkdownView;

// Shows one deliverable: its editable Markdown, a post preview per item and the item list,
// and sends the items to the workspace as drafts or scheduled posts.
class ArtifactCanvasPanel final : public QWidget {
    Q_OBJECT
public:
    ArtifactCanvasPanel(Workspace workspace, ArtifactData artifact, std::function<void()> onClose, bool isFullscreen,
                        std::function<void()> onToggleFullscreen, std::function<void(ArtifactData)> onArtifactChanged,
                        QWidget *parent = nullptr);

    // A new artifact from the owner; only a different id resets the editors.
    void setArtifact(const ArtifactData &artifact);
    void setFullscreen(bool fullscreen);

    void _onContentChanged();
    void _handleCopyAll();
    void _handleCopyCSV();
    QCoro::Task<> _handleSaveAsDrafts();
    QCoro::Task<> _handlePushToCalendar();

    int activeTab() const { return _activeTab; }
    void setActiveTab(int tab);
    const QString &previewPlatform() const { return _previewPlatform; }
    void setPreviewPlatform(const QString &platform);
    int previewIndex() const { return _previewIndex; }
    void setPreviewIndex(int index);
    void setEditing(bool editing);
    bool isEditing() const { return _isEditing; }
    bool isBusy() const { return _isBusy; }
    const QList<ArtifactItem> &items() const { return _items; }
    const std::optional<QString> &successMessage() const { return _successMessage; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    QPlainTextEdit *contentEditor() const { return _contentEdit; }
    // The mockup item: the one at the preview index, else the title and content.
    ArtifactItem currentItem() const;

private:
    QCoro::Task<> push(bool schedule);
    void rebuild();
    void refreshHeader();
    QWidget *buildHeader();
    QWidget *buildTabs();
    QWidget *buildBanner();
    QWidget *buildEditorTab();
    QWidget *buildMockupTab();
    QWidget *buildItemsTab();
    QWidget *buildFooter();

    Workspace _workspace;
    ArtifactData _artifact;
    std::function<void()> _onClose;
    bool _isFullscreen;
    std::function<void()> _onToggleFullscreen;
    std::function<void(ArtifactData)> _onArtifactChanged;
    QColor _accent;

    QString _title;
    QList<ArtifactItem> _items;
    int _activeTab = 0;
    QString _previewPlatform = QStringLiteral("linkedin");
    int _previewIndex = 0;
    bool _isEditing = false;
    bool _isBusy = false;
    std::optional<QString> _successMessage;
    std::optional<QString> _errorMessage;

    QVBoxLayout *_layout = nullptr;
    QPlainTextEdit *_contentEdit = nullptr;   // lives across rebuilds, so typing keeps its place
    QLabel *_stats = nullptr;
    QWidget *_body = nullptr;
};
