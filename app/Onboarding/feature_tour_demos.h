#pragma once

#include "Onboarding/onboarding_canvas.h"

#include <functional>

// The small animated mock-ups shown in the feature tour's demo frame: fixed sample content,
// painted, no input and no data. Each one's motion starts when it is first shown.
class FeatureDemoScene : public AnimatedCanvas {
    Q_OBJECT
public:
    static constexpr int kFrameHeight = 180;
    explicit FeatureDemoScene(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(520, kFrameHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void paintScene(QPainter &p, const QRectF &area, qreal seconds) = 0;
};

#define VANTREL_DEMO_SCENE(Name)                                                                    \
    class Name final : public FeatureDemoScene {                                                    \
    public:                                                                                         \
        using FeatureDemoScene::FeatureDemoScene;                                                   \
                                                                                                    \
    protected:                                                                                      \
        void paintScene(QPainter &p, const QRectF &area, qreal seconds) override;                   \
    };

VANTREL_DEMO_SCENE(CreationHubDemo)
VANTREL_DEMO_SCENE(VideoStudioDemo)
VANTREL_DEMO_SCENE(CaptionsDemo)
VANTREL_DEMO_SCENE(TeleprompterDemo)
VANTREL_DEMO_SCENE(DubbingDemo)
VANTREL_DEMO_SCENE(HooksDemo)
VANTREL_DEMO_SCENE(PublisherDemo)
VANTREL_DEMO_SCENE(WorkspacesDemo)
VANTREL_DEMO_SCENE(CalendarDemo)

#undef VANTREL_DEMO_SCENE

namespace feature_tour_demos {
// The builders of the nine scenes, in tour order.
QList<std::function<QWidget *()>> builders();
} // namespace feature_tour_demos
