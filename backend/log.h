#pragma once

#include <QLoggingCategory>

// Diagnostic lines of the backend go to stderr through this category. They never carry
// passwords, tokens or secrets.
Q_DECLARE_LOGGING_CATEGORY(lcBackend)
