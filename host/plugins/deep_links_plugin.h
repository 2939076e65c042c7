#pragma once

#include "engine/facilities.h"

// Incoming deep links. Nothing on this platform delivers them yet: no initial link, no signal.
class DeepLinksPlugin final : public engine::DeepLinks {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "deep_links";

    using engine::DeepLinks::DeepLinks;
    std::optional<QUrl> initialLink() const override;
};
