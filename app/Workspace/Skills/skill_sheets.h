#pragma once

#include "Models/workspace_skill.h"
#include "Services/Api/skill_service.h"

#include <QCoroTask>
#include <QLabel>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class GradientButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// A choice shown as written (a label, so an "&" stays a character) that a click or the space
// key chooses.
class ChoiceChip final : public QLabel {
    Q_OBJECT
public:
    explicit ChoiceChip(const QString &text, QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The sheet that creates a skill in a workspace or edits one: icon, category, name,
// description and Markdown instructions with one-tap prompt tags.
class SkillEditSheet final : public QWidget {
    Q_OBJECT
public:
    SkillEditSheet(QString workspaceId, std::optional<WorkspaceSkill> skill, QWidget *parent = nullptr);
    // Opens it over the context; true when a save went through.
    static QCoro::Task<bool> open(QWidget *context, QString workspaceId, std::optional<WorkspaceSkill> skill);

    bool isEditing() const { return _skill.has_value(); }
    QString selectedIcon() const { return _selectedIcon; }
    QString selectedCategory() const { return _selectedCategory; }
    bool isSaving() const { return _saving; }
    void selectIcon(const QString &icon);
    void selectCategory(const QString &category);
    // Puts the tag's text over the instructions' selection, the caret behind it.
    void insertPromptTag(const QString &text);
    QCoro::Task<> save();

private:
    QWidget *buildIcons();
    QWidget *buildCategories();
    bool validate();
    void refreshChoices();

    QString _workspaceId;
    std::optional<WorkspaceSkill> _skill;
    QString _selectedIcon;
    QString _selectedCategory;
    bool _saving = false;
    QLineEdit *_name = nullptr;
    QLineEdit *_description = nullptr;
    QPlainTextEdit *_instructions = nullptr;
    QLabel *_nameError = nullptr;
    QLabel *_instructionsError = nullptr;
    GradientButton *_saveButton = nullptr;
    QList<QPushButton *> _iconTiles;
    QList<QLabel *> _categoryChips;
};

// The curated presets library: six ready-made skills, each installed with one tap; those the
// workspace already has read "Installed".
class SkillPresetsSheet final : public QWidget {
    Q_OBJECT
public:
    SkillPresetsSheet(QString workspaceId, const QList<WorkspaceSkill> &skills, QWidget *parent = nullptr);
    // Opens it over the context; true when it was closed by its close button.
    static QCoro::Task<bool> open(QWidget *context, QString workspaceId, QList<WorkspaceSkill> skills);

    bool isInstalled(const QString &presetName) const;
    QString installing() const { return _installing; }
    QCoro::Task<> install(SkillPreset preset);

private:
    void refreshButtons();

    QString _workspaceId;
    QSet<QString> _installed;
    QString _installing;
    QList<QPair<QString, QWidget *>> _buttonSlots;   // preset name, its button's holder
};
