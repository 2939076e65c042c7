#pragma once

#include <QLabel>

// One line of plain text cut with an ellipsis where its width runs out; the whole text stays
// its tooltip and accessible name, and it asks for the whole text's width.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text = {}, QWidget *parent = nullptr);

    const QString &fullText() const { return _full; }
    void setFullText(const QString &text);
    // Where the ellipsis goes; the end by default.
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString _full;
    Qt::TextElideMode _mode = Qt::ElideRight;
};
