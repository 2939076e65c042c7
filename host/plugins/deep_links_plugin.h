#pragma once

#include "engine/facilities.h"

// Incoming deep links: the links a later start of the studio handed to this one (the links of
// the first start reach the app as its arguments, so there is no initial link).
class DeepLinksPlugin final : public engine::DeepLinks {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "deep_links";

    using engine::DeepLinks::DeepLinks;
    std::optional<QUrl> initialLink() const override;

    // Passes each argument that reads as a link on to the app.
    void receive(const QStringList &arguments);
};
