#pragma once

#include "UI/Feedback/v_snack_bar.h"
#include "Utils/error_text.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

// How the deal editor's actions await a request: the answer, or none when it failed (the
// screen then says why) or when the screen closed meanwhile. The request is started by the
// caller, so its arguments are the caller's named locals.
namespace brand_deal_request {

inline constexpr int kMessageMs = 4000;

inline void sayFailure(QWidget *screen, const QString &text)
{
    showVSnackBar(screen, text, SnackBarOptions{}.withIsError(true).withDurationMs(kMessageMs));
}

template<typename T>
QCoro::Task<std::optional<T>> answerOf(QPointer<QWidget> screen, QCoro::Task<T> request)
{
    std::optional<T> answer;
    std::optional<QString> failure;
    try {
        answer = co_await std::move(request);
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (!screen)
        co_return std::nullopt;
    if (failure)
        sayFailure(screen, *failure);
    co_return answer;
}

// The same for a request without an answer: whether it succeeded on a screen still open.
inline QCoro::Task<bool> succeeded(QPointer<QWidget> screen, QCoro::Task<> request)
{
    std::optional<QString> failure;
    try {
        co_await std::move(request);
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (!screen)
        co_return false;
    if (failure)
        sayFailure(screen, *failure);
    co_return !failure;
}

} // namespace brand_deal_request
