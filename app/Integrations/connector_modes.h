#pragma once

#include <QString>

// The modes a connector's status reports, in words: the local backend serves samples or
// keeps a record instead of calling the outside service, and says so in its mode.
namespace connector_modes {

inline constexpr const char *kSampleData = "local_sample_data";
inline constexpr const char *kLocalRecord = "local_record";

// True when the backend answers with sample data instead of calling the service.
bool servesSamples(const QString &mode);
// The mode as a user reads it; an unknown mode is shown as it came.
QString describe(const QString &mode);

} // namespace connector_modes
