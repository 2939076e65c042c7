#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QVariantAnimation;

namespace content_plan_page {

// One platform of the planner's first step: its icon in its colour, its label and a badge
// ("Connected" or "AI Ready"); a selected tile is tinted in the platform colour and checked.
class PlatformTile final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 150;
    static constexpr int kHeight = 118;
    static constexpr int kAnimationMs = 200;

    PlatformTile(QString platform, bool connected, bool selected, QWidget *parent = nullptr);

    QString platform() const { return _platform; }
    bool isConnected() const { return _connected; }
    bool isSelected() const { return _selected; }
    QString badgeText() const;
    void setSelected(bool selected);

    QSize sizeHint() const override { return QSize(kWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _platform;
    bool _connected;
    bool _selected;
    qreal _mix;   // 0 plain, 1 selected
    QVariantAnimation *_fade = nullptr;
};

// Cards side by side in equal columns 16 apart; how many per row follows the width.
class ColumnGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;

    ColumnGrid(std::function<int(int width)> columnsFor, QWidget *parent = nullptr);

    void addCard(QWidget *card);
    int columns() const { return _columns; }
    // As narrow as one column: the width picks the columns, so it must not follow from them.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);

    std::function<int(int)> _columnsFor;
    QGridLayout *_grid = nullptr;
    QList<QPointer<QWidget>> _cards;
    int _columns = 0;
};

} // namespace content_plan_page
