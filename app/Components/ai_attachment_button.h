#pragma once

#include "Models/project_attachment.h"
#include "Models/stock_image_item.h"
#include "Models/workspace.h"
#include "Models/workspace_skill.h"

#include <QCoroTask>
#include <QList>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>


// What the attach sheet reports to the prompt that owns the button. Each is called only when
// something was chosen.
struct AIAttachmentHandlers {
    std::function<void(QList<WorkspaceSkill>)> onSkillsChanged{};
    std::function<void(QList<PlatformFile>)> onFilesPicked{};
    std::function<void(StockImageItem)> onStockPhoto{};
    // Accepted for the prompts that pass one; the sheet has no entry for links.
    std::function<void(QString)> onLink{};
    std::function<void(QString id, QString displayName)> onConnector{};
};

// The round "+" button of prompt inputs; a press opens the attach sheet.
class AIAttachmentButton final : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 34;

    AIAttachmentButton(std::optional<QString> workspaceId, QList<WorkspaceSkill> skills,
                       AIAttachmentHandlers handlers, int size = kDefaultSize, QWidget *parent = nullptr);

    void setSkills(QList<WorkspaceSkill> skills)
    {
        _skills = std::move(skills);
        update();
    }
    const QList<WorkspaceSkill> &skills() const { return _skills; }
    const std::optional<QString> &workspaceId() const { return _workspaceId; }

    // Opens the "Attach & Connect Context" sheet; the chosen tile then opens its own picker.
    QCoro::Task<> _showAttachmentMenu();
    // What the sheets work with: the caller's workspace, else the active or first listed one.
    QString _getEffectiveWorkspaceId() const;
    std::optional<Workspace> _getEffectiveWorkspace() const;
    QCoro::Task<> openSkillsSelector();
    QCoro::Task<> openConnectorsSheet();
    // Lets the user choose files (several, of any type) and reports them with their bytes.
    QCoro::Task<> pickFiles();
    QCoro::Task<> pickStockPhoto();

    // One chosen file as the handler receives it; bytes are read only up to the attachment
    // limit, so an oversized file is refused by its size and never loaded whole.
    static PlatformFile readPlatformFile(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openSheet();

    std::optional<QString> _workspaceId;
    QList<WorkspaceSkill> _skills;
    AIAttachmentHandlers _handlers;
    int _size;
};

// The strip of attached skills: one removable chip per skill; nothing for an empty list.
class AIAttachedSkillsBar final : public QWidget {
    Q_OBJECT
public:
    AIAttachedSkillsBar(QList<WorkspaceSkill> skills, std::function<void(WorkspaceSkill)> onRemove,
                        QWidget *parent = nullptr);

    static QString chipIcon(const WorkspaceSkill &skill);

private:
    QList<WorkspaceSkill> _skills;
    std::function<void(WorkspaceSkill)> _onRemove;
};
