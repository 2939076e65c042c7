/*
 * Runs a view's build function inside a try block and puts a substitute view in the same place
 * when it throws. The substitute comes from one process-wide builder in a function-local static,
 * which the free functions read and change. The boundary's constructor installs the friendly
 * builder before it calls the build function, so a failure in the very first view already finds
 * it.
 */
#include "UI/Feedback/app_error_boundary.h"

#include "Theme/app_theme.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Feedback/global_error_widget.h"
#include "engine/log.h"

#include <QDebug>
#include <QPalette>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct BuilderState {
    ErrorViewBuilder builder;
    // Stays true when setErrorViewBuilder replaces the builder, so later boundaries leave that
    // choice in place; a builder set before the first boundary is overwritten.
    bool friendlyInstalled = false;
};

BuilderState &state()
{
    static BuilderState s;
    return s;
}

ErrorViewBuilder globalBuilder()
{
    return [](const ErrorDetails &details) -> QWidget * { return new GlobalErrorWidget(details); };
}

} // namespace

namespace app_error_boundary {

ErrorViewBuilder errorViewBuilder()
{
    // An empty function tests as false, so storing one brings GlobalErrorWidget back.
    BuilderState &s = state();
    return s.builder ? s.builder : globalBuilder();
}

void setErrorViewBuilder(ErrorViewBuilder builder)
{
    state().builder = std::move(builder);
}

void installFriendlyErrorWidget()
{
    BuilderState &s = state();
    if (s.friendlyInstalled)
        return;
    s.friendlyInstalled = true;
    s.builder = &buildFriendlyErrorView;
}

bool friendlyErrorWidgetInstalled()
{
    return state().friendlyInstalled;
}

QWidget *buildFriendlyErrorView(const ErrorDetails &)
{
    auto *surface = new QWidget;
    surface->setObjectName(u"friendlyErrorView"_s);
    // Kept when reading the theme throws. This builder runs inside the boundary's catch block,
    // where a second exception would escape the constructor.
    QColor background(0x10, 0x10, 0x14);
    try {
        background = AppThemeContext::colors().background;
    } catch (...) {
    }
    surface->setAutoFillBackground(true);
    QPalette palette = surface->palette();
    palette.setColor(QPalette::Window, background);
    surface->setPalette(palette);
    auto *layout = new QVBoxLayout(surface);
    layout->addWidget(new AppErrorView(u"This part of the page couldn't be shown"_s));
    return surface;
}

void resetForTesting()
{
    state() = BuilderState{};
}

} // namespace app_error_boundary

AppErrorSignals &AppErrorSignals::instance()
{
    // Never deleted, so the reference stays valid until the process ends.
    static AppErrorSignals *signals_ = new AppErrorSignals;
    return *signals_;
}

AppErrorBoundary::AppErrorBoundary(std::function<QWidget *()> build, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"appErrorBoundary"_s);
    app_error_boundary::installFriendlyErrorWidget();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    try {
        _child = build ? build() : nullptr;
    } catch (...) {
        // The exception is available only while this handler runs, so its details are taken first.
        const ErrorDetails details = ErrorDetails::from(std::current_exception());
        qCWarning(lcUi).noquote() << u"A view failed to build: "_s + details.text;
        _failed = true;
        _child = app_error_boundary::errorViewBuilder()(details);
    }
    // A missing or null-returning build function leaves the boundary empty, with failed() still
    // false.
    if (_child)
        layout->addWidget(_child);
}
