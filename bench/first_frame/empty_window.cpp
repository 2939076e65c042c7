// The floor of the start-up benchmark: an empty Qt Widgets window of the studio's size that
// reports its first painted frame and quits, exactly as the studio does under the benchmark
// (without the variable it stays, as the studio does, for the idle measurement).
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
    if (qEnvironmentVariableIsSet(first_frame::kExitVariable))
        engine::whenFirstPainted(&window, first_frame::reportAndQuit);
    window.show();
    return application.exec();
}
