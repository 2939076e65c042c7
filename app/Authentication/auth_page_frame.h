#pragma once

#include "Authentication/auth_controls.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The page of the sign-in and sign-up screens: the backdrop, and either the showcase panel
// beside a fixed-width form column (windows wider than 800) or the form alone with the
// wordmark on top. Switching keeps the form's widgets, so nothing typed is lost.
class AuthPageFrame final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideAbove = 800;

    struct Sizes {
        int formColumnWidth = 500;
        int formMaxWidth = 420;
    };
    AuthPageFrame(AuthBackdrop::Screen screen, Sizes sizes, QWidget *showcaseBody, QWidget *form,
                  QWidget *narrowWordmark, QWidget *parent = nullptr);

    bool isWide() const { return _wide; }
    QWidget *showcasePanel() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth(int width);
    AuthBackdrop *_backdrop = nullptr;
    QScrollArea *_showcase = nullptr;
    QScrollArea *_formArea = nullptr;
    QWidget *_formHolder = nullptr;
    QWidget *_form = nullptr;
    QWidget *_narrowWordmark = nullptr;
    Sizes _sizes;
    bool _wide = false;
    bool _applied = false;
};

// Whether a window of this width shows the wide layout.
inline bool isWideAuthLayout(int width) { return width > AuthPageFrame::kWideAbove; }
