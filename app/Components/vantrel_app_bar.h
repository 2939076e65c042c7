#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class PageFrame;
class QToolButton;
class WorkspaceSwitcherChip;

// The top bar that inner screens put above their content: the wordmark, the screen's own
// actions, the feature tour button and the workspace switcher.
class VantrelAppBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    static constexpr int kCompactBelow = 420;

    // `backButton`: the page may add its own back button before the bar, so the title starts
    // flush. The bar takes ownership of the actions.
    explicit VantrelAppBar(bool backButton = false, QList<QWidget *> actions = {}, QWidget *parent = nullptr);

    // The bar's tour button and workspace switcher as the actions of a page frame's title bar.
    static void addShellActions(PageFrame *frame);

    bool isCompact() const { return _compact; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyCompact(bool compact);
    void fitWordmark();

    bool _backButton;
    bool _compact = false;
    QHBoxLayout *_row = nullptr;
    QLabel *_wordmark = nullptr;
    QToolButton *_tour = nullptr;
    WorkspaceSwitcherChip *_switcher = nullptr;
    QWidget *_switcherGap = nullptr;
    QList<QWidget *> _actions;
};
