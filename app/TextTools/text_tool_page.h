#pragma once

#include "Components/media_widgets.h"
#include "Services/Api/api_service.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QFrame>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class GradientButton;
class JobPollHandle;
class QBoxLayout;
class QTimer;
class QVBoxLayout;
class WorkspaceContextPicker;
class _GeneratingIndicator;

// What one writing tool is: its texts, its request and how its screen is laid out.
struct TextToolDefinition {
    QString pageName;            // the class name the page table knows it by
    QString title;
    QString subtitle;
    QString path;                // "/generate/script"
    QString feature;             // the job feature it resumes
    QString resultTitle;         // the result card's title
    QStringList progressTexts;   // four, shown in turn while a job runs
    QList<media_widgets::HowItWorksCard::Step> steps;
    QStringList tips;            // a tip banner above the output when not empty
    bool twoColumns = true;      // form beside the output from 840 wide; else one column
    bool keepsVariants = false;  // reads "meta" → "variants" beside the text
};

// The skeleton every writing tool shares: the page layout, the submit, the job it follows
// with turning progress texts, the fetched result, the history entry and the resume of a job
// of its feature when it opens. A tool gives its form, its request body and its history entry.
class TextToolPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProgressInterval{1800};
    static constexpr int kTwoColumnsFrom = 840;
    static void setProgressIntervalForTesting(std::optional<std::chrono::milliseconds> interval);

    ~TextToolPage() override;

    const TextToolDefinition &definition() const { return _definition; }
    QString resultText() const { return _resultText; }
    const std::optional<QList<QJsonObject>> &variants() const { return _variants; }
    bool isGenerating() const { return _isGenerating; }
    int progressIndex() const { return _progressIndex; }
    std::optional<QString> pickedWorkspaceId() const { return _pickedWorkspaceId; }
    bool followsJob() const { return bool(_pollHandle); }
    // A finished job whose result could not be loaded: the output offers to load it again.
    bool offersRetry() const { return _unloadedJobId.has_value(); }
    WorkspaceContextPicker *picker() const { return _picker; }
    GradientButton *generateButton() const { return _button; }
    QString shownProgressText() const;

    // The request the tool sends for what the form holds now.
    virtual QJsonObject requestBody() const = 0;

    // Loads the finished job's result again after a failed load.
    void retryResult();

protected:
    TextToolPage(TextToolDefinition definition, QWidget *parent = nullptr);

    // Lays the page out; the form's widgets in order (the picker among them, see makePicker).
    void buildPage(const QList<QWidget *> &formItems, const QString &buttonLabel, std::function<void()> onGenerate);
    WorkspaceContextPicker *makePicker();

    // The history entry of a finished job from the request it was made with: the tool's form
    // as it is now for its own job, the job's own request for a resumed one.
    virtual ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const = 0;
    // The platform a saved result is kept for; none for tools without one.
    virtual std::optional<QString> savePlatform() const { return std::nullopt; }
    // The view of a shown result; the result card by default.
    virtual QWidget *resultView(const QString &text);
    // "niche", "audience", "description" and "links" of the workspace the picker names;
    // empty texts in standalone mode.
    QJsonObject brandFields() const;
    // "workspace_id" when the picker names a workspace.
    void addWorkspace(QJsonObject &body) const;
    // The six brand keys as empty texts, for the tools that send no brand context of their own.
    static void addEmptyBrand(QJsonObject &body);
    // The title of the result card; the tool's own by default.
    virtual QString resultCardTitle() const { return _definition.resultTitle; }
    // The preset tags for a prompt editor, following the workspace the picker names.
    QWidget *presetPills(QWidget *editor);

    // The shared submit: the tool has checked its own input.
    void submit();
    void setShownResult(QString text, std::optional<QList<QJsonObject>> variants);
    void setGenerating(bool generating);
    void render();
    void _startPolling(const QString &jobId);
    QCoro::Task<> _checkActiveJob();
    // The error text shown for a failure, as a sentence.
    static QString failureText(const std::exception &error);

    QVBoxLayout *outputColumn() const { return _output; }
    void setPickedWorkspaceId(std::optional<QString> id) { _pickedWorkspaceId = std::move(id); }

private:
    QCoro::Task<> send(QJsonObject body);
    QCoro::Task<> fetchResult(QString jobId, bool resumed);
    void onJobUpdate(const QString &jobId, const QString &status, const std::optional<QString> &resultUrl,
                     const std::optional<QString> &error);
    void advanceProgress();
    void relayout();

    TextToolDefinition _definition;
    QString _resultText;
    std::optional<QList<QJsonObject>> _variants;
    bool _isGenerating = false;
    int _progressIndex = 0;
    std::optional<QString> _pickedWorkspaceId;
    std::shared_ptr<JobPollHandle> _pollHandle;
    bool _followingResumed = false;
    // Incognito as it stood when the shown result was asked for: switching it off meanwhile
    // must not file that result.
    bool _askedIncognito = false;
    std::optional<QString> _unloadedJobId;
    std::optional<QString> _resultUrl;
    bool _unloadedResumed = false;

    WorkspaceContextPicker *_picker = nullptr;
    GradientButton *_button = nullptr;
    QTimer *_progressTimer = nullptr;
    QBoxLayout *_columns = nullptr;
    QWidget *_formColumn = nullptr;
    QWidget *_outputHost = nullptr;
    QVBoxLayout *_output = nullptr;
    _GeneratingIndicator *_indicator = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_back = nullptr;
};

// The fields of a finished job's record: its text and variants. Raises AppError when a value
// has the wrong type.
struct JobResult {
    QString text;
    std::optional<QList<QJsonObject>> variants;
    std::optional<QJsonObject> request;   // the request the job was made with, when it kept it

    static JobResult fromRecord(const QJsonObject &record, const std::optional<QString> &resultUrl);
    // A direct answer: "result" and "meta" → "variants".
    static JobResult fromAnswer(const QJsonObject &answer);
};

class QSlider;
class QLabel;

// A card with a titled slider over whole numbers, its value in a badge and the end labels
// under it: the script's duration, the hashtag count.
class SliderCard final : public QFrame {
    Q_OBJECT
public:
    SliderCard(QString title, AppIcon icon, int minimum, int maximum, int value, QString unit,
               std::function<void(int)> onChanged, QWidget *parent = nullptr);
    QSlider *slider() const { return _slider; }

private:
    QSlider *_slider = nullptr;
    QLabel *_badge = nullptr;
    QString _unit;
};
