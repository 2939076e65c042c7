/*
 * Holds the state of one form in plain fields, next to pointers to the widgets that show it.
 * Outside code reads that state through const getters, which hand out copies, and changes it
 * through the two setters and attachFiles. Work that has to wait, such as loading, polishing or
 * asking permission, is declared as QCoro tasks, while layout and rebuild steps are ordinary
 * private methods. The free functions take everything they need as arguments, so they can be
 * called without a page.
 */
#pragma once

#include "Components/connector_approval_card.h"
#include "Models/project_attachment.h"
#include "Models/workspace.h"
#include "Models/workspace_skill.h"
#include "Services/Api/zodezer_ovud_service.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

// Forward declarations are enough because these types appear here just as pointers, which keeps
// their headers out of the files that include this one.
class GradientButton;
class ProjectAttachmentsSection;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QBoxLayout;
class QToolButton;
class VField;

namespace format_picker {
// The connector that the description mentions, among those switched on in the workspace.
std::shared_ptr<ConnectorApprovalRequest> detectRelevantConnector(const QString &description,
                                                                  const std::optional<QString> &workspaceId);
// The description with the attached material's block.
QString withAttachments(const QString &description, const QList<ProjectAttachment> &attachments);
// The description with the attached skills' block.
QString withSkills(const QString &description, const QList<WorkspaceSkill> &skills);
} // namespace format_picker

// The "New Project" wizard's format step: a format, a description, a workspace and material,
// composed into one description for the next step.
class FormatPickerPage final : public QWidget {
    Q_OBJECT
public:
    FormatPickerPage(ContentPlatform platform, std::optional<Workspace> workspace,
                     std::optional<QString> initialPrompt, QWidget *parent = nullptr);

    std::optional<QString> error() const { return _error; }
    std::optional<QString> loadError() const { return _loadError; }
    std::optional<ContentFormat> selectedFormat() const { return _selectedFormat; }
    std::optional<Workspace> selectedWorkspace() const { return _selectedWorkspace; }
    bool continuing() const { return _continuing; }
    bool polishing() const { return _polishing; }
    // Depends on the workspace held in _workspace, not on _selectedWorkspace, so a selection alone
    // does not make this true.
    bool _isWorkspaceLocked() const { return _workspace.has_value(); }
    QList<ProjectAttachment> attachments() const { return _attachments; }
    void setAttachments(QList<ProjectAttachment> attachments);
    void setSkills(QList<WorkspaceSkill> skills);
    // Adds files as if the user had picked them (the creation console hands its own over).
    QCoro::Task<> attachFiles(QStringList paths);

    // A member coroutine refers to the page through a plain this pointer, so the page must still
    // exist whenever the task resumes after a wait.
    QCoro::Task<> _continue();
    QCoro::Task<> _polishDescription();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadFormats();
    QCoro::Task<> _loadWorkspaces();
    QCoro::Task<> _pickAttachments();
    QCoro::Task<std::optional<QString>> askPermission(std::shared_ptr<ConnectorApprovalRequest> request,
                                                      QString workspaceId);
    std::optional<QString> effectiveWorkspaceId() const;
    void build();
    void relayout();
    void refresh();
    void rebuildFormats();
    void rebuildWorkspaces();
    void rebuildAttachments();
    void setError(std::optional<QString> error);

    ContentPlatform _platform;
    std::optional<Workspace> _workspace;
    // An empty optional and an empty list are different states here: the first means no list is
    // held, the second a list without formats.
    std::optional<QList<ContentFormat>> _formats;
    std::optional<QString> _loadError;
    std::optional<ContentFormat> _selectedFormat;
    QList<ProjectAttachment> _attachments;
    QList<WorkspaceSkill> _skills;
    std::optional<Workspace> _selectedWorkspace;
    QList<Workspace> _workspaces;
    bool _loadingWorkspaces = false;
    bool _continuing = false;
    bool _polishing = false;
    std::optional<QString> _error;
    bool _wide = false;

    // These pointers start as null and must be assigned before anything uses them.
    QStackedWidget *_views = nullptr;
    QLabel *_loadErrorLabel = nullptr;
    QWidget *_page = nullptr;
    QWidget *_first = nullptr;
    QWidget *_second = nullptr;
    QWidget *_formatChips = nullptr;
    VField *_descriptionField = nullptr;
    QPlainTextEdit *_descriptionCtrl = nullptr;
    QPushButton *_polishButton = nullptr;
    QWidget *_polishBusy = nullptr;
    QWidget *_workspaceChips = nullptr;
    QWidget *_workspaceSpinner = nullptr;
    QVBoxLayout *_attachmentsHost = nullptr;
    // QPointer turns null by itself when the section is destroyed, so test it before use; a plain
    // pointer would keep the old address.
    QPointer<ProjectAttachmentsSection> _attachmentsSection;
    QLabel *_errorLabel = nullptr;
    GradientButton *_continueButton = nullptr;
};
