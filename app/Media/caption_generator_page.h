#pragma once

#include "UI/icons.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class GradientButton;
class JobPollHandle;
class QLabel;
class QSlider;
class QToolButton;
class QVBoxLayout;
class VDropdown;
namespace media_video {
class AdaptiveToolLayout;
class ColourSwatch;
class VideoUploadTile;
}

enum class _CaptionPosition { top, middle, bottom };
enum class _CaptionEffect { none, fadeIn, typewriter, highlight };

// The live caption preview: the painted frame with the caption box placed and styled as set.
class _CaptionPreview final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        _CaptionPosition position = _CaptionPosition::bottom;
        QColor textColor = Qt::white;
        QColor bgColor = Qt::black;
        bool showBg = true;
        double bgOpacity = 0.6;
        double fontSize = 16;
        _CaptionEffect effect = _CaptionEffect::none;
        std::optional<QString> videoName;
    };
    static const QString captionText;

    explicit _CaptionPreview(QWidget *parent = nullptr);
    void setLook(const Look &look);
    const Look &look() const { return _look; }
    // Where the caption box sits in a frame of the given size.
    QRectF captionBox(const QSizeF &frame) const;
    QSize sizeHint() const override { return {420, 220}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look _look;
    qreal _entrance = 1.0;
};

// The caption generator: pick a video, style its captions, upload it and follow the job.
class CaptionGeneratorPage final : public QWidget {
    Q_OBJECT
public:
    static const QStringList languages;
    static const QList<QColor> textColors;
    static const QList<QColor> bgColors;
    // How long the upload may go without progress before it is cancelled; tests shorten it.
    static int uploadInactivityMs;

    explicit CaptionGeneratorPage(QWidget *parent = nullptr);
    ~CaptionGeneratorPage() override;

    static QString _hex(const QColor &color);
    static QString flagOf(const QString &language);

    // The submission's text fields for the current settings, in order.
    QList<std::pair<QString, QString>> formFields() const;
    void setVideo(QString name, QByteArray bytes, std::optional<QString> path);
    QCoro::Task<> _pickVideo();
    void _generate();

    // What the page shows, for tests and the gallery.
    bool isGenerating() const { return _generating; }
    std::optional<QString> error() const { return _error; }
    std::optional<QString> videoUrl() const { return _videoUrl; }
    std::optional<QString> srtUrl() const { return _srtUrl; }
    std::optional<QString> vttUrl() const { return _vttUrl; }
    bool isPolling() const;
    GradientButton *generateButton() const { return _button; }
    _CaptionPreview *preview() const { return _preview; }

private:
    void buildControls();
    QWidget *styleCard(AppIcon icon, const QString &title, QWidget *body, QWidget *trailing = nullptr);
    void refresh();
    void refreshResult();
    QCoro::Task<> submit(int videoGeneration, QList<std::pair<QString, QString>> fields, QByteArray bytes,
                         QString name);
    void _startPolling();
    void stopPolling();
    void onJobUpdate(int videoGeneration, const QString &jobId, const QString &status,
                     const std::optional<QString> &resultUrl, const std::optional<QString> &error);

    std::optional<QString> _videoName;
    std::optional<QByteArray> _videoBytes;
    std::optional<QString> _videoPath;
    QString _language = QStringLiteral("English");
    _CaptionPosition _position = _CaptionPosition::bottom;
    _CaptionEffect _effect = _CaptionEffect::none;
    QColor _textColor = Qt::white;
    QColor _bgColor = Qt::black;
    bool _showBg = true;
    double _bgOpacity = 0.6;
    double _fontSize = 16;
    bool _generating = false;
    std::optional<QString> _jobId;
    std::optional<QString> _videoUrl;
    std::optional<QString> _srtUrl;
    std::optional<QString> _vttUrl;
    std::optional<QString> _error;
    std::shared_ptr<JobPollHandle> _follow;   // while the job is followed
    // Counts picked videos, so a job started for an earlier one never shows its result.
    int _videoGeneration = 0;

    QList<QWidget *> _controls;
    media_video::VideoUploadTile *_tile = nullptr;
    VDropdown *_languageDropdown = nullptr;
    QList<QToolButton *> _positionChips;
    QList<QToolButton *> _effectChips;
    QList<media_video::ColourSwatch *> _textSwatches;
    QList<media_video::ColourSwatch *> _bgSwatches;
    QLabel *_fontValue = nullptr;
    QSlider *_fontSlider = nullptr;
    QToolButton *_bgPill = nullptr;
    QWidget *_bgBody = nullptr;
    QLabel *_opacityValue = nullptr;
    QSlider *_opacitySlider = nullptr;
    _CaptionPreview *_preview = nullptr;
    GradientButton *_button = nullptr;
    QWidget *_resultArea = nullptr;
    QVBoxLayout *_resultLayout = nullptr;
};
