#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class GradientButton;
class PageFrame;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class VField;
class PrompterSurface;

namespace teleprompter {

// The six paragraphs a new user can rehearse with.
QString sampleScript();
// Words of a script: pieces between runs of white space; 0 when it is blank.
int wordCount(const QString &script);
// Speaking time at 140 words a minute, as "m:ss".
QString estimatedTime(int words);

inline constexpr double kMinSpeed = 0.5;
inline constexpr double kMaxSpeed = 8.0;
inline constexpr double kSpeedStep = 0.5;
inline constexpr double kMinFont = 20;
inline constexpr double kMaxFont = 64;
inline constexpr double kPixelsPerSecond = 32;   // at speed 1

} // namespace teleprompter

// The teleprompter: a script editor with its pacing settings, and a full-screen prompter that
// scrolls the script at the chosen speed. Nothing is kept once the screen closes.
class TeleprompterPage final : public QWidget {
    Q_OBJECT
public:
    explicit TeleprompterPage(QString initialScript = {}, QWidget *parent = nullptr);
    ~TeleprompterPage() override;

    QString script() const;
    void setScript(const QString &text);
    int _wordCount() const;
    QString _estimatedTime() const;

    void _clearScript();
    void _resetScroll();
    void _togglePlayPause();
    void _loadSampleScript();
    QCoro::Task<> _pasteFromClipboard();
    void _launchPrompter();
    void _closePrompter();
    // One frame of the ticker: the time since it started.
    void _onTick(qint64 elapsedMs);

    void setScrollSpeed(double speed);
    void setFontSize(double size);
    void setMirrorMode(bool on);
    void setShowEyeLineGuide(bool on);
    void setControlsVisible(bool on);

    bool isPlaying() const { return _isPlaying; }
    bool isPrompterOpen() const { return _isPrompterOpen; }
    bool mirrorMode() const { return _mirrorMode; }
    bool showEyeLineGuide() const { return _showEyeLineGuide; }
    bool controlsVisible() const { return _controlsVisible; }
    double scrollSpeed() const { return _scrollSpeed; }
    double fontSize() const { return _fontSize; }
    bool isTicking() const;
    PrompterSurface *prompter() const { return _surface; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildEditorView();
    QWidget *_buildFullscreenPrompter();
    QWidget *_buildMetricTile(AppIcon icon, const QString &label, QLabel **value);
    void placeBars();
    void build();      // shows the face that _isPrompterOpen selects and refreshes it
    void refreshEditor();
    void refreshPrompter();
    void startTicker();
    void stopTicker();
    // Replaces the script and offers to bring the old one back.
    void replaceWithUndo(const QString &text, const QString &message);

    qint64 _lastTickElapsed = 0;
    qint64 _tickerStartMs = -1;   // -1 while the ticker is stopped
    bool _isPlaying = false;
    bool _isPrompterOpen = false;
    bool _mirrorMode = false;
    bool _showEyeLineGuide = true;
    bool _controlsVisible = true;
    double _scrollSpeed = 2.5;
    double _fontSize = 36;

    QWidget *_editor = nullptr;
    QWidget *_prompterView = nullptr;
    PrompterSurface *_surface = nullptr;
    VField *_scriptField = nullptr;
    PageFrame *_frame = nullptr;
    QToolButton *_clearButton = nullptr;
    QPushButton *_sampleButton = nullptr;
    QLabel *_wordsValue = nullptr;
    QLabel *_timeValue = nullptr;
    QLabel *_speedValue = nullptr;
    QLabel *_speedLabel = nullptr;
    QLabel *_fontLabel = nullptr;
    QSlider *_speedSlider = nullptr;
    QSlider *_fontSlider = nullptr;
    QCheckBox *_mirrorSwitch = nullptr;
    QCheckBox *_guideSwitch = nullptr;
    GradientButton *_launchButton = nullptr;
    QWidget *_topControls = nullptr;
    QWidget *_bottomControls = nullptr;
    QPushButton *_playButton = nullptr;
    QToolButton *_mirrorToggle = nullptr;
    QToolButton *_guideToggle = nullptr;
    QLabel *_prompterSpeed = nullptr;
};

// The prompter's text: laid out once for each change of text, size or width, then painted
// white on black at its scroll offset, optionally mirrored, under the eye-line band. The text
// area is at most 880 px wide, inset 36 px at the sides, with 35 % of the height free above and
// below, so the first line starts at 35 % and the last can rise to 35 % above the bottom.
class PrompterSurface final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxTextWidth = 880;
    static constexpr double kSidePadding = 36;
    static constexpr double kEndSpace = 0.35;      // of the height, above and below the text
    static constexpr double kLineHeight = 1.6;     // of the font size
    static constexpr double kEyeLine = 0.32;       // of the height, the band's top edge
    static constexpr double kBandHeight = 1.8;     // of the font size

    explicit PrompterSurface(QWidget *parent = nullptr);
    ~PrompterSurface() override;
    void setText(const QString &text);
    QString text() const { return _text; }
    void setFontSize(double size);
    void setMirrored(bool on);
    void setGuide(bool on);
    bool mirrored() const { return _mirrored; }
    bool guide() const { return _guide; }
    double offset() const { return _offset; }
    void setOffset(double offset);
    // The largest offset: the last line has risen to 35 % above the bottom (0: no room to scroll).
    double maxOffset() const;
    // The text block at the current size, before scrolling.
    QRectF textRect() const;
    // The eye-line band.
    QRectF bandRect() const;
    // How often the text was laid out: once per change, never per frame.
    int layoutCount() const { return _layoutCount; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Paragraph;
    QFont textFont() const;
    double textWidth() const;
    void ensureLayout() const;
    void invalidate();

    QString _text;
    double _fontSize = 36;
    bool _mirrored = false;
    bool _guide = true;
    double _offset = 0;
    // The layout, made when first needed after a change.
    mutable std::vector<std::unique_ptr<Paragraph>> _paragraphs;
    mutable double _textHeight = 0;
    mutable double _laidOutWidth = -1;
    mutable int _layoutCount = 0;
    QPointF _pressAt;
    double _pressOffset = 0;
    bool _pressed = false;
    bool _dragging = false;
};
