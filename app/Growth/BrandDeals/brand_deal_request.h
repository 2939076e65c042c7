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

// What a request came to: its answer, or the failure as the user reads it.
template<typename T>
struct Outcome {
    std::optional<T> answer;
    std::optional<QString> failure;
};

template<typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> request)
{
    Outcome<T> outcome;
    try {
        outcome.answer = co_await std::move(request);
    } catch (const std::exception &error) {
        outcome.failure = error_text::sentence(error);
    }
    co_return outcome;
}

template<typename T>
QCoro::Task<std::optional<T>> answerOf(QPointer<QWidget> screen, QCoro::Task<T> request)
{
    const Outcome<T> outcome = co_await outcomeOf(std::move(request));
    if (!screen)
        co_return std::nullopt;
    if (outcome.failure)
        sayFailure(screen, *outcome.failure);
    co_return outcome.answer;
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
