/*
 * Turns a connector's mode string into display text by exact, case-sensitive matching, so
 * "LOCAL_RECORD" would come back from describe() unchanged.
 */
#include "Integrations/connector_modes.h"

using namespace Qt::StringLiterals;

namespace connector_modes {

bool servesSamples(const QString &mode)
{
    return mode == QLatin1StringView(kSampleData);
}

QString describe(const QString &mode)
{
    if (servesSamples(mode))
        return u"Sample data from the local backend (no outside service is called)"_s;
    if (mode == QLatin1StringView(kLocalRecord))
        return u"Recorded by the local backend (nothing is sent to the outside service)"_s;
    return mode;
}

} // namespace connector_modes
