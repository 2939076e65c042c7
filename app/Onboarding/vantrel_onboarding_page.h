#pragma once

#include "Onboarding/introduction_heroes.h"
#include "Onboarding/onboarding_canvas.h"

#include <QList>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// The row of page dots: the current one stretches into a bar in the page's accent.
class IntroDots final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 400;
    IntroDots(int count, int current, QColor accent, bool wide, std::function<void(int)> onTap = {},
              QWidget *parent = nullptr);
    // The dot under a point, or -1.
    int dotAt(const QPoint &point) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<QRectF> dotRects() const;
    int _count;
    int _current;
    QColor _accent;
    bool _wide;
    std::function<void(int)> _onTap;
};

// The primary button of the introduction: a gradient bar that shrinks while pressed.
class IntroCtaButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kPressMs = 120;
    IntroCtaButton(QString label, AppIcon icon, QColor first, QColor second, std::function<void()> onTap,
                   QWidget *parent = nullptr);
    QString label() const { return _label; }
    qreal pressScale() const { return _scale; }
    void click();
    QSize sizeHint() const override { return QSize(240, kHeight + 12); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintBar(QPainter &p) const;
    void pressTo(qreal scale);
    QString _label;
    AppIcon _icon;
    QColor _first;
    QColor _second;
    std::function<void()> _onTap;
    qreal _scale = 1.0;
    QVariantAnimation *_press = nullptr;
    KeptPicture _atRest;
};

// The first-run introduction: five pages that present the product and the way on to sign-in.
// Its own dark look; wide from 800 logical pixels, narrow below.
class VantrelOnboardingPage final : public AnimatedCanvas {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 800;
    static constexpr int kPageCount = 5;
    static constexpr qreal kOrbCycleSeconds = 8.0;
    static constexpr int kSwipeDistance = 60;
    // The backdrop's glows drift a few pixels a second, soft to their edges: a step of one or
    // two pixels five times a second cannot be told from a smooth drift, and every step repaints
    // the text over them.
    static constexpr int kBackdropFrameMs = 200;

    explicit VantrelOnboardingPage(QWidget *parent = nullptr);

    // Has the worker that paints the first frame's text make its fonts now, before the window
    // measures its own text: the two would otherwise take turns at the font database.
    static void prepareFirstFrameText();

    static const QList<OnboardData> &pages();
    static QString counterText(int index);

    int currentIndex() const { return _currentIndex; }
    bool isWide() const { return _wide; }

    void _next();
    void _skip();
    void _onPageChanged(int index);
    void _jumpTo(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void advanceFrame() override;

private:
    struct Glows {
        QRectF first;
        QRectF second;
    };
    Glows glowsAt(qreal seconds) const;
    bool backdropIsCurrent() const;
    QString backdropKey() const;
    // The painting of the two glows and the still, holding the values it needs.
    std::function<QList<QImage>()> backdropPainter() const;
    void refreshBackdrop();
    void rebuild();
    QWidget *buildDesktopLayout();
    QWidget *buildMobileLayout();
    // Each builder makes its views inside the given parent.
    QWidget *buildHeader(bool wide, QWidget *parent);
    QWidget *buildHero(const OnboardData &page, bool wide, QWidget *parent);
    QWidget *buildDesktopSidebar(QWidget *parent);
    QWidget *buildDesktopContent(QWidget *parent);
    QWidget *buildPageContent(QWidget *parent);
    QWidget *buildTagPill(const OnboardData &page, QWidget *parent);
    void openSignIn();

    int _currentIndex = 0;
    bool _wide = false;
    bool _built = false;
    QPointer<QWidget> _content;
    QPoint _pressAt;
    bool _pressed = false;
    // The backdrop: the window colour, band and grain painted once per size and page; the two
    // glows painted once per page and size and moved over it.
    QPixmap _still;
    QPixmap _firstGlow;
    QPixmap _secondGlow;
    Glows _glows;
    // The first backdrop is painted beside the layout of the page's views.
    PaintedAhead _firstBackdrop;
};
