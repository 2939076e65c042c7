#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

struct Workspace;

// One-tap tags under a prompt field (hashtags and a tone marker from the workspace's brand);
// a tap appends the tag to the prompt. The tags are worked out when the row is built.
class QuickPresetPills final : public QWidget {
    Q_OBJECT
public:
    // The controller is the prompt field: a QLineEdit, QPlainTextEdit or QTextEdit.
    explicit QuickPresetPills(QWidget *controller, std::optional<QString> workspaceId = std::nullopt,
                              QWidget *parent = nullptr);

    static constexpr int kMaxTags = 6;

    // The tags of the workspace service's workspace of that id, else of its active one.
    QStringList _getAvailableTags() const;
    // The same rule over a given list and active workspace.
    static QStringList tagsFor(const QList<Workspace> &workspaces, const std::optional<Workspace> &active,
                               const std::optional<QString> &workspaceId);
    static const QStringList &defaultTags();

    void _insertTag(const QString &tag);
    // The prompt with the tag appended, or the prompt unchanged for a blank tag.
    static QString appendTag(const QString &prompt, const QString &tag);

private:
    QPointer<QWidget> _controller;
    std::optional<QString> _workspaceId;
};
