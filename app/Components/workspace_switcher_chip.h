#pragma once

#include <QToolButton>

class QHBoxLayout;
class QLabel;

// The active workspace as a pill in the top bar; a tap opens the "Switch workspace" sheet.
// Before the first list has loaded it takes no room; when the user has no workspace it offers
// "Workspace". It asks for the list after its first frame and follows every change of the
// workspace context.
class WorkspaceSwitcherChip final : public QToolButton {
    Q_OBJECT
public:
    enum class Look { nothing, noWorkspace, pill };

    static constexpr int kCompactMaxWidth = 62;
    static constexpr int kMaxWidth = 150;
    static constexpr int kCompactAvatarSize = 20;
    static constexpr int kAvatarSize = 22;

    explicit WorkspaceSwitcherChip(bool compact = false, QWidget *parent = nullptr);

    bool isCompact() const { return _compact; }
    Look look() const { return _look; }
    // The active workspace's title, "No workspace" while none is active.
    QString shownName() const;
    // The title as painted (cut to fit), empty in compact mode and without a pill.
    QString shownTitle() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void _onChange();
    void _open();
    void clearRow();

    bool _compact;
    bool _loadAsked = false;
    bool _opening = false;
    bool _keyboardFocus = false;   // only focus from the keyboard draws the ring
    Look _look = Look::nothing;
    QString _name;
    QHBoxLayout *_row = nullptr;
    QLabel *_title = nullptr;
};
