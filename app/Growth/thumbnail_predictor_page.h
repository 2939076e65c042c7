#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class GradientButton;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// The answer of one click-through prediction; every value is read as its trimmed text.
struct ThumbnailPredictionResult {
    QString predictedCtr = QStringLiteral("0.0%");
    QString contrastScore = QStringLiteral("Medium");
    QString emotionDetected = QStringLiteral("Neutral");
    QString visualHierarchy = QStringLiteral("Subject -> Text -> Background");
    QString textReadability = QStringLiteral("Adequate legibility");
    QStringList actionableCritique{};
    QString feedback{};

    static ThumbnailPredictionResult fromJson(const QJsonObject &json);
};

// Predicts how well a video thumbnail draws clicks, from a picked image or an image link.
class ThumbnailPredictorPage final : public QWidget {
    Q_OBJECT
public:
    enum class InputMode { upload, url };
    enum class Status { idle, analyzing, success, failure };
    struct Sample {
        QString label;
        QString title;
        QString path;
    };
    struct PickedImage {
        QByteArray bytes;
        QString name;
        QString mimeType;
    };

    static constexpr std::chrono::milliseconds kTimeout{45000};
    static constexpr int kLargestSide = 2048;
    static constexpr int kQuality = 92;
    static const QList<Sample> &samples();
    // The sample's image link on the configured backend.
    static QString sampleLink(const Sample &sample);
    // "image/png" or "image/webp" by the name's ending in any case, else "image/jpeg".
    static QString mimeTypeFor(const QString &fileName);
    // The picked file scaled to fit kLargestSide and written again at kQuality; none when the
    // bytes are no image.
    static std::optional<PickedImage> prepareImage(const QByteArray &bytes, const QString &fileName);
    static QColor contrastColor(const QString &contrastScore);

    explicit ThumbnailPredictorPage(QWidget *parent = nullptr);

    void _setInputMode(InputMode mode);
    // Takes a picked file as the image to send (what the picker does after reading the file).
    void _takePickedImage(const QByteArray &bytes, const QString &fileName);
    void _clearImage();
    void _loadSample(const Sample &sample);
    void _analyzeThumbnail();

    InputMode inputMode() const { return _inputMode; }
    Status status() const { return _status; }
    const std::optional<PickedImage> &image() const { return _image; }
    const std::optional<ThumbnailPredictionResult> &result() const { return _result; }
    const std::optional<QString> &errorText() const { return _errorText; }

private:
    QCoro::Task<> pickImage();
    QCoro::Task<> analyze(InputMode mode, QString title, QString link, std::optional<PickedImage> image);
    QCoro::Task<> loadPreview(QString link);
    void render();
    void renderInput();
    void schedulePreview();
    QWidget *buildUploadSection();
    QWidget *buildUrlSection();
    QWidget *buildResultsView(const ThumbnailPredictionResult &result);

    QLineEdit *_titleField = nullptr;
    QLineEdit *_urlField = nullptr;
    QVBoxLayout *_modeLayout = nullptr;
    QVBoxLayout *_stateLayout = nullptr;
    GradientButton *_analyzeButton = nullptr;
    QLabel *_preview = nullptr;
    QTimer *_previewTimer = nullptr;
    QString _previewLink;
    InputMode _inputMode = InputMode::upload;
    Status _status = Status::idle;
    std::optional<PickedImage> _image;
    std::optional<ThumbnailPredictionResult> _result;
    std::optional<QString> _errorText;
    // Counts the analyses so that only the latest one's answer is taken.
    int _generation = 0;
};
