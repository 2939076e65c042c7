#include "log.h"

Q_LOGGING_CATEGORY(lcBackend, "vantrel.backend", QtInfoMsg)
