#pragma once

#include "engine/facilities.h"

// The identity service's app: keeps the options it was first initialised with.
class FirebaseCorePlugin final : public engine::FirebaseCore {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "firebase_core";

    using engine::FirebaseCore::FirebaseCore;
    QCoro::Task<> initializeApp(engine::FirebaseOptions options) override;
    bool isInitialized() const override;
    engine::FirebaseOptions options() const override;

private:
    std::optional<engine::FirebaseOptions> _options;
};
