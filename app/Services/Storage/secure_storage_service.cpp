/*
 * Keeps a single value, under sessionIdKey, in the engine's secure storage and a copy of it in
 * _mirror. Storage failures are logged and not passed to the caller, so a value that could only be
 * mirrored is gone when the process ends.
 */
#include "Services/Storage/secure_storage_service.h"

#include "Utils/app_error.h"
#include "engine/facilities.h"
#include "engine/log.h"

#include <QDebug>

#include <exception>

using namespace Qt::StringLiterals;

SecureStorageService &SecureStorageService::instance()
{
    static SecureStorageService service;
    return service;
}

QCoro::Task<std::optional<QString>> SecureStorageService::read()
{
    const QString key = sessionIdKey;
    std::exception_ptr failure;
    std::optional<QString> stored;
    try {
        // The facility lookup is inside the try too, so a system without secure storage takes the
        // same fallback as a failed read.
        stored = co_await engine::facility<engine::SecureStorage>().read(key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCWarning(lcStorage).noquote() << u"Hardware read failed for key "_s + key
                                              + u", falling back: "_s + describeError(failure);
    } else if (stored) {
        _mirror.insert(key, *stored);
        co_return stored;
    }
    // Reached after a failure and also when the store answers with no value. If writing "s1"
    // failed earlier, the store may hold nothing, yet this still gives "s1".
    if (_mirror.contains(key))
        co_return std::optional<QString>(_mirror.value(key));
    co_return std::nullopt;
}

QCoro::Task<> SecureStorageService::write(QString value)
{
    const QString key = sessionIdKey;
    std::exception_ptr failure;
    try {
        co_await engine::facility<engine::SecureStorage>().write(key, value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCWarning(lcStorage).noquote() << u"Hardware write failed for key "_s + key
                                              + u", fallback used: "_s + describeError(failure);
    // Runs after success and failure alike; after a failed write this is the only copy of the new
    // value.
    _mirror.insert(key, value);
}

QCoro::Task<> SecureStorageService::remove()
{
    const QString key = sessionIdKey;
    std::exception_ptr failure;
    try {
        co_await engine::facility<engine::SecureStorage>().remove(key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCWarning(lcStorage).noquote() << u"Hardware delete failed for key "_s + key + u": "_s
                                              + describeError(failure);
    // Dropped even when the store's delete failed, or read could go on answering with the removed
    // value from memory.
    _mirror.remove(key);
}
