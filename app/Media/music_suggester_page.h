/*
 * Carries a video from its choice to a list of suggested tracks that can be previewed. The page
 * moves from idle through uploading and analyzing to done or error, and setVideo() returns it to
 * idle. Playback sits behind an abstract player made by a replaceable factory; the player reports
 * the end of a track or a failure by signal, and the page answers by clearing the playing mark.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class GradientButton;
class QVBoxLayout;
namespace media_video {
class VideoUploadTile;
}

// One suggested background track.
struct MusicSuggestion {
    QString title;
    QString genre;
    QString mood;
    QString tempo;
    QString reason;
    QString previewUrl;
    QStringList tags;
    QColor color;

    // Missing or null values take their defaults; a value of another kind raises AppError.
    static MusicSuggestion fromJson(const QJsonObject &json, const QColor &color);
};

// Plays the previews, one at a time.
class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void stop() = 0;
    // Raises AppError when the link cannot be loaded or played.
    virtual void playFrom(const QString &link) = 0;
    virtual void pause() = 0;
signals:
    void completed();
    void failed();
};

enum class _PageState { idle, uploading, analyzing, done, error };

class MusicSuggesterPage final : public QWidget {
    Q_OBJECT
public:
    // Makes the page's player; tests put in their own.
    static std::function<PreviewPlayer *(QObject *parent)> playerFactory;

    explicit MusicSuggesterPage(QWidget *parent = nullptr);
    ~MusicSuggesterPage() override;

    void setVideo(QString name, std::optional<QByteArray> bytes, std::optional<QString> path);
    QCoro::Task<> _pickVideo();
    QCoro::Task<> _analyze();
    void _togglePlay(int index);
    QList<QColor> _cardColors() const;

    _PageState state() const { return _state; }
    QString error() const { return _error; }
    QString vibe() const { return _vibe; }
    const QList<MusicSuggestion> &suggestions() const { return _suggestions; }
    std::optional<int> playingIndex() const { return _playingIndex; }
    GradientButton *analyseButton() const { return _button; }

private:
    void refresh();
    void refreshSuggestions();
    QWidget *musicCard(int index, const MusicSuggestion &suggestion);

    std::optional<QString> _videoName;
    // Bytes are used before the path when both are set; _analyze() reads the path only if they are
    // missing.
    std::optional<QByteArray> _videoBytes;
    std::optional<QString> _videoPath;
    _PageState _state = _PageState::idle;
    QString _error;
    QString _vibe;
    QList<MusicSuggestion> _suggestions;
    PreviewPlayer *_player = nullptr;
    // Unset while nothing plays; it is a position in _suggestions, not a track's identity.
    std::optional<int> _playingIndex;
    // True only while _togglePlay() starts a track; it matters for the card at _playingIndex
    // alone.
    bool _previewLoading = false;

    media_video::VideoUploadTile *_tile = nullptr;
    GradientButton *_button = nullptr;
    QWidget *_analyzing = nullptr;
    // Holds a media_widgets::ErrorBanner; refresh() casts it back without a check, so no other
    // type may be stored.
    QWidget *_errorBanner = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
};
