#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class JobPollHandle;
class LoginField;
class QLineEdit;
class QPlainTextEdit;
class SharedImageGeneratorPage;
class ImagePickerBox;
class StylePresetSelector;

// What the image tools share: the frame, the state it shows, and the job flow of the two
// generation tools (follow a job, fetch its image, resume a running one on opening).
class ImageToolPage : public QWidget {
    Q_OBJECT
public:
    ~ImageToolPage() override;

    SharedImageGeneratorPage *frame() const { return _frame; }
    bool isGenerating() const { return _generating; }
    std::optional<QByteArray> resultImage() const { return _result; }
    std::optional<QString> errorText() const { return _error; }

protected:
    explicit ImageToolPage(QWidget *parent = nullptr);
    void setFrame(SharedImageGeneratorPage *frame);
    void setState(bool generating, std::optional<QByteArray> result, std::optional<QString> error);

    // The generation tools' job flow.
    void followJob(const QString &jobId);
    void resume(const QString &feature);
    // A 200 start answer: an image body is the result, JSON must carry a job id to follow.
    void takeStartAnswer(const QByteArray &body, bool isImage, const QString &failedText);
    // Opens the image picker; the picked file's bytes and name.
    QCoro::Task<std::optional<std::pair<QByteArray, QString>>> pickImage();

    static const QString connectionText;

private:
    void onJobUpdate(int generation, const QString &status, const std::optional<QString> &resultUrl,
                     const std::optional<QString> &error);
    QCoro::Task<> fetchResult(int generation, QString jobId, std::optional<QString> resultUrl);
    QCoro::Task<> resumeJob(QString feature);

    SharedImageGeneratorPage *_frame = nullptr;
    bool _generating = false;
    std::optional<QByteArray> _result;
    std::optional<QString> _error;
    std::shared_ptr<JobPollHandle> _handle;
    QString _jobId;
    int _followGeneration = 0;
};

class TextToImagePage final : public ImageToolPage {
    Q_OBJECT
public:
    static const QStringList aspectRatios;
    static const QStringList qualities;

    explicit TextToImagePage(QWidget *parent = nullptr);
    QLineEdit *promptField() const;
    // The request body of the current inputs (the seed only when it reads as a whole number ≥ 0).
    QJsonObject requestBody() const;
    void _generate();

private:
    QCoro::Task<> start(QJsonObject body);

    LoginField *_prompt = nullptr;
    QPlainTextEdit *_negative = nullptr;
    QLineEdit *_seed = nullptr;
    QString _aspectRatio = QStringLiteral("1:1");
    QString _quality = QStringLiteral("Standard (1K)");
    QString _model = QStringLiteral("flux-schnell");
    QString _stylePreset = QStringLiteral("none");
    std::optional<QString> _workspaceId;
};

class ImageToImagePage final : public ImageToolPage {
    Q_OBJECT
public:
    explicit ImageToImagePage(QWidget *parent = nullptr);
    QLineEdit *promptField() const;
    void setSourceImage(QByteArray bytes, QString fileName);
    // The text fields of the upload, in order.
    QList<std::pair<QString, QString>> formFields() const;
    void _generate();
    QCoro::Task<> _pickImage();

private:
    QCoro::Task<> start(QList<std::pair<QString, QString>> fields, QByteArray source, QString fileName);

    LoginField *_prompt = nullptr;
    QPlainTextEdit *_negative = nullptr;
    QLineEdit *_seed = nullptr;
    ImagePickerBox *_picker = nullptr;
    std::optional<QByteArray> _source;
    QString _sourceName = QStringLiteral("image.jpg");
    QString _quality = QStringLiteral("Standard (1K)");
    QString _model = QStringLiteral("flux-dev");
    QString _stylePreset = QStringLiteral("none");
    std::optional<QString> _workspaceId;
};

// The two one-request tools: the picked image goes up, the answer's image comes back.
class OneShotImagePage : public ImageToolPage {
    Q_OBJECT
public:
    void setSourceImage(QByteArray bytes, QString fileName);
    void _generate();
    QCoro::Task<> _pickImage();
    QString model() const { return _model; }

protected:
    OneShotImagePage(QString path, QString failedText, QString model, QWidget *parent);
    virtual QList<std::pair<QString, QString>> formFields() const = 0;
    ImagePickerBox *_picker = nullptr;
    QString _model;

private:
    QCoro::Task<> send(QList<std::pair<QString, QString>> fields, QByteArray source, QString fileName);

    QString _path;
    QString _failedText;
    std::optional<QByteArray> _source;
    QString _sourceName = QStringLiteral("image.jpg");
};

class AspectRatioPage final : public OneShotImagePage {
    Q_OBJECT
public:
    static const QString outpaintPrompt;
    explicit AspectRatioPage(QWidget *parent = nullptr);
    QList<std::pair<QString, QString>> formFields() const override;

private:
    QString _aspectRatio = QStringLiteral("16:9");
};

class RemoveBgPage final : public OneShotImagePage {
    Q_OBJECT
public:
    explicit RemoveBgPage(QWidget *parent = nullptr);
    QList<std::pair<QString, QString>> formFields() const override;
};
