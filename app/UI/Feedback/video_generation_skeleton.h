#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QTimer;
class QVariantAnimation;

// The card shown in place of a video result while the backend renders it. It estimates the
// progress from the time passed against the duration expected for the video engine.
class VideoGenerationSkeleton final : public QWidget {
    Q_OBJECT
public:
    VideoGenerationSkeleton(QString modelId, double aspectRatio, QString statusText,
                            std::optional<QString> stage = std::nullopt, QWidget *parent = nullptr);

    // The one-second tick; tests shorten it.
    static int tickIntervalMs;
    static constexpr int kShimmerPeriodMs = 1800;
    static constexpr int kBarAnimationMs = 900;

    static QString formatTime(int seconds);
    static QString getStageMessage(int elapsedSeconds, const std::optional<QString> &stage);
    static QString getModelLabel(const QString &modelId);
    static int getEstimatedSeconds(const QString &modelId);
    // The estimated fraction done: creeps from 0.95 towards 0.99 past the estimate, never 1.
    static double progressFraction(int elapsedSeconds, int estimatedSeconds);
    static int secondsLeft(int elapsedSeconds, int estimatedSeconds);
    static int percentShown(int elapsedSeconds, int estimatedSeconds);

    // The caller updates the shown card; the elapsed time keeps running.
    void setStage(std::optional<QString> stage);
    void setStatusText(QString text);

    int elapsedSeconds() const { return _elapsed; }
    int estimatedSeconds() const { return _estimated; }
    bool isLandscape() const { return _aspectRatio >= 1.0; }
    // The preview's proportion (width / height) after the limits of its orientation.
    double previewRatio() const;
    QString titleText() const;
    QString progressText() const;
    QString aspectLabel() const;
    QString statusText() const { return _statusText; }
    bool isTicking() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();
    int cardWidth(int available) const;
    void paintPreview(class QPainter &p, const QRectF &area) const;

    QString _modelId;
    double _aspectRatio;
    QString _statusText;
    std::optional<QString> _stage;
    int _estimated = 0;
    int _elapsed = 0;
    double _barFraction = 0;   // the animated width of the bar's fill
    double _shimmer = 0;       // 0..1 across one sweep
    QTimer *_timer = nullptr;
    QVariantAnimation *_bar = nullptr;
    QVariantAnimation *_sweep = nullptr;
};
