#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

// What is known of a failure: the error's kind, its text and a stack trace where one exists.
struct ErrorDetails {
    QString error;
    QString text;
    QString stack;

    static ErrorDetails from(const std::exception_ptr &error);
};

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

// One diagnostic line for an error that nothing else handled.
void reportUncaught(const std::exception_ptr &error, const QString &where);
// Runs a task nobody waits for; an error that escapes it becomes one diagnostic line.
void runDetached(QCoro::Task<> task, const QString &where);
// Calls the function; an error that escapes it becomes one diagnostic line.
void guarded(const std::function<void()> &function, const QString &where);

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
