/*
 * Gives identity tests a running in-process backend and an HTTP client, both built afresh for each
 * test. Requests go out through call(), refresh() and workspaces(), and their answers are examined
 * with claimsOf() or expectRefusal(). identity() and clock() reach into that same server, so a
 * test can change settings or time between two requests.
 */
#pragma once

#include "http_client.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "server.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace backend_tests {

// A backend, a client and shortcuts for the identity REST operations.
class IdentityTest : public ::testing::Test {
protected:
    Answer call(const QString &operation, const QJsonObject &body)
    {
        return identityCall(http, backend, operation, body);
    }
    Answer refresh(const QString &refreshToken) { return refreshCall(http, backend, refreshToken); }
    Answer workspaces(const QString &idToken)
    {
        return http.get(backend.baseUrl() + QStringLiteral("/workspaces"), idToken);
    }
    backend::IdentityService &identity() { return backend.server().identity(); }
    backend::Clock &clock() { return backend.server().clock(); }

    // Reads the middle one of a JWT's three dot-separated parts and does not check the signature.
    // Any other number of parts gives an empty object.
    static QJsonObject claimsOf(const QString &token)
    {
        const auto parts = token.toLatin1().split('.');
        if (parts.size() != 3)
            return {};
        return QJsonDocument::fromJson(QByteArray::fromBase64(
                                           parts[1], QByteArray::Base64UrlEncoding))
            .object();
    }

    // Expects a Firebase-shaped refusal with the given message.
    static void expectRefusal(const Answer &answer, const QString &message, const char *what = "")
    {
        EXPECT_EQ(answer.status, 400) << what;
        const auto error = answer.object().value(QStringLiteral("error")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("code")).toInt(), 400) << what;
        EXPECT_EQ(error.value(QStringLiteral("message")).toString(), message)
            << what << ": " << answer.body.toStdString();
        // The message must stand in error.message, in the first entry of error.errors and in
        // detail().
        const auto first = error.value(QStringLiteral("errors")).toArray().first().toObject();
        EXPECT_EQ(first.value(QStringLiteral("message")).toString(), message) << what;
        EXPECT_EQ(first.value(QStringLiteral("domain")).toString(), QStringLiteral("global")) << what;
        EXPECT_EQ(answer.detail(), message) << what;
    }

    // Declared before http, so the client is destroyed first.
    testing_support::InProcessBackend backend;
    Http http;
};

} // namespace backend_tests
