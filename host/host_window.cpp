/*
 * Sets up the main window and, when asked, ties the first-frame report to its root view.
 */
#include "host_window.h"

#include "engine/first_frame.h"
#include "first_frame.h"

#include <utility>

HostWindow::HostWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantrel AI"));
    // Logical pixels: Qt scales them by the screen's device pixel ratio.
    setGeometry(QRect(kOrigin, kSize));
}

QWidget *HostWindow::window() const
{
    return const_cast<HostWindow *>(this);
}

void HostWindow::bringToFront()
{
    // Clears only the minimised state, so a maximised window stays maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void HostWindow::setRootView(QWidget *view)
{
    setCentralWidget(view);
    view->setFocus();
    // Clearing the flag here keeps a later root view from reporting again.
    if (std::exchange(_exitAfterFirstFrame, false))
        engine::whenFirstPainted(view, first_frame::reportAndQuit);
}
