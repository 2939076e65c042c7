#pragma once

#include "UI/icons.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class DropdownMenu;

struct VDropdownOptions {
    QString label;                      // shown while nothing is chosen
    std::optional<QString> value;       // the chosen item
    QStringList items;
    std::function<void(const QString &)> onChanged;
    std::optional<AppIcon> icon;
    int animationDelayMs = 0;
    // Chainable setters: VDropdownOptions{}.withLabel(...).withIcon(...).
    VDropdownOptions withLabel(decltype(label) value) const { auto copy = *this; copy.label = std::move(value); return copy; }
    VDropdownOptions withValue(decltype(value) value) const { auto copy = *this; copy.value = std::move(value); return copy; }
    VDropdownOptions withItems(decltype(items) value) const { auto copy = *this; copy.items = std::move(value); return copy; }
    VDropdownOptions withOnChanged(decltype(onChanged) value) const { auto copy = *this; copy.onChanged = std::move(value); return copy; }
    VDropdownOptions withIcon(decltype(icon) value) const { auto copy = *this; copy.icon = std::move(value); return copy; }
    VDropdownOptions withAnimationDelayMs(decltype(animationDelayMs) value) const { auto copy = *this; copy.animationDelayMs = std::move(value); return copy; }
};

// The single-choice field over a list of texts, matching VField: a filled, rounded field that
// opens a card-coloured menu of the items with the chosen one marked.
class VDropdown final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEntranceMs = 450;

    explicit VDropdown(VDropdownOptions options, QWidget *parent = nullptr);

    std::optional<QString> value() const { return _options.value; }
    void setValue(std::optional<QString> value);   // shows a value the owner passes
    QStringList items() const { return _options.items; }
    void setItems(const QStringList &items);
    QString displayText() const;   // the chosen text, else the label
    bool showsPlaceholder() const { return !_options.value.has_value(); }

    void openMenu();
    DropdownMenu *menu() const { return _menu; }
    // Picks an item as if the user chose it in the menu.
    void choose(const QString &item);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void valueChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    VDropdownOptions _options;
    QPointer<DropdownMenu> _menu;
};

// The open menu of a VDropdown: a rounded popup, at most 320 high, one entry per item. It
// stays open until an entry is chosen, Escape, or a press outside it.
class DropdownMenu final : public QWidget {
    Q_OBJECT
public:
    DropdownMenu(const QStringList &items, const std::optional<QString> &value, int width, QWidget *parent);
    QStringList entries() const { return _items; }
    QRect entryRect(int index) const;

Q_SIGNALS:
    void chosen(const QString &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int indexAt(const QPoint &pos) const;
    void scrollBy(int dy);
    void ensureVisible(int index);
    QStringList _items;
    std::optional<QString> _value;
    int _hover = -1;
    int _scroll = 0;
};
