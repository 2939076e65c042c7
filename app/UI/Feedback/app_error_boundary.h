#pragma once

#include "Utils/detached_task.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

using ErrorViewBuilder = std::function<QWidget *(const ErrorDetails &)>;

namespace app_error_boundary {

// The process-wide builder of the view that replaces a view whose build failed. It starts as
// the full-page GlobalErrorWidget.
ErrorViewBuilder errorViewBuilder();
void setErrorViewBuilder(ErrorViewBuilder builder);
// Installs the friendly in-place builder once per process; later calls do nothing.
void installFriendlyErrorWidget();
bool friendlyErrorWidgetInstalled();
// The friendly builder itself: the background of the theme holding AppErrorView.
QWidget *buildFriendlyErrorView(const ErrorDetails &details);

void resetForTesting();

} // namespace app_error_boundary

// Requests that the whole application be rebuilt (the root view listens).
class AppErrorSignals final : public QObject {
    Q_OBJECT
public:
    static AppErrorSignals &instance();
Q_SIGNALS:
    void rebuildRequested();
};

// Shows the child built by `build`; when the build throws, the error view of the process-wide
// builder takes its place. Creating the first boundary installs the friendly builder.
class AppErrorBoundary final : public QWidget {
    Q_OBJECT
public:
    explicit AppErrorBoundary(std::function<QWidget *()> build, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    bool failed() const { return _failed; }

private:
    QWidget *_child = nullptr;
    bool _failed = false;
};
