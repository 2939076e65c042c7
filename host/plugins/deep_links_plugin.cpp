/*
 * Trims the arguments handed over, parses them as URLs and emits linkReceived for the valid,
 * non-empty ones in order.
 */
#include "deep_links_plugin.h"

std::optional<QUrl> DeepLinksPlugin::initialLink() const
{
    return std::nullopt;
}

void DeepLinksPlugin::receive(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument.trimmed());
        if (url.isValid() && !url.isEmpty())
            Q_EMIT linkReceived(url);
    }
}
