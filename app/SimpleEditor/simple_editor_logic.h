#pragma once

#include "Components/media_links.h"
#include "Models/editor_records.h"

#include <QList>
#include <QString>

#include <optional>

// The clip editor's arithmetic, apart from its widgets: lengths, time texts, trims, reorder and
// the rules for what may become a clip.
namespace simple_editor {

// A clip without a known media length counts this long in the strip and the total.
constexpr double kUnknownNetSeconds = 5.0;
// ... and this long in the inspector's range.
constexpr double kInspectorDefaultSeconds = 10.0;
// A link added without a length.
constexpr double kLinkDefaultSeconds = 10.0;
// A new clip starts trimmed to at most this much.
constexpr double kFirstCutSeconds = 5.0;
// A picture has no length of its own: it is held this long.
constexpr double kStillSeconds = 5.0;
// Trim handles never come closer than this, so a trim always keeps some picture.
constexpr double kMinimumTrimSeconds = 0.1;

// Trim start to trim end, or to the media's end when the trim end is unset or not after the
// start (5 s of media when its length is unknown).
double netLength(const EditorClip &clip);
double totalLength(const QList<EditorClip> &clips);

// "7.5s" under a minute, "01:05.3s" from one on; tenths are cut, never rounded.
QString formatSeconds(double seconds);

// Steps of a range control over 0..length: two per second, from 2 to 60.
int sliderSteps(double length);

// What the inspector shows for a clip: the range and the trim inside it.
struct TrimView {
    double length = kInspectorDefaultSeconds;
    double start = 0;
    double end = kInspectorDefaultSeconds;
    bool canReset() const { return start > 0 || end < length; }
};
TrimView trimView(const EditorClip &clip);

// The clip with a new trim, kept consistent: 0 <= start < end <= the media length, at least
// kMinimumTrimSeconds apart.
EditorClip withTrim(const EditorClip &clip, double start, double end);

// The clip once its media's real length is known: duration set, trim brought inside it and the
// trim end set when it had none.
EditorClip withMediaLength(const EditorClip &clip, double length);

// The clip without its overlay (copyWith cannot clear one).
EditorClip withoutOverlay(const EditorClip &clip);

// Moves a clip as a drag-and-drop list reports it (the target counted before the removal) and
// renumbers every order; gives the moved clip's new index.
int reorder(QList<EditorClip> &clips, int from, int to);

// A clip id that no clip of the list carries yet: "clip-" and the time in milliseconds, with a
// suffix when two clips are added within the same millisecond.
QString uniqueClipId(const QList<EditorClip> &clips, qint64 nowMs);

// A new clip at the end of the list, trimmed to its first five seconds. Pictures are stills of
// kStillSeconds whatever length was given.
EditorClip newClip(const QList<EditorClip> &clips, const QString &link, std::optional<double> duration, qint64 nowMs);

// The clip player reads links by the same rules.
using media_links::isLocalFile;
using media_links::isStill;

// Why a typed link cannot become a clip, or none: only https links (and the backend's own
// stored files) are taken.
std::optional<QString> linkProblem(const QString &link, const QString &backendBaseUrl);

// Whether a caption shows at playhead t (seconds from the trim start); both ends inclusive.
bool overlayShows(const TextOverlay &overlay, double t);

// What the overlay sheet opens with.
struct OverlayDraft {
    QString text{};
    QString position = QStringLiteral("bottom");
    double maximum = kUnknownNetSeconds;
    double start = 0;
    double end = kUnknownNetSeconds;
    bool hadOverlay = false;
};
OverlayDraft overlayDraft(const EditorClip &clip);
// "Time Range: 0.0s - 4.0s"
QString overlayRangeText(double start, double end);

// The three clips a page opens with when it is given none.
QList<EditorClip> sampleClips();

struct StockSample {
    QString title;
    QString link;
    double duration = 0;
};
QList<StockSample> stockSamples();

} // namespace simple_editor
