#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;
class ProgressSpinner;

// What a generated text is kept as: a draft post of the chosen workspace.
struct SavedResult {
    QString contentText;
    QString contentTitle;
    QString variantStyle = QStringLiteral("Standard");
    // The tool's platform as the user chose it ("YouTube", "Twitter / X"); none keeps the
    // default platform of a saved result.
    std::optional<QString> platform{};

    // The backend's platform id for a tool's platform label; "linkedin" when none is given.
    static QString platformId(const std::optional<QString> &label);
    QJsonObject postFor(const QString &workspaceId) const;
};

// The icon button under a result that saves it into one of the user's workspaces.
class SaveToWorkspaceButton final : public QToolButton {
    Q_OBJECT
public:
    explicit SaveToWorkspaceButton(SavedResult result, QWidget *parent = nullptr);
    void setResult(SavedResult result) { _result = std::move(result); }
    const SavedResult &result() const { return _result; }

    // Opens the sheet unless the text is blank; completes when the sheet has closed.
    QCoro::Task<> _open();

private:
    SavedResult _result;
};

// The sheet in which the workspace is chosen (or created) and the result saved.
class _SaveToWorkspaceSheet final : public QWidget {
    Q_OBJECT
public:
    explicit _SaveToWorkspaceSheet(SavedResult result, QWidget *parent = nullptr);

    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    std::optional<QString> selectedWorkspaceId() const { return _selectedWorkspaceId; }
    QPushButton *saveButton() const { return _saveButton; }
    QList<QPushButton *> chips() const;
    void select(const QString &id);

    QCoro::Task<> _load();
    QCoro::Task<> _createWorkspace();
    QCoro::Task<> _save();

private:
    void render();

    SavedResult _result;
    bool _isLoading = true;
    bool _isSaving = false;
    // The list could not be read: said so with a retry, not as having no workspace.
    bool _loadFailed = false;
    QList<QJsonObject> _workspaces;
    std::optional<QString> _selectedWorkspaceId;
    QWidget *_listArea = nullptr;
    QPushButton *_saveButton = nullptr;
    ProgressSpinner *_saveSpinner = nullptr;
};
