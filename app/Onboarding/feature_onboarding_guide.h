#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

// Whether the shell should open the feature tour by itself: one flag of the installation.
class FeatureOnboardingService final {
public:
    FeatureOnboardingService() = delete;
    static inline const QString guideSeenKey = QStringLiteral("has_seen_vantrel_feature_guide_v1");

    // True while the flag is absent or false; false when it is set or the store is unreadable.
    static bool shouldShowGuide();
    // Stores the flag; a store that cannot be written is ignored.
    static void markGuideCompleted();
};

// One step of the tour.
struct FeatureGuideStep {
    QString title = {};
    QString tag = {};
    QString location = {};
    AppIcon icon = AppIcon::home;
    QStringList points = {};
    QColor first = {};
    QColor second = {};
    std::function<QWidget *()> demo = {};
};

// The nine-step tour of the studio's main areas, a dark card shown as a dialog.
class FeatureOnboardingGuide final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 580;
    static constexpr int kMaxHeight = 820;
    static constexpr int kPageTurnMs = 320;
    static constexpr int kOpenMs = 320;
    static constexpr double kBarrierOpacity = 0.82;

    explicit FeatureOnboardingGuide(std::function<void()> onClose = {}, QWidget *parent = nullptr);

    // Opens the tour over the root page stack of the context; completes when it closes.
    // `onJumpToFeature` is kept for the shell's tab mapping; no control of the tour calls it.
    static QCoro::Task<> show(QWidget *context, std::function<void(int)> onJumpToFeature = {});
    // The tour open now, or nullptr.
    static FeatureOnboardingGuide *current();

    static QList<FeatureGuideStep> _buildSteps();

    int currentIndex() const { return _index; }
    int stepCount() const { return int(_steps.size()); }
    // The demo scene of the page shown now.
    QWidget *currentDemo() const { return _demo; }

    void _onNext();
    void _onPrev();
    void _onSkip();
    // Shows a page (the swipe and the animated page turns end here).
    void goToPage(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildHeader(QVBoxLayout *layout);
    void buildFooter(QVBoxLayout *layout);
    QWidget *buildPage(const FeatureGuideStep &step);
    void sync();

    std::function<void()> _onClose;
    QList<FeatureGuideStep> _steps;
    int _index = 0;
    QLabel *_tag = nullptr;
    QLabel *_stepLabel = nullptr;
    QWidget *_progress = nullptr;
    QWidget *_pageHost = nullptr;
    QPointer<QWidget> _page;
    QPointer<QWidget> _demo;
    QWidget *_dots = nullptr;
    QToolButton *_prev = nullptr;
    QWidget *_prevSpacer = nullptr;
    QPushButton *_next = nullptr;
    std::function<void(int)> _dotsTurn;   // animates the dots away from the given page
    QPoint _pressAt;
    bool _pressed = false;
};
