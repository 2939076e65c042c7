#pragma once

#include <QLabel>
#include <QList>

#include <utility>

// A word-wrapped label that remembers its heights for widths. Laying a page out asks each label
// for its height at the same few widths many times over, and every answer of a plain label lays
// the whole text out anew; this one works each width out once, until the text or anything its
// layout depends on (font, style, margins) changes. It paints as a plain label does.
class IntroLabel final : public QLabel {
    Q_OBJECT
public:
    static constexpr int kKeptWidths = 4;
    explicit IntroLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Measured {
        QString text;
        bool wordWrap = false;
        Qt::Alignment alignment;
        int indent = 0;
        int margin = 0;
        bool operator==(const Measured &) const = default;
    };
    Measured measured() const;
    mutable Measured _measured;
    mutable QList<std::pair<int, int>> _heights;   // width, height; the latest last
};
