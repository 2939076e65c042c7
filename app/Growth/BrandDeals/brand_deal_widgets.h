#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// Pieces the brand-deal screens share.
namespace brand_deal_ui {

// The widest the deal screens' column grows.
inline constexpr qreal kPageWidth = 1400;

// A centred line in the secondary text colour (errors, empty lists).
QLabel *centredNote(const QString &text, QWidget *parent = nullptr);
// A centred spinner in the primary colour.
QWidget *centredSpinner(QWidget *parent = nullptr);
// A deal status's name, pill-shaped, in the status's colour on that colour at 15%; the colour is
// the active theme's when it is painted.
QLabel *statusPill(const QString &status, const QString &text, QWidget *parent = nullptr);
// A dot of the colour before a text.
QWidget *dotLabel(const QColor &dot, const QString &text, QWidget *parent = nullptr);

// One entry of an option sheet: a value (none for "All ...") and its name.
struct Option {
    std::optional<QString> value;
    QString name;
};
// A titled single-choice sheet from the bottom; the index chosen, none when dismissed.
QCoro::Task<std::optional<int>> pickOption(QWidget *context, QString title, QList<Option> options, int current);

} // namespace brand_deal_ui

// Cards in equal columns, each cell `aspect` times as wide as high, `spacing` apart; one column
// stacks them with their own height.
class DealGrid final : public QWidget {
    Q_OBJECT
public:
    explicit DealGrid(QWidget *parent = nullptr);
    // 3 columns from 1100 logical pixels, 2 from 700, else 1.
    static int columnsFor(int width);

    void setCards(QList<QWidget *> cards);
    void addCards(const QList<QWidget *> &cards);
    int columns() const { return columnsFor(width()); }
    const QList<QPointer<QWidget>> &cards() const { return _cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    QList<QPointer<QWidget>> _cards;
};

class QBoxLayout;

// Two columns side by side from a width on (their widths in parts), else one above the other.
class SplitColumns final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 900;
    SplitColumns(QWidget *left, QWidget *right, int leftParts, int rightParts, int spacing, QWidget *parent = nullptr);
    bool isSideBySide() const { return _sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);
    QBoxLayout *_layout = nullptr;
    int _leftParts;
    int _rightParts;
    int _spacing;
    bool _sideBySide = false;
};
