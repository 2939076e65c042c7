#pragma once

#include "Components/media_widgets.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class GradientButton;
class QLabel;
class QTimer;
class QVBoxLayout;

// The progress card of an image tool: a pulsing sparkle, "Generating…", an indeterminate bar and
// a status line that moves through four texts while it is shown.
class _GeneratingIndicator final : public QFrame {
    Q_OBJECT
public:
    static const QStringList statusTexts;
    // How long each status text stays; tests shorten it.
    static int rotationIntervalMs;

    explicit _GeneratingIndicator(QWidget *parent = nullptr);
    int statusIndex() const { return _index; }
    QString statusText() const;
    // Shows a text its owner chooses in place of the rotating ones, from then on; a new text
    // slides in.
    void showStatus(const QString &text);

private:
    void advance();

    int _index = 0;
    std::optional<QString> _ownText;
    QLabel *_status = nullptr;
    QTimer *_loop = nullptr;
};

// The page frame every image tool fills with its title, inputs, generate action and state; it
// shows the generate button, the progress card, the error banner and the result card.
class SharedImageGeneratorPage final : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        QString subtitle;
        QList<QWidget *> inputs;
        std::function<void()> generate;
        QList<media_widgets::HowItWorksCard::Step> steps;
    };

    explicit SharedImageGeneratorPage(Fields fields, QWidget *parent = nullptr);

    // The tool's state, handed over on every change.
    void setState(bool generating, std::optional<QByteArray> resultImage, std::optional<QString> errorText);

    bool isGenerating() const { return _generating; }
    GradientButton *generateButton() const { return _button; }
    _GeneratingIndicator *indicator() const { return _indicator; }
    QString errorText() const;
    bool showsResult() const;
    // The export name of a result at a moment: "VantrelAI_" + epoch milliseconds + ".png".
    static QString exportFileName(qint64 epochMs);

private:
    void showResult();
    QCoro::Task<> download(QByteArray bytes);

    bool _generating = false;
    std::optional<QByteArray> _result;
    std::optional<QString> _error;
    QVBoxLayout *_column = nullptr;
    GradientButton *_button = nullptr;
    QPointer<_GeneratingIndicator> _indicator;
    media_widgets::ErrorBanner *_errorBanner = nullptr;
    QWidget *_resultArea = nullptr;
    QVBoxLayout *_resultLayout = nullptr;
};
