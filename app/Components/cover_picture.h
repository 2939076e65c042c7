#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// A remote picture that covers its box (scaled to fill, the middle kept); the surface colour,
// with a film icon when asked, stands in while it loads or when it cannot be loaded.
class CoverPicture final : public QWidget {
    Q_OBJECT
public:
    CoverPicture(bool filmIcon, int radius, QWidget *parent = nullptr);
    // Loads the link through the shared image loader; an empty link shows the placeholder.
    void setLink(const QString &link);
    const QString &link() const { return _link; }
    bool hasPicture() const { return !_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _filmIcon;
    int _radius;
    QString _link;
    QPixmap _picture;
};
