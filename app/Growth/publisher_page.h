/*
 * Declares the scheduling page and the state its cards are drawn from. A post moves from editing
 * to _isScheduling and then to either _isScheduled or an _errorDetail, and _resetForm() leads back
 * to editing. The underscored methods are what the buttons call, and the getters expose the result
 * of each step.
 */
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class GradientButton;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

// Schedules one caption, with an optional media link, for several social platforms at one time.
class PublisherPage final : public QWidget {
    Q_OBJECT
public:
    struct Platform {
        QString id;
        QString label;
        QColor colour;
    };
    // Time limit handed to the request helper with the schedule request.
    static constexpr std::chrono::milliseconds kTimeout{25000};
    static const QList<Platform> &platforms();
    static const QString &samplePost();
    // The local time as UTC ISO-8601 text with milliseconds and "Z".
    static QString utcText(const QDateTime &local);

    explicit PublisherPage(QWidget *parent = nullptr);

    void _togglePlatform(const QString &id);
    void _setPresetDelay();
    void _setTomorrowTime(int hour);
    // Takes a picked moment unless it lies less than two minutes after `openedAt`.
    void _takeCustomTime(const QDateTime &picked, const QDateTime &openedAt);
    void _loadSamplePost();
    void _resetForm();
    void _schedulePost();

    const QStringList &selectedPlatforms() const { return _selected; }
    QDateTime scheduledTime() const { return _scheduledTime; }
    bool isScheduling() const { return _isScheduling; }
    bool isScheduled() const { return _isScheduled; }
    const std::optional<QString> &jobId() const { return _jobId; }
    const std::optional<QString> &errorDetail() const { return _errorDetail; }

private:
    QCoro::Task<> send(QJsonObject body);
    QCoro::Task<> pickCustomDateTime();
    void render();
    QWidget *buildPlatformCard();
    QWidget *buildScheduleCard();
    QWidget *buildConfirmationCard();

    QToolButton *_resetButton = nullptr;
    QPlainTextEdit *_captionField = nullptr;
    QLineEdit *_mediaField = nullptr;
    QWidget *_contentCard = nullptr;
    // This layout and the next three are slots that render() empties and refills, so pointers to
    // widgets inside them must not be kept.
    QVBoxLayout *_platformLayout = nullptr;
    QVBoxLayout *_scheduleLayout = nullptr;
    QVBoxLayout *_confirmationLayout = nullptr;
    QVBoxLayout *_errorLayout = nullptr;
    QWidget *_form = nullptr;
    GradientButton *_scheduleButton = nullptr;
    // Holds at least one id, in the order chosen, and is sent in that order.
    QStringList _selected{QStringLiteral("instagram"), QStringLiteral("tiktok")};
    // Local time; utcText() converts it when the request is built.
    QDateTime _scheduledTime;
    bool _isScheduling = false;
    bool _isScheduled = false;
    // Empty after a success too if the answer names no id.
    std::optional<QString> _jobId;
    std::optional<QString> _errorDetail;
};
