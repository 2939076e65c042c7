#pragma once

#include <QCoroTask>
#include <QObject>

// The cookie-consent choices, loaded at start. The choice counts as made from the start.
class CookieConsentService final : public QObject {
    Q_OBJECT
public:
    static inline const QString functionalKey = QStringLiteral("vai_cookie_functional");
    static inline const QString analyticsKey = QStringLiteral("vai_cookie_analytics");

    static CookieConsentService &hasChosenNotifier();
    bool value() const { return _hasChosen; }

    static bool functional();
    static bool analytics();

    // Reads the two flags (true when absent); a failure logs and keeps the defaults.
    static QCoro::Task<> init();

signals:
    void changed(bool hasChosen);

private:
    CookieConsentService() = default;
    void setValue(bool hasChosen);
    bool _hasChosen = true;
};
