#pragma once

#include "Components/tint_panel.h"
#include "Models/workspace_skill.h"

#include <functional>

class MarkdownView;
class IconView;
class QLabel;
class QToolButton;

// One skill of the tab: icon, name, category badge, description, an actions menu and a strip
// that shows or hides the instructions (rendered as Markdown) with a copy button.
class SkillItemCard final : public TintPanel {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> edit, remove, duplicate, exportJson;
    };
    SkillItemCard(WorkspaceSkill skill, QColor accent, Actions actions, QWidget *parent = nullptr);

    const WorkspaceSkill &skill() const { return _skill; }
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    // Runs the menu entry of that value ("edit", "duplicate", "export", "delete").
    void choose(const QString &value);

private:
    void copyInstructions();

    WorkspaceSkill _skill;
    QColor _accent;
    Actions _actions;
    bool _expanded = false;
    IconView *_arrow = nullptr;
    QLabel *_stripLabel = nullptr;
    MarkdownView *_instructions = nullptr;
};
