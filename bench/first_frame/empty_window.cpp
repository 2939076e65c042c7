// The floor of the start-up benchmark: an empty Qt Widgets window of the studio's size that
// reports its first painted frame and quits, exactly as the studio does under the benchmark
// (without the variable it stays, as the studio does, for the idle measurement).
#include "engine/first_frame.h"
#include "host/first_frame.h"
#include "host/host_window.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

// Runs once every library the program links is loaded, relocated and initialised.
[[gnu::constructor]] static void traceLibrariesLoaded()
{
    engine::traceStartStep("libraries loaded");
}

int main(int argc, char *argv[])
{
    engine::traceStartStep("main");
    QApplication application(argc, argv);
    engine::traceStartStep("application made");
    QWidget window;
    engine::traceFirstFrame(&window);
    window.setGeometry(QRect(HostWindow::kOrigin, HostWindow::kSize));
    if (qEnvironmentVariableIsSet(first_frame::kExitVariable))
        engine::whenFirstPainted(&window, first_frame::reportAndQuit);
    window.show();
    engine::traceStartStep("window shown");
    return application.exec();
}
