#pragma once

#include "engine/engine.h"

#include <QMainWindow>

// The studio's main window: hosts the app's root view as its only content.
class HostWindow final : public QMainWindow, public engine::AppHost {
    Q_OBJECT
public:
    static constexpr QPoint kOrigin{10, 10};
    static constexpr QSize kSize{1280, 720};

    explicit HostWindow(QWidget *parent = nullptr);

    QWidget *window() const override;
    void setRootView(QWidget *view) override;

    // Shows the window over the others, restored if it was minimised or hidden.
    void bringToFront();

    // The first root view, once painted, reports the moment and quits the studio.
    void exitAfterFirstFrame() { _exitAfterFirstFrame = true; }

private:
    bool _exitAfterFirstFrame = false;
};
