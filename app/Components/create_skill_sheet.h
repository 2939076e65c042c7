#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <chrono>
#include <optional>

class GradientButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class VField;

// "Create Skill from this Content": the backend studies one stored result and saves what it
// learned as a skill of the workspace (or only shows it, without a workspace).
class CreateSkillSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{45000};
    static constexpr int kPreviewChars = 200;

    CreateSkillSheet(QString recordId, QString suggestedName, QString table, std::optional<QString> workspaceId,
                     QWidget *parent = nullptr);

    bool isCreating() const { return _creating; }
    bool isDone() const { return _done; }
    std::optional<QString> error() const { return _error; }
    std::optional<QString> createdName() const { return _createdName; }
    std::optional<QString> instructionsPreview() const { return _instructionsPreview; }
    QString successText() const;
    QJsonObject requestBody() const;
    void setName(const QString &name);

    QCoro::Task<> _create();

    static void setTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);

private:
    void refresh();

    QString _recordId;
    QString _table;
    std::optional<QString> _workspaceId;
    bool _creating = false;
    bool _done = false;
    std::optional<QString> _error;
    std::optional<QString> _createdName;
    std::optional<QString> _instructionsPreview;
    VField *_name = nullptr;
    QLabel *_errorLabel = nullptr;
    GradientButton *_generate = nullptr;
    QWidget *_form = nullptr;
    QWidget *_success = nullptr;
    QLabel *_successLabel = nullptr;
    QLabel *_preview = nullptr;
};

namespace create_skill_sheet {
// Opens the sheet over the context's window; completes when it closes.
QCoro::Task<> showCreateSkillSheet(QWidget *context, QString recordId, QString suggestedName, QString table,
                                   std::optional<QString> workspaceId);
} // namespace create_skill_sheet
