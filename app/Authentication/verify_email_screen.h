#pragma once

#include <QCoroTask>
#include <QWidget>

#include <chrono>

class GradientButton;
class QLabel;
class QPushButton;
class QTimer;

// The page a signed-in user with an unverified address sees: confirm, resend the e-mail, or
// give up and delete the account. It checks only when asked.
class VerifyEmailScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSuccessPause{900};
    static constexpr std::chrono::milliseconds kCancelPause{500};
    static constexpr std::chrono::milliseconds kNoticeDuration{3'000};
    // After a sent e-mail the button rests this long, so that nobody floods an inbox.
    static constexpr std::chrono::seconds kResendCooldown{60};

    explicit VerifyEmailScreen(QWidget *parent = nullptr);

    bool isChecking() const { return _checking; }
    bool isResending() const { return _resending; }
    bool isDeleting() const { return _deleting; }
    int cooldownLeft() const { return _cooldownLeft; }
    QString lastNotice() const { return _lastNotice; }

    QCoro::Task<> checkVerification();
    QCoro::Task<> resendEmail();
    QCoro::Task<> cancelAndDelete();
    void _showSnack(const QString &message, bool success);

    // Tests shorten the pauses and the cooldown.
    static void setTimingForTesting(std::chrono::milliseconds pause, std::chrono::milliseconds cooldownTick);
    static void resetTimingForTesting();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateResendButton();
    void updateCancelLink();
    GradientButton *_verifyButton = nullptr;
    QPushButton *_resendButton = nullptr;
    QLabel *_cancelLink = nullptr;
    QTimer *_cooldown = nullptr;
    int _cooldownLeft = 0;
    bool _checking = false;
    bool _resending = false;
    bool _deleting = false;
    QString _lastNotice;
};
