#pragma once

#include "Growth/carousel_deck.h"

#include <QWidget>

// The active slide as it looks on the platform: square for LinkedIn, 4:5 for Instagram, painted
// in one of the dark palettes.
class SlidePreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;

    explicit SlidePreview(QWidget *parent = nullptr);
    void setSlide(const CarouselSlide &slide, int count, const QString &platform, const SlidePalette &palette);

    // Width over height: 1 for LinkedIn, 0.8 for Instagram.
    qreal aspectRatio() const;
    QString footerText() const;
    bool isLastSlide() const { return _slide.number >= _count; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CarouselSlide _slide;
    int _count = 1;
    QString _platform = QStringLiteral("linkedin");
    SlidePalette _palette;
};
