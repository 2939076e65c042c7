#pragma once

#include <QToolButton>

class QHBoxLayout;
class QLabel;

// The active workspace as a chip; a tap lists the workspaces to switch to. It loads the list
// after its first frame and follows every change of the workspace context.
class WorkspaceSwitcherChip final : public QToolButton {
    Q_OBJECT
public:
    explicit WorkspaceSwitcherChip(bool compact = false, QWidget *parent = nullptr);

    // The name shown now ("No workspace" while none is active).
    QString shownName() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void openSwitcher();

    bool _compact;
    bool _loadAsked = false;
    QHBoxLayout *_row = nullptr;
    QWidget *_avatar = nullptr;
    QLabel *_name = nullptr;
};
