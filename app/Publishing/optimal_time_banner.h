#pragma once

#include "Services/Api/optimal_posting_time_service.h"

#include "Theme/color_role.h"
#include "UI/Buttons/brand_switch.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class IconView;
class TintBadge;
class ElidedLabel;
class ProgressSpinner;

namespace publishing_ui {
// A label of plain, wrapped text in the given text classes.
QLabel *textLabel(const QString &text, const QString &classes, QWidget *parent);
// A filled send button of the class ("primary" or a platform's fill) holding a white spinner,
// which the screen shows instead of the label while it is busy.
QPushButton *sendButton(const QString &text, const QString &objectName, const QString &fillClass,
                        ProgressSpinner **spinner, QWidget *parent);
// Tab runs through the page's controls as the chain holds them and ends on these, in order: a
// screen's own fields are made after the frame's buttons below them.
void placeLastInTabOrder(QWidget *page, const QList<QWidget *> &last);
} // namespace publishing_ui

// A rounded card tinted with one colour, its border a stronger tint of it. A tint by role
// follows the theme.
class TintCard : public QWidget {
    Q_OBJECT
public:
    explicit TintCard(QWidget *parent = nullptr);
    void setTint(const QColor &color, qreal borderWidth = 1.0);
    void setTint(ColorRole role, qreal borderWidth = 1.0);
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _tint;
    std::optional<ColorRole> _role;
    qreal _border = 1.0;
};

// One suggested posting time in a line: its label and reason, and "Apply" until the caller's
// chosen time is that time ("Applied"). The caller decides what counts as applied.
class OptimalTimeSuggestionBanner final : public TintCard {
    Q_OBJECT
public:
    OptimalTimeSuggestionBanner(OptimalTimeSuggestion suggestion, std::function<void()> onApply, bool isApplied,
                                QWidget *parent = nullptr);
    void setSuggestion(const OptimalTimeSuggestion &suggestion, bool isApplied);
    bool isApplied() const { return _applied; }
    QPushButton *applyButton() const { return _apply; }

private:
    void refresh();

    OptimalTimeSuggestion _suggestion;
    std::function<void()> _onApply;
    bool _applied = false;
    IconView *_icon = nullptr;
    QLabel *_title = nullptr;
    TintBadge *_badge = nullptr;
    ElidedLabel *_reason = nullptr;
    QLabel *_appliedText = nullptr;
    QPushButton *_apply = nullptr;
};
