#include "deep_links_plugin.h"

std::optional<QUrl> DeepLinksPlugin::initialLink() const
{
    return std::nullopt;
}
