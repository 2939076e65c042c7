#pragma once

#include "VideoTools/video_job_tool_page.h"

#include "UI/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class GradientButton;
class QCheckBox;
class QLabel;
class QComboBox;
class QPushButton;
class QStackedWidget;
class QToolButton;

using _KineticStatus = video_job_tool::JobStatus;
enum class _VideoSourceMode { upload, url };

// One caption style the backend renders, sent as "effect".
struct KineticPreset {
    QString id;
    QString name;
    QString description;
    QColor color;
};

// Burns animated word-by-word captions into a video from the device or a link, as a backend job
// whose result is the captioned video and its SRT and WebVTT files.
class KineticCaptionsPage final : public VideoJobToolPage {
    Q_OBJECT
public:
    struct PickedFile {
        QString name;
        qint64 size = 0;
        QString path;
    };

    explicit KineticCaptionsPage(QString workspaceId = {}, QWidget *parent = nullptr);

    static const QList<KineticPreset> &presets();
    // The sample chips: label and link.
    static QList<std::pair<QString, QString>> sampleLinks();
    // The completed card's badge: the preset without its first "kinetic-", in capitals.
    static QString presetBadge(const QString &presetId);

    QCoro::Task<> _generateKineticCaptions();
    QCoro::Task<> _pickVideoFile();
    void _clearSelectedVideo();
    void _loadSample(const QString &link);
    void setSourceMode(_VideoSourceMode mode);
    void setSelectedFile(const QString &path);
    void setSelectedPreset(const QString &id);

    _VideoSourceMode sourceMode() const { return _sourceMode; }
    const std::optional<PickedFile> &selectedFile() const { return _selectedFile; }
    QString selectedPreset() const { return _selectedPreset; }
    QString renderedPreset() const { return _renderedPreset; }

protected:
    QString progressDetail() const override { return _selectedPreset; }
    QWidget *buildProgressCard() override;
    QWidget *buildCompletedCard() override;
    QWidget *buildFailedCard() override;
    void refreshForm() override;

private:
    QWidget *_buildHeaderBanner();
    QWidget *_buildVideoInputCard();
    QPushButton *_buildSourceTab(const QString &label, _VideoSourceMode mode, AppIcon icon);
    QWidget *_buildPresetsCard();
    QWidget *_buildOptionsCard();
    void runGenerate();
    void runPick();

    _VideoSourceMode _sourceMode = _VideoSourceMode::upload;
    std::optional<PickedFile> _selectedFile;
    QString _selectedPreset = QStringLiteral("kinetic-dravik");
    QString _renderedPreset;   // the preset of the run whose result shows
    QString _language = QStringLiteral("English");
    QString _position = QStringLiteral("bottom");
    bool _autoEmojis = true;
    bool _showBackground = true;

    QList<QWidget *> _inputs;   // locked while a run is busy
    QList<QPushButton *> _sourceTabs;
    QList<QPushButton *> _presetTiles;
    QStackedWidget *_sourceStack = nullptr;
    QWidget *_pickArea = nullptr;
    QWidget *_pickedRow = nullptr;
    QLabel *_pickedName = nullptr;
    QLabel *_pickedSize = nullptr;
    QCheckBox *_emojiSwitch = nullptr;
    QCheckBox *_backgroundSwitch = nullptr;
    QComboBox *_positionList = nullptr;
    QComboBox *_languageList = nullptr;
    GradientButton *_submitButton = nullptr;
};
