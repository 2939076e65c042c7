// The floor of the start-up benchmark: an empty Qt Widgets window of the studio's size that
// reports its first painted frame and quits, exactly as the studio does under the benchmark.
#include "engine/first_frame.h"
#include "host/first_frame.h"
#include "host/host_window.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setGeometry(QRect(HostWindow::kOrigin, HostWindow::kSize));
    engine::whenFirstPainted(&window, first_frame::reportAndQuit);
    window.show();
    return application.exec();
}
