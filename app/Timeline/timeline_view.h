#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class MultiTrackTimelineNotifier;
class QScrollBar;

namespace timeline_view {

inline constexpr int kHeaderWidth = 145;
inline constexpr int kRulerHeight = 32;
inline constexpr int kLaneHeight = 52;
inline constexpr int kCapsuleInset = 4;
inline constexpr int kCapsuleHeight = 44;
inline constexpr int kMinCapsuleWidth = 28;
inline constexpr int kMaxCapsuleWidth = 100000;
inline constexpr int kTrailingSpace = 400;
inline constexpr int kHandleWidth = 10;
inline constexpr int kAutoScrollMargin = 80;
inline constexpr int kAutoScrollLead = 120;

// Width of a clip's capsule at a zoom.
double capsuleWidth(double durationSeconds, double zoom);
// Width of the scrolling content.
double contentWidth(double totalSeconds, double zoom, double visibleWidth);
// The ruler's step in seconds at a zoom, and whether a tick at s carries a label.
double rulerStep(double zoom);
bool rulerLabelled(double seconds, double zoom);
// "MM:SS" of whole seconds.
QString rulerLabel(double seconds);
// The horizontal offset that keeps the playhead in view while playing; none to stay.
std::optional<double> autoScrollOffset(double playheadX, double visibleWidth, double offset);

} // namespace timeline_view

// The lanes of the multi-track editor in one painted widget: lane headers on the left, the time
// ruler, a capsule per clip and the playhead. Clicks and drags are hit-tested against the drawn
// geometry and become the notifier's operations; only what is visible is painted, so hundreds
// of clips cost no more than the few on screen.
class MultiTrackTimelineView final : public QWidget {
    Q_OBJECT
public:
    explicit MultiTrackTimelineView(MultiTrackTimelineNotifier *state, QWidget *parent = nullptr);
    ~MultiTrackTimelineView() override;

    double horizontalOffset() const;
    void setHorizontalOffset(double offset);
    double verticalOffset() const;
    void setVerticalOffset(double offset);
    // Width of the lane area that is on screen.
    double visibleLaneWidth() const;

    // What lies under a point of the widget.
    struct Hit {
        enum Kind { none, ruler, clip, leftHandle, rightHandle, eye, lock, header } kind = none;
        QString clipId{};
        QString trackId{};
    };
    Hit hitAt(const QPointF &point) const;
    // The capsule of a clip in widget coordinates; empty when it is not on screen.
    QRectF capsuleRect(const QString &clipId) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _autoScrollPlayhead();
    void updateScrollRanges();
    void onStateChanged();
    QRectF laneArea() const;
    double xOf(double seconds) const;

    QPointer<MultiTrackTimelineNotifier> _state;
    QScrollBar *_horizontalScroll = nullptr;
    QScrollBar *_lanesVerticalScroll = nullptr;
    // The drag under way: what was pressed and the pointer's last x.
    Hit _drag{};
    double _lastX = 0;
    // Painted capsules and clip labels kept between frames (see PaintCache).
    struct PaintCache;
    std::unique_ptr<PaintCache> _cache;
};
