#pragma once

#include "Models/project_attachment.h"
#include "Models/stock_image_item.h"
#include "Models/workspace_skill.h"

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QList>

#include <functional>
#include <optional>

class AIAttachmentButton;
class QVBoxLayout;

// The block of a prompt page that lists the attached material and skills. It owns no data: every
// change goes to its owner as a new list (or, for a removal, an index) and the owner rebuilds it.
class ProjectAttachmentsSection final : public QFrame {
    Q_OBJECT
public:
    struct Params {
        QList<ProjectAttachment> attachments{};
        std::function<void()> onPick{};
        std::function<void(int index)> onRemove{};
        std::function<void(QList<ProjectAttachment>)> onAttachmentsChanged{};
        QList<WorkspaceSkill> skills{};
        std::function<void(QList<WorkspaceSkill>)> onSkillsChanged{};
        std::optional<QString> workspaceId{};
    };

    static constexpr int kAttachButtonSize = 34;
    static constexpr auto kTitle = "Attachments, Skills & Connectors";

    explicit ProjectAttachmentsSection(Params params, QWidget *parent = nullptr);

    // What the attach button reports, each appended to a copy of the list for the owner. Files
    // that cannot be attached (binary, too large) are left out and named in an error snackbar.
    QCoro::Task<> addPickedFiles(QList<PlatformFile> files);
    void addStockPhoto(const StockImageItem &photo);
    void addLink(const QString &link);
    void addConnector(const QString &id, const QString &displayName);
    void removeSkill(const WorkspaceSkill &skill);

    AIAttachmentButton *attachButton() const { return _button; }

private:
    void buildHeader(QVBoxLayout *layout);
    void buildEmptyBox(QVBoxLayout *layout);
    void buildRows(QVBoxLayout *layout);
    void report(QList<ProjectAttachment> list);

    Params _params;
    AIAttachmentButton *_button = nullptr;
};

// The colour an attachment's kind is drawn in; kinds without their own take the theme's primary
// colour of the context.
QColor attachmentColor(const ProjectAttachment &attachment, const QWidget *context);
